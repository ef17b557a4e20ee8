// kesmaterial: the material catalogue from the command line.

#include <exception>
#include <iostream>

#include "Command.h"
#include "CommandLine.h"
#include "ExitCode.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/Version.h"

namespace kesmaterial {
namespace {

void PrintUsage(std::ostream& out) {
    out << "usage: kesmaterial [--store PATH] COMMAND [ARGUMENT...]\n"
           "       kesmaterial --help | --version\n\ncommands:\n";
    for (const Command& command : Commands()) {
        std::string line = std::string("  ") + command.name;
        if (*command.usage != '\0') line += std::string(" ") + command.usage;
        if (line.size() < 28) line.resize(28, ' ');
        else line += "  ";
        out << line << command.summary << '\n';
    }
    out << "\nThe store is --store PATH, else $KESMATERIAL_STORE, else\n"
           "${XDG_DATA_HOME:-$HOME/.local/share}/kesmaterial/store.db; a store that does not\n"
           "exist yet is made with the standard catalogue.\n";
}

int Run(const std::vector<std::string>& args) {
    std::string error;
    // Without a command, kesmaterial opens the material library dialog, when it has one.
    const auto line =
        ParseCommandLine(args, error, FindCommand("manage") != nullptr ? "manage" : "");
    if (!line) {
        std::cerr << "kesmaterial: " << error << " (kesmaterial --help lists the commands)\n";
        return kExitUsage;
    }
    if (line->help) {
        PrintUsage(std::cout);
        return kExitOk;
    }
    if (line->version) {
        std::cout << "kesmaterial " KESMATERIAL_VERSION_STRING "\n";
        return kExitOk;
    }
    const Command* command = FindCommand(line->command);
    if (command == nullptr) {
        std::cerr << "kesmaterial: unknown command '" << line->command
                  << "' (kesmaterial --help lists the commands)\n";
        return kExitUsage;
    }
    const auto location = FindStoreLocation(line->storePath, error);
    if (!location) {
        std::cerr << "kesmaterial: " << error << "\n";
        return kExitStore;
    }
    CommandContext context(line->arguments, *location, std::cout, std::cerr);
    int status = command->run(context);
    // A failed run leaves no trace: a store that this run made goes again.
    if (status != kExitOk) context.Session().DiscardCreated();
    std::cout.flush();
    if (!std::cout && status == kExitOk) status = context.Fail(kExitStore, "cannot write the output");
    return status;
}

}  // namespace
}  // namespace kesmaterial

int main(int argc, char** argv) {
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        return kesmaterial::Run(args);
    } catch (const std::exception& e) {
        std::cerr << "kesmaterial: " << e.what() << "\n";
        return kesmaterial::kExitStore;
    }
}
