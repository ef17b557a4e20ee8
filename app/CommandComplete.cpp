// kesmaterial __complete WHAT [ARGUMENT]: the words the bash completion script offers, one a
// line. It reads only, and prints nothing for a store that is not there: a Tab must never
// leave a store behind, on a server neither.

#include <ostream>
#include <set>

#include "CatalogueAccess.h"
#include "ExitCode.h"
#include "RecordOutput.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/MaterialTool.h"

namespace kesmaterial {
namespace {

// The type's property names, each once, in the type's order.
void PrintProperties(std::ostream& out, CMaterialTypeItem& type) {
    std::set<std::u16string> seen;
    for (int i = 0; i < type.GetCountProp(); ++i) {
        CMaterialTypeProp* pProp = type.GetItemProp(i);
        if (pProp == nullptr) continue;
        const CString name = pProp->GetPropName();
        if (seen.insert(name.str()).second) WriteRecord(out, name);
    }
}

int CompleteFromStore(CommandContext& context, const std::string& what,
                      const std::vector<CString>& texts) {
    // Opened as it is, never made (a server's store neither): where none is, no words.
    if (CKesDPMManager::GetKesDPMManager()->Open(context.Location().path) != KES::eOk)
        return kExitOk;
    CMaterialManage manage;
    if (!manage.Init()) return kExitOk;
    std::ostream& out = context.Out();
    if (what == "types") {
        for (int t = 0; t < manage.GetCount(); ++t)
            WriteRecord(out, manage.GetItem(t)->GetTypeName());
        return kExitOk;
    }
    if (what == "guids") {
        // Only user materials can be changed, deleted or moved.
        const Command* pTarget = texts.empty() ? nullptr : FindCommand(texts[0].ToUtf8());
        const bool bSystemToo =
            pTarget == nullptr || pTarget->access == Access::Reads || texts[0] == CString(u"copy");
        for (int t = 0; t < manage.GetCount(); ++t) {
            CMaterialTypeItem* pType = manage.GetItem(t);
            for (const bool bSys : {true, false}) {
                if (bSys && !bSystemToo) continue;
                for (int i = 0; i < pType->GetCount(bSys); ++i) {
                    if (CMaterialLibItem* pItem = pType->GetItem(i, bSys))
                        WriteRecord(out, pItem->GetGUID(), pItem->GetMaterialName());
                }
            }
        }
        return kExitOk;
    }
    // properties TYPE|GUID
    if (texts.empty()) return context.UsageError("properties needs a type or a GUID");
    CMaterialTypeItem* pType = manage.GetItemSetByType(texts[0]);
    if (pType == nullptr) manage.FindItem(texts[0], &pType);
    if (pType != nullptr) PrintProperties(out, *pType);
    return kExitOk;
}

}  // namespace

int RunComplete(CommandContext& context) {
    const std::vector<std::string>& arguments = context.Arguments();
    if (arguments.empty() || arguments.size() > 2) return context.UsageError();
    const std::string& what = arguments[0];
    std::ostream& out = context.Out();
    if (what == "commands") {
        for (const Command& command : Commands()) {
            if (!command.hidden) out << command.name << '\n';
        }
        return kExitOk;
    }
    if (what == "options") {
        const Command* pCommand = arguments.size() == 2 ? FindCommand(arguments[1]) : nullptr;
        if (pCommand == nullptr) {
            out << "--store\n--help\n--version\n";
            return kExitOk;
        }
        for (const std::string& option : CommandOptions(*pCommand)) out << option << '\n';
        out << "--help\n";
        return kExitOk;
    }
    if (what == "kinds") {
        for (const char16_t* kind : MaterialTool::kMaterialKinds) WriteRecord(out, CString(kind));
        return kExitOk;
    }
    if (what != "types" && what != "guids" && what != "properties")
        return context.UsageError("unknown word list '" + FieldText(what) + "'");
    std::vector<CString> texts;
    if (arguments.size() == 2) {
        CString text;
        if (!CString::TryFromUtf8(arguments[1], text)) return kExitRejected;
        texts.push_back(std::move(text));
    }
    return CompleteFromStore(context, what, texts);
}

}  // namespace kesmaterial
