#include <unistd.h>

#include <ostream>

#include "Command.h"
#include "ExitCode.h"
#include "kesdpm/CKesDPMManager.h"

namespace kesmaterial {

int RunDump(CommandContext& context) {
    if (!context.Arguments().empty()) return context.UsageError();
    // A progress line only beside a document that goes to a file, never into one on the
    // same terminal.
    if (::isatty(STDOUT_FILENO) == 1) context.AllowProgress(false);
    if (const int status = context.OpenStore(); status != kExitOk) return status;
    context.Progress("writing the document");
    const std::string document = CKesDPMManager::GetKesDPMManager()->DumpDocument();
    context.Out() << document << '\n';
    return context.FlushOutput();
}

}  // namespace kesmaterial
