#include <unistd.h>

#include <algorithm>

#include "CatalogueAccess.h"
#include "ExchangeFiles.h"
#include "ExchangeOptions.h"
#include "ExitCode.h"
#include "kesmaterial/exchange/MaterialsCsv.h"
#include "kesmaterial/exchange/MaterialsExport.h"
#include "kesmaterial/exchange/MaterialsJson.h"

namespace kesmaterial {

int RunExport(CommandContext& context) {
    std::string problem;
    const auto options = ParseExchangeOptions(context.Arguments(), false, problem);
    if (!options) return context.UsageError(problem);
    if (options->files.size() > 1) return context.UsageError("more than one FILE");
    if (options->bCsv && options->types.size() != 1) {
        return context.UsageError("--csv writes one type: give exactly one --type");
    }
    std::vector<CString> typeNames;
    for (const std::string& name : options->types) {
        CString text;
        if (!CString::TryFromUtf8(name, text)) {
            return context.Fail(kExitRejected, "the type name of --type is not valid UTF-8");
        }
        typeNames.push_back(std::move(text));
    }

    const std::string file = options->files.empty() ? "-" : options->files.front();
    // As for dump: no progress line among the file's own lines on the terminal.
    if (file == "-" && ::isatty(STDOUT_FILENO) == 1) context.AllowProgress(false);
    if (const int status = context.OpenStore(); status != kExitOk) return status;
    // One type's materials in memory at a time: an export reads every material once.
    CMaterialManage manage;
    exchange::OneTypeAtATime catalogue(manage);
    if (catalogue.At(0) == nullptr && catalogue.Failed()) return NoCatalogue(context);
    std::vector<int> types;
    for (const CString& name : typeNames) {
        const int position = catalogue.Find(name);
        if (catalogue.Failed()) return NoCatalogue(context);
        if (position < 0) {
            return context.Fail(kExitRejected, "no material type is called " + Quoted(name));
        }
        // A type named twice is written once.
        if (std::find(types.begin(), types.end(), position) == types.end())
            types.push_back(position);
    }

    context.Progress(file == "-" ? "writing the materials file" : "writing " + SourceName(file));
    // Written as the types are built, never whole in memory. A progress line on the
    // terminal is already kept away from a file written to standard output.
    bool bBuilt = true;
    const int status = WriteOutputFile(context, file, [&](std::ostream& out) {
        bBuilt = options->bCsv ? exchange::WriteMaterialsCsv(catalogue, types.front(), out)
                               : exchange::WriteMaterialsJson(catalogue, types, out);
    });
    context.EndProgress();
    if (status == kExitOk && !bBuilt) return NoCatalogue(context);
    return status;
}

}  // namespace kesmaterial
