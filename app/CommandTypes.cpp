/*
 * Prints one record per material type, in the catalogue's own order, with its id, name and the
 * counts of its system and user materials; an extra argument is a usage error.
 */
#include <ostream>

#include "CatalogueAccess.h"
#include "ExitCode.h"
#include "RecordOutput.h"

namespace kesmaterial {

int RunTypes(CommandContext& context) {
    if (!context.Arguments().empty()) return context.UsageError("types");
    CMaterialManage manage;
    if (const int status = StartCatalogue(context, manage); status != kExitOk) return status;
    for (int i = 0; i < manage.GetCount(); ++i) {
        CMaterialTypeItem* pType = manage.GetItem(i);
        WriteRecord(context.Out(), pType->GetTypeId(), pType->GetTypeName(), pType->GetCountSys(),
                    pType->GetCountUser());
    }
    return kExitOk;
}

}  // namespace kesmaterial
