// kesmaterial manage: the material library dialog over the store, through the module's
// entry points, as a host application opens it.

#include <cstdlib>
#include <ostream>
#include <string>

#include "CatalogueAccess.h"
#include "ExitCode.h"
#include "RecordOutput.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/ui/CManageMaterialTool.h"

namespace kesmaterial {
namespace {

struct ManageOptions {
    bool bView = false;
    bool bType = false;
    bool bGuid = false;
    CString strType;
    CString strGuid;
};

// The options, or the exit status of a usage error.
int ReadOptions(CommandContext& context, ManageOptions& options) {
    const std::vector<std::string>& args = context.Arguments();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--view") {
            if (options.bView) return context.UsageError("--view given twice");
            options.bView = true;
            continue;
        }
        if (arg != "--type" && arg != "--guid") {
            return context.UsageError("unknown argument '" + FieldText(arg) + "'");
        }
        if (i + 1 >= args.size()) return context.UsageError(arg + " needs a value");
        if (arg == "--type" ? options.bType : options.bGuid)
            return context.UsageError(arg + " given twice");
        CString value;
        if (!CString::TryFromUtf8(args[++i], value)) {
            return context.Fail(kExitRejected, arg + ": the value is not valid UTF-8");
        }
        if (arg == "--type") {
            options.bType = true;
            options.strType = value;
        } else {
            options.bGuid = true;
            options.strGuid = value;
        }
    }
    return kExitOk;
}

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

// Opens the store and refuses (as a usage error) a type name that no type has exactly.
int CheckType(CommandContext& context, const CString& strType) {
    CMaterialManage manage;
    if (const int status = StartCatalogue(context, manage); status != kExitOk) return status;
    if (manage.GetItemSetByType(strType) != nullptr) return kExitOk;
    std::string valid;
    for (int i = 0; i < manage.GetCount(); ++i) {
        valid += (valid.empty() ? "" : ", ") + FieldText(manage.GetItem(i)->GetTypeName());
    }
    return context.UsageError(
        "no material type is called " + Quoted(strType) +
        (valid.empty() ? " (the store holds no types)" : " (the types are " + valid + ")"));
}

}  // namespace

int RunManage(CommandContext& context) {
    ManageOptions options;
    if (const int status = ReadOptions(context, options); status != kExitOk) return status;

    // The dialog would open on an empty tree for a type that does not exist; the type is
    // checked first, display or not.
    bool bStoreOpen = false;
    if (options.bType) {
        if (const int status = CheckType(context, options.strType); status != kExitOk) {
            return status;
        }
        bStoreOpen = true;
    }

    // The entry points start the toolkit for the call (kesmaterial is no toolkit
    // application, and the other commands run without a display); a display that cannot be
    // opened comes back as the call's status, with the reason naming it.
    CManageMaterialTool tool;
    const bool bEdit = !options.bView;
    if (!bStoreOpen && !HasDisplay()) {
        // Without one the entry point refuses at once and reads nothing: asked before the
        // store is opened, so that a dialog that cannot be shown makes no store.
        tool.ManageMaterial(nullptr, bEdit);
        return context.Fail(kExitStore, CKesDPMManager::GetKesDPMManager()->GetLastError());
    }
    if (!bStoreOpen) {
        if (const int status = context.OpenStore(); status != kExitOk) return status;
    }

    bool bConfirmed = false;
    CMaterialLibItem* pChosen = nullptr;
    const bool bGuidCall = options.bGuid || options.bType;
    if (bGuidCall) {
        tool.m_strTypeFilter = options.strType;
        bConfirmed = tool.ManageMaterialGUID(pChosen, options.strGuid, bEdit);
    } else {
        bConfirmed = tool.ManageMaterial(nullptr, bEdit);
    }

    if (!bConfirmed) {
        // A Cancel leaves the status clear; a dialog that could not run does not.
        const KES::ErrorStatus status = CKesDPMManager::GetKesDPMManager()->GetLastStatus();
        if (status == KES::eNotFound || status == KES::eNoStore) return NoCatalogue(context);
        if (status != KES::eOk) {
            return context.Fail(kExitStore, CKesDPMManager::GetKesDPMManager()->GetLastError());
        }
        context.Out() << "Cancel\n";
        return kExitOk;
    }
    std::ostream& out = context.Out();
    out << "OK\n";
    if (bGuidCall) {
        WriteRecord(out, "guid", pChosen != nullptr ? pChosen->GetGUID() : CString());
        for (const CString& name : tool.m_arrOldName) WriteRecord(out, "old", name);
        for (const CString& name : tool.m_arrNewName) WriteRecord(out, "new", name);
    }
    return kExitOk;
}

}  // namespace kesmaterial
