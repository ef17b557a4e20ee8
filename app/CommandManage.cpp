// kesmaterial manage: the material library dialog over the store, through the module's
// entry points, as a host application opens it.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include "CatalogueAccess.h"
#include "ExitCode.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/ui/CManageMaterialTool.h"

namespace kesmaterial {
namespace {

constexpr const char* kUsage = "manage [--view] [--type NAME] [--guid GUID]";

bool HasEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// The toolkit, started for this one command: kesmaterial is no toolkit application, and
// the other commands run without a display.
class ToolkitSession {
public:
    ToolkitSession() = default;
    ToolkitSession(const ToolkitSession&) = delete;
    ToolkitSession& operator=(const ToolkitSession&) = delete;
    ~ToolkitSession() {
        if (!m_bStarted) return;
        wxTheApp->OnExit();
        wxEntryCleanup();
    }

    bool Start() {
        if (!HasEnv("DISPLAY") && !HasEnv("WAYLAND_DISPLAY")) return false;
        wxApp::SetInstance(new wxApp);  // owned by the toolkit from here on
        static char name[] = "kesmaterial";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        // The toolkit prints its own complaint when it cannot reach the display; ours is the
        // one line the user gets.
        const int savedErr = dup(STDERR_FILENO);
        const int devNull = open("/dev/null", O_WRONLY);
        if (savedErr >= 0 && devNull >= 0) dup2(devNull, STDERR_FILENO);
        m_bStarted = wxEntryStart(argc, argv);
        if (savedErr >= 0) {
            dup2(savedErr, STDERR_FILENO);
            close(savedErr);
        }
        if (devNull >= 0) close(devNull);
        if (!m_bStarted) return false;
        if (!wxTheApp->CallOnInit()) return false;
        wxInitAllImageHandlers();
        return true;
    }

private:
    bool m_bStarted = false;
};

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
            options.bView = true;
            continue;
        }
        if (arg != "--type" && arg != "--guid") {
            return context.UsageError(kUsage, "unknown argument '" + arg + "'");
        }
        if (i + 1 >= args.size()) return context.UsageError(kUsage, arg + " needs a value");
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

}  // namespace

int RunManage(CommandContext& context) {
    ManageOptions options;
    if (const int status = ReadOptions(context, options); status != kExitOk) return status;

    ToolkitSession toolkit;
    if (!toolkit.Start()) {
        return context.Fail(kExitStore,
                            "no display: the management dialog needs an X display (set DISPLAY)");
    }
    if (const int status = context.OpenStore(); status != kExitOk) return status;

    CManageMaterialTool tool;
    const bool bEdit = !options.bView;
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
        // The entry points answer false for a catalogue that cannot be loaded as for Cancel;
        // only the first is an error.
        CMaterialManage check;
        if (!check.Init()) return NoCatalogue(context);
        context.Out() << "Cancel\n";
        return kExitOk;
    }
    std::ostream& out = context.Out();
    out << "OK\n";
    if (bGuidCall) {
        out << "guid\t" << (pChosen != nullptr ? pChosen->GetGUID().ToUtf8() : std::string())
            << '\n';
        for (const CString& name : tool.m_arrOldName) out << "old\t" << name.ToUtf8() << '\n';
        for (const CString& name : tool.m_arrNewName) out << "new\t" << name.ToUtf8() << '\n';
    }
    return kExitOk;
}

}  // namespace kesmaterial
