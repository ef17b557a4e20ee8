#pragma once
// kesmaterial [--store PATH] COMMAND [ARGUMENT...]

#include <optional>
#include <string>
#include <vector>

namespace kesmaterial {

struct CommandLine {
    std::optional<std::string> storePath;  // --store
    bool help = false;
    bool version = false;  // --version
    std::string command;   // empty with --help or --version alone
    std::vector<std::string> arguments;
};

// Reads the global options up to the command; the rest belongs to the command. Without a
// command, `defaultCommand` runs when there is one. On a usage error returns nothing and sets
// `error`.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string& error,
                                            const std::string& defaultCommand = {});

// Reads a command's own arguments for a request for help: true when one of them before a
// "--" is --help or -h. The first "--" is taken out, so that what follows it (a material
// called "--help", say) is taken as it is.
bool TakeCommandHelp(std::vector<std::string>& arguments);

}  // namespace kesmaterial
