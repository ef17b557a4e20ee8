#include <ostream>

#include "CatalogueAccess.h"
#include "ExitCode.h"
#include "JsonOutput.h"
#include "RecordOutput.h"

namespace kesmaterial {

int RunShort(CommandContext& context) {
    if (context.Arguments().size() != 1) return context.UsageError();
    std::vector<CString> texts;
    if (const int status = ReadTexts(context, texts); status != kExitOk) return status;
    if (const int status = context.OpenStore(); status != kExitOk) return status;
    // A store without a catalogue still answers, as the lookup does for no air-duct type.
    CMaterialManage manage;
    const bool bStarted = manage.Init();
    const CString strShort = manage.GetDuctMaterialShort(texts[0]);
    if (context.Json())
        WriteJson(context, {{"name", JsonText(texts[0])}, {"short", JsonText(strShort)}});
    else
        WriteRecord(context.Out(), strShort);
    return bStarted ? kExitOk : NoCatalogue(context);
}

}  // namespace kesmaterial
