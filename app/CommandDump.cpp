#include <cerrno>
#include <cstring>
#include <ostream>

#include "Command.h"
#include "ExitCode.h"
#include "kesdpm/CKesDPMManager.h"

namespace kesmaterial {

int RunDump(CommandContext& context) {
    if (!context.Arguments().empty()) return context.UsageError("dump");
    if (const int status = context.OpenStore(); status != kExitOk) return status;
    const std::string document = CKesDPMManager::GetKesDPMManager()->DumpDocument();
    errno = 0;
    context.Out() << document << '\n';
    context.Out().flush();
    if (!context.Out()) {
        const int code = errno;
        return context.Fail(kExitStore, std::string("cannot write the document: ") +
                                            (code != 0 ? std::strerror(code) : "output error"));
    }
    return kExitOk;
}

}  // namespace kesmaterial
