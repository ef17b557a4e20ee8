/*
 * Splits the program's arguments in two stages. ParseCommandLine takes the global options in front
 * of the command and leaves the command's own arguments untouched; TakeCommandFlags later filters
 * those, removing the shared flags and keeping the rest in order. Both return nothing on a usage
 * error, with the reason in the caller's error string.
 */
#include "CommandLine.h"

#include <algorithm>

namespace kesmaterial {

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string& error, const std::string& defaultCommand) {
    CommandLine line;
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The separator is skipped, so the next argument is the command even if it begins with a
        // dash.
        if (arg == "--") {
            ++i;
            break;
        }
        // An option given twice is refused rather than one of the two silently dropped.
        if (arg == "-h" || arg == "--help") {
            if (line.help) {
                error = "--help given twice";
                return std::nullopt;
            }
            line.help = true;
        } else if (arg == "--version") {
            if (line.version) {
                error = "--version given twice";
                return std::nullopt;
            }
            line.version = true;
        } else if (arg == "--store" || arg.rfind("--store=", 0) == 0) {
            if (line.storePath) {
                error = "--store given twice";
                return std::nullopt;
            }
            // "--store" alone has 7 characters, so a longer argument here has the equals sign and
            // its path starts at index 8: "--store=/a" gives "/a". The bare form takes the next
            // argument, whatever that looks like.
            if (arg.size() > 7) {
                line.storePath = arg.substr(8);
            } else if (i + 1 >= args.size()) {
                error = "--store needs a path";
                return std::nullopt;
            } else {
                line.storePath = args[++i];
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option '" + arg + "'";
            return std::nullopt;
        } else {
            break;
        }
    }
    // Catches both "--store=" and an empty argument after "--store".
    if (line.storePath && line.storePath->empty()) {
        error = "--store needs a path";
        return std::nullopt;
    }
    if (i < args.size()) {
        line.command = args[i];
        line.arguments.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
    } else if (!line.help && !line.version) {
        // Reached only without a command, help or version, so the default never runs beside a
        // request for help.
        if (defaultCommand.empty()) {
            error = "no command given";
            return std::nullopt;
        }
        line.command = defaultCommand;
    }
    return line;
}

std::optional<CommandFlags> TakeCommandFlags(std::vector<std::string>& arguments,
                                             std::string_view name, bool json, bool quiet,
                                             std::string& error) {
    CommandFlags flags;
    const auto end = std::find(arguments.begin(), arguments.end(), "--");
    // Searched before anything is moved, so on a help request the arguments stay complete, even
    // with flags that would otherwise be refused.
    if (std::find_if(arguments.begin(), end, [](const std::string& argument) {
            return argument == "--help" || argument == "-h";
        }) != end) {
        flags.help = true;
        return flags;
    }
    // Arguments are moved in here one by one and put back only at the end. After an error the
    // caller's vector holds moved-from strings and must not be used.
    std::vector<std::string> rest;
    bool bEnded = false;
    for (std::string& argument : arguments) {
        // Everything after the first separator is kept, a second "--" included: "--json --
        // --quiet" sets json and leaves "--quiet" as an argument.
        if (bEnded) {
            rest.push_back(std::move(argument));
            continue;
        }
        if (argument == "--") {
            bEnded = true;
            continue;
        }
        bool* pFlag = argument == "--json"    ? &flags.json
                      : argument == "--quiet" ? &flags.quiet
                                              : nullptr;
        if (pFlag == nullptr) {
            rest.push_back(std::move(argument));
            continue;
        }
        // The pointer tells which flag was matched and so which permission applies. A command "x"
        // without JSON gets "x takes no --json".
        if (!(pFlag == &flags.json ? json : quiet)) {
            error = std::string(name) + " takes no " + argument;
            return std::nullopt;
        }
        if (*pFlag) {
            error = argument + " given twice";
            return std::nullopt;
        }
        *pFlag = true;
    }
    arguments = std::move(rest);
    return flags;
}

}  // namespace kesmaterial
