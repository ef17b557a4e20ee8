#include <ostream>

#include "CatalogueAccess.h"
#include "ExitCode.h"

namespace kesmaterial {

int RunTypes(CommandContext& context) {
    if (!context.Arguments().empty()) return context.UsageError("types");
    CMaterialManage manage;
    if (const int status = StartCatalogue(context, manage); status != kExitOk) return status;
    for (int i = 0; i < manage.GetCount(); ++i) {
        CMaterialTypeItem* pType = manage.GetItem(i);
        context.Out() << pType->GetTypeId() << '\t' << pType->GetTypeName().ToUtf8() << '\t'
                      << pType->GetCountSys() << '\t' << pType->GetCountUser() << '\n';
    }
    return kExitOk;
}

}  // namespace kesmaterial
