// kesmaterial: the material catalogue from the command line.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <exception>
#include <iostream>
#include <random>
#include <sstream>
#include <string_view>
#include <thread>

#include "Command.h"
#include "CommandLine.h"
#include "ExitCode.h"
#include "RecordOutput.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesdpm/ServerClientName.h"
#include "kesdpm/StoreLocation.h"
#include "kesmaterial/Version.h"

namespace kesmaterial {
namespace {

void PrintUsage(std::ostream& out) {
    out << "usage: kesmaterial [--store PATH] COMMAND [ARGUMENT...]\n"
           "       kesmaterial --help | --version\n\ncommands:\n";
    for (const Command& command : Commands()) {
        if (command.hidden) continue;
        // Two blanks at least between the usage and the summary, so that a script (and the
        // eye) can tell where one ends.
        std::string line = "  " + CommandUsage(command) + "  ";
        if (line.size() < 28) line.resize(28, ' ');
        out << line << command.summary << '\n';
    }
    out << "\nkesmaterial COMMAND --help shows the usage of one command.\n"
           "The store is --store PATH, else $KESMATERIAL_STORE, else\n"
           "${XDG_DATA_HOME:-$HOME/.local/share}/kesmaterial/store.db. The default store is\n"
           "made with the standard catalogue at its first use, and so is a store at another\n"
           "path by a command that changes it; kesmaterial init makes one at once.\n";
}

// Help (and the version) goes to standard output, and lost help is a failed run like any
// other.
int FinishHelp() {
    std::string error;
    if (FlushOutput(std::cout, error)) return kExitOk;
    std::cerr << "kesmaterial: " << error << "\n";
    return kExitStore;
}

// A standard stream that the caller closed gets /dev/null, open the other way round: its
// reads or writes still fail as they should, and no file this run opens (the store) can
// take its number and receive what was meant for the terminal.
void ReserveClosedStandardStreams() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        const int reserved = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (reserved >= 0 && reserved != fd) {
            dup2(reserved, fd);
            close(reserved);
        }
    }
}

// A change of one material is one small unit of work: refused because another program
// saved first, it is read again and redone, this many times at most.
constexpr int kChangeAttempts = 16;

int Run(const std::vector<std::string>& args) {
    ReserveClosedStandardStreams();
    // A reader that went away is a failed write: reported and undone like a full disk, not
    // a kill that leaves a new store behind.
    std::signal(SIGPIPE, SIG_IGN);

    std::string error;
    // Without a command, kesmaterial opens the material library dialog, when it has one.
    auto line = ParseCommandLine(args, error, FindCommand("manage") != nullptr ? "manage" : "");
    if (!line) {
        std::cerr << "kesmaterial: " << error << " (kesmaterial --help lists the commands)\n";
        return kExitUsage;
    }
    if (line->help && line->command.empty()) {
        PrintUsage(std::cout);
        return FinishHelp();
    }
    if (line->version) {
        std::cout << "kesmaterial " KESMATERIAL_VERSION_STRING "\n";
        return FinishHelp();
    }
    const Command* command = FindCommand(line->command);
    if (command == nullptr) {
        std::cerr << "kesmaterial: unknown command '" << FieldText(line->command)
                  << "' (kesmaterial --help lists the commands)\n";
        return kExitUsage;
    }
    // Global options stand before the command; after it they would be the command's
    // arguments, and a store given there is no store to be silently passed over.
    for (const std::string& argument : line->arguments) {
        if (argument == "--") break;
        if (argument == "--store" || argument.rfind("--store=", 0) == 0) {
            std::cerr << "kesmaterial: --store goes before the command: kesmaterial --store PATH "
                      << FieldText(line->command) << " ...\n";
            return kExitUsage;
        }
    }
    const auto flags = TakeCommandFlags(line->arguments, command->name, command->json != nullptr,
                                        command->progress, error);
    if (!flags) {
        std::cerr << "kesmaterial: " << error << "; usage: kesmaterial [--store PATH] "
                  << CommandUsage(*command) << "\n";
        return kExitUsage;
    }
    if (flags->help || line->help) {
        PrintCommandHelp(std::cout, *command);
        return FinishHelp();
    }
    const auto location = FindStoreLocation(line->storePath, error);
    if (!location) {
        std::cerr << "kesmaterial: " << error << "\n";
        return kExitStore;
    }
    // What looks like a server address but cannot be read as one is a mistake of the
    // command line's, never a file's name (which could hold a password).
    if (kesdpm::IsServerStore(location->path)) {
        if (const std::string problem = kesdpm::ServerAddressProblem(location->path);
            !problem.empty()) {
            std::cerr << "kesmaterial: the store's server address cannot be used: " << problem
                      << "\n";
            return kExitUsage;
        }
    }
    // The server's administrator sees which command of whom is connected.
    kesdpm::SetServerClientName("kesmaterial " + line->command);
    const bool redoes = command->afterConflict == AfterConflict::Redone;
    EarlierTries tries;
    std::minstd_rand jitter(std::random_device{}());
    for (int attempt = 1;; ++attempt) {
        // The errors of a try that is redone are not the run's.
        std::ostringstream tryErrors;
        CommandContext context(*command, line->arguments, *location, std::cout,
                               redoes ? static_cast<std::ostream&>(tryErrors) : std::cerr);
        context.ShareEarlierTries(tries);
        context.SetJson(flags->json);
        context.AllowProgress(command->progress && !flags->quiet);
        int status = command->run(context);
        context.EndProgress();
        if (status != kExitOk && redoes && context.SaveConflicted() && attempt < kChangeAttempts) {
            context.Session().DiscardCreated();
            CKesDPMManager::GetKesDPMManager()->Close();
            // Programs that met at one save must not meet again at the next.
            std::this_thread::sleep_for(std::chrono::milliseconds(
                std::uniform_int_distribution<int>(1, 10 * attempt)(jitter)));
            continue;
        }
        // Output lost after a failure adds nothing to the one error line already printed.
        if (status == kExitOk) {
            status = context.FlushOutput();
        } else {
            std::string lost;
            FlushOutput(std::cout, lost);
        }
        // A failed run leaves no trace: a store that this run made goes again.
        if (status != kExitOk) context.Session().DiscardCreated();
        std::cerr << tryErrors.str();
        return status;
    }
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
