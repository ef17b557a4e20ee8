#include "CommandLine.h"

namespace kesmaterial {

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string& error,
                                            const std::string& defaultCommand) {
    CommandLine line;
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "-h" || arg == "--help") {
            line.help = true;
        } else if (arg == "--version") {
            line.version = true;
        } else if (arg == "--store") {
            if (i + 1 >= args.size()) {
                error = "--store needs a path";
                return std::nullopt;
            }
            line.storePath = args[++i];
        } else if (arg.rfind("--store=", 0) == 0) {
            line.storePath = arg.substr(8);
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option '" + arg + "'";
            return std::nullopt;
        } else {
            break;
        }
    }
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

}  // namespace kesmaterial
