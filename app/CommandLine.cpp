/*
 * Splits the program's arguments into the global options, the command and the command's own
 * arguments, and separately looks for a request for help among the latter. Global options count
 * only before the command; from the first word that is no option, everything is passed on unread.
 * A usage error comes back as an empty result with error set.
 */
#include "CommandLine.h"

namespace kesmaterial {

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string& error, const std::string& defaultCommand) {
    CommandLine line;
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            // Stepping over "--" makes the next argument the command, even when it begins with a
            // dash.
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
            // "--store" has 7 characters, so anything longer is the "--store=" form and the path
            // starts at index 8: "--store=/a" gives "/a".
            if (arg.size() > 7) {
                line.storePath = arg.substr(8);
            } else if (i + 1 >= args.size()) {
                error = "--store needs a path";
                return std::nullopt;
            } else {
                // The next argument is taken as the path whatever it looks like, and the increment
                // keeps the loop from reading it again as an option.
                line.storePath = args[++i];
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option '" + arg + "'";
            return std::nullopt;
        } else {
            break;
        }
    }
    // Both forms can give an empty path, as "--store=" does, so the check stands after the loop.
    if (line.storePath && line.storePath->empty()) {
        error = "--store needs a path";
        return std::nullopt;
    }
    if (i < args.size()) {
        line.command = args[i];
        line.arguments.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
    } else if (!line.help && !line.version) {
        if (defaultCommand.empty()) {
            error = "no command given";
            return std::nullopt;
        }
        line.command = defaultCommand;
    }
    return line;
}

bool TakeCommandHelp(std::vector<std::string>& arguments) {
    // A help request found first leaves the arguments as they are. Only the first "--" is erased:
    // "-- -- x" becomes "-- x".
    for (auto it = arguments.begin(); it != arguments.end(); ++it) {
        if (*it == "--") {
            arguments.erase(it);
            return false;
        }
        if (*it == "--help" || *it == "-h") return true;
    }
    return false;
}

}  // namespace kesmaterial
