#include "Command.h"

#include <ostream>

#include "ExitCode.h"

namespace kesmaterial {

const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"dump", "", "print the whole store as a store document", RunDump},
        {"load", "FILE", "replace the whole store with a document (- reads standard input)",
         RunLoad},
    };
    return commands;
}

const Command* FindCommand(std::string_view name) {
    for (const Command& command : Commands()) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

int CommandContext::Fail(int exitCode, std::string_view message) {
    m_err << "kesmaterial: " << message << '\n';
    m_err.flush();
    return exitCode;
}

int CommandContext::UsageError(std::string_view usage) {
    return Fail(kExitUsage, "usage: kesmaterial [--store PATH] " + std::string(usage));
}

int CommandContext::OpenStore() {
    std::string error;
    if (!m_session.Open(m_location, error)) return Fail(kExitStore, error);
    return kExitOk;
}

}  // namespace kesmaterial
