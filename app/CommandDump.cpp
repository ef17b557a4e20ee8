/*
 * Prints the store's whole document and a newline; it asks the store directly and starts no
 * catalogue, so none is needed for a dump.
 */
#include <ostream>

#include "Command.h"
#include "ExitCode.h"
#include "kesdpm/CKesDPMManager.h"

namespace kesmaterial {

int RunDump(CommandContext& context) {
    if (!context.Arguments().empty()) return context.UsageError("dump");
    if (const int status = context.OpenStore(); status != kExitOk) return status;
    const std::string document = CKesDPMManager::GetKesDPMManager()->DumpDocument();
    context.Out() << document << '\n';
    return context.FlushOutput();
}

}  // namespace kesmaterial
