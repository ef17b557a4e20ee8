/*
 * Prints the duct material density for one name, as a JSON object or a bare number. The answer is
 * written even when the catalogue cannot start; the exit status then reports that failure.
 */
#include <charconv>
#include <ostream>

#include "CatalogueAccess.h"
#include "ExitCode.h"
#include "JsonOutput.h"

namespace kesmaterial {

int RunDensity(CommandContext& context) {
    if (context.Arguments().size() != 1) return context.UsageError();
    std::vector<CString> texts;
    if (const int status = ReadTexts(context, texts); status != kExitOk) return status;
    if (const int status = context.OpenStore(); status != kExitOk) return status;
    // A store without a catalogue still answers, as the lookup does for no air-duct type.
    CMaterialManage manage;
    // Kept rather than returned at once, so the lookup still runs.
    const bool bStarted = manage.Init();
    const double density = manage.GetDuctMaterialDensity(texts[0]);
    if (context.Json()) {
        WriteJson(context, {{"name", JsonText(texts[0])}, {"density", density}});
        return bStarted ? kExitOk : NoCatalogue(context);
    }
    char buffer[64];
    // to_chars writes no terminating null, so the length comes from result.ptr: 7.85 gives four
    // characters.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, density);  // shortest form
    context.Out() << std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer))
                  << '\n';
    return bStarted ? kExitOk : NoCatalogue(context);
}

}  // namespace kesmaterial
