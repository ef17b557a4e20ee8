#include <unistd.h>

#include <ostream>

#include "Command.h"
#include "ExitCode.h"
#include "kesdpm/CKesDPMManager.h"

namespace kesmaterial {

int RunDump(CommandContext& context) {
    const auto& arguments = context.Arguments();
    const bool history = arguments.size() == 1 && arguments[0] == "--history";
    if (!arguments.empty() && !history) return context.UsageError();
    // A progress line only beside a document that goes to a file, never into one on the
    // same terminal.
    if (::isatty(STDOUT_FILENO) == 1) context.AllowProgress(false);
    if (const int status = context.OpenStore(); status != kExitOk) return status;
    context.Progress("writing the document");
    CKesDPMManager& store = *CKesDPMManager::GetKesDPMManager();
    // Without the history the document is the content alone, the same for the same store
    // whatever saves led to it. It is written as the store is read, never whole in memory.
    if (!history) {
        store.DumpDocument(context.Out());
    } else if (store.DumpDocumentWithHistory(context.Out()) != KES::eOk) {
        return context.Fail(kExitStore, store.GetLastError());
    }
    context.Out() << '\n';
    return context.FlushOutput();
}

}  // namespace kesmaterial
