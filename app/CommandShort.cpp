#include <ostream>

#include "CatalogueAccess.h"
#include "ExitCode.h"
#include "RecordOutput.h"

namespace kesmaterial {

int RunShort(CommandContext& context) {
    if (context.Arguments().size() != 1) return context.UsageError("short NAME");
    std::vector<CString> texts;
    if (const int status = ReadTexts(context, texts); status != kExitOk) return status;
    if (const int status = context.OpenStore(); status != kExitOk) return status;
    // A store without a catalogue still answers, as the lookup does for no air-duct type.
    CMaterialManage manage;
    const bool bStarted = manage.Init();
    WriteRecord(context.Out(), manage.GetDuctMaterialShort(texts[0]));
    return bStarted ? kExitOk : NoCatalogue(context);
}

}  // namespace kesmaterial
