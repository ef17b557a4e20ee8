/*
 * Lists the catalogue's material types in index order with their id, name and counts of system and
 * user materials. Plain output writes a record per type as the loop runs, while JSON output
 * collects the types first and writes them as one array.
 */
#include <ostream>

#include "CatalogueAccess.h"
#include "ExitCode.h"
#include "JsonOutput.h"
#include "RecordOutput.h"

namespace kesmaterial {

int RunTypes(CommandContext& context) {
    if (!context.Arguments().empty()) return context.UsageError();
    CMaterialManage manage;
    if (const int status = StartCatalogue(context, manage); status != kExitOk) return status;
    JsonDocument types = JsonDocument::array();
    for (int i = 0; i < manage.GetCount(); ++i) {
        CMaterialTypeItem* pType = manage.GetItem(i);
        if (context.Json()) {
            types.push_back({{"id", pType->GetTypeId()},
                             {"name", JsonText(pType->GetTypeName())},
                             {"system", pType->GetCountSys()},
                             {"user", pType->GetCountUser()}});
            continue;
        }
        WriteRecord(context.Out(), pType->GetTypeId(), pType->GetTypeName(), pType->GetCountSys(),
                    pType->GetCountUser());
    }
    // A catalogue with no types still gives a JSON array.
    if (context.Json()) WriteJson(context, types);
    return kExitOk;
}

}  // namespace kesmaterial
