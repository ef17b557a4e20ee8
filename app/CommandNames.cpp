#include <ostream>

#include "CatalogueAccess.h"
#include "ExitCode.h"
#include "JsonOutput.h"
#include "RecordOutput.h"
#include "kesmaterial/MaterialTool.h"

namespace kesmaterial {

int RunNames(CommandContext& context) {
    std::vector<CString> texts;
    bool bWater = false;
    std::vector<std::string> kinds;
    for (const std::string& argument : context.Arguments()) {
        if (argument == "--water" && bWater) return context.UsageError("--water given twice");
        if (argument == "--water")
            bWater = true;
        else
            kinds.push_back(argument);
    }
    if (kinds.size() != 1) return context.UsageError();
    CString kind;
    if (!CString::TryFromUtf8(kinds[0], kind)) {
        return context.Fail(kExitRejected, "the kind is not valid UTF-8");
    }
    // The lookup answers any other text with the water-pipe names, which a user who
    // mistyped the kind would take for an answer.
    if (!MaterialTool::IsMaterialKind(kind)) {
        std::string valid;
        for (const char16_t* known : MaterialTool::kMaterialKinds) {
            valid += (valid.empty() ? "" : ", ") + CString(known).ToUtf8();
        }
        return context.UsageError("unknown kind " + Quoted(kind) + " (the kinds are " + valid +
                                  ")");
    }
    if (const int status = context.OpenStore(); status != kExitOk) return status;

    CStringArray names;
    MaterialTool::GetMaterialName(kind, names, bWater);
    if (context.Json()) {
        JsonDocument list = JsonDocument::array();
        for (const CString& name : names) list.push_back(JsonText(name));
        WriteJson(context, list);
    } else {
        for (const CString& name : names) WriteRecord(context.Out(), name);
    }
    // The lookup starts a catalogue of its own and ignores a failed start; say so here.
    CMaterialManage probe;
    if (!probe.Init()) return NoCatalogue(context);
    return kExitOk;
}

}  // namespace kesmaterial
