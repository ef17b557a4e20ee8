#pragma once
// kesmaterial [--store PATH] COMMAND [ARGUMENT...]

#include <optional>
#include <string>
#include <string_view>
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

// The options of a command's own arguments that its row of the command table decides.
struct CommandFlags {
    bool help = false;   // --help or -h
    bool json = false;   // --json
    bool quiet = false;  // --quiet
};

// Takes the flags out of a command's own arguments, up to the first "--", which is taken out
// too so that what follows it (a material called "--help", say) is taken as it is. A
// request for help wins over everything else. --json and --quiet are taken where the
// command `name` has them (`json`, `quiet`); given twice, or to a command without them, they are a
// usage error: nothing, with `error` set.
std::optional<CommandFlags> TakeCommandFlags(std::vector<std::string>& arguments,
                                             std::string_view name, bool json, bool quiet,
                                             std::string& error);

}  // namespace kesmaterial
