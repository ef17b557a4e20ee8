/*
 * Refuses any argument, then runs the session's Init on the context's location and reports its
 * error text on failure.
 */
#include "CatalogueAccess.h"
#include "ExitCode.h"

namespace kesmaterial {

int RunInit(CommandContext& context) {
    if (!context.Arguments().empty()) return context.UsageError();
    std::string error;
    const int status = context.Session().Init(context.Location(), error);
    return status == kExitOk ? kExitOk : context.Fail(status, error);
}

}  // namespace kesmaterial
