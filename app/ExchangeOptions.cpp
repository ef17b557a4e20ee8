#include "ExchangeOptions.h"

namespace kesmaterial {
namespace {

// "--name VALUE" or "--name=VALUE": true when `arguments[i]` is that option, with its value
// (i moves past it); `problem` is set when the value is missing.
bool TakeValue(const std::vector<std::string>& arguments, std::size_t& i, const std::string& name,
               std::string& value, std::string& problem) {
    const std::string& argument = arguments[i];
    // Position 0 makes this a prefix test. For "--type=A" the name has 6 characters, so the value
    // starts at 7; "--type=" gives an empty value.
    if (argument.rfind(name + "=", 0) == 0) {
        value = argument.substr(name.size() + 1);
        return true;
    }
    if (argument != name) return false;
    if (i + 1 >= arguments.size()) {
        problem = name + " needs a value";
        // True even without a value: the option was recognised, and the caller looks at `problem`
        // before using the value.
        return true;
    }
    // The next argument is the value whatever it looks like, even with a leading dash.
    value = arguments[++i];
    return true;
}

std::nullopt_t Twice(const std::string& option, std::string& problem) {
    problem = option + " given twice";
    return std::nullopt;
}

}  // namespace

std::optional<ExchangeOptions> ParseExchangeOptions(const std::vector<std::string>& arguments,
                                                    bool bImport, std::string& problem) {
    ExchangeOptions options;
    bool bPolicyGiven = false;
    problem.clear();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        std::string value;
        // An option given twice is refused rather than one of the two silently dropped;
        // only --type may repeat (export takes several types).
        if (argument == "--csv") {
            if (options.bCsv) return Twice("--csv", problem);
            options.bCsv = true;
        } else if (bImport && argument == "--dry-run") {
            if (options.bDryRun) return Twice("--dry-run", problem);
            options.bDryRun = true;
        } else if (TakeValue(arguments, i, "--type", value, problem)) {
            if (!problem.empty()) return std::nullopt;
            options.types.push_back(value);
        } else if (bImport && TakeValue(arguments, i, "--on-conflict", value, problem)) {
            if (!problem.empty()) return std::nullopt;
            if (bPolicyGiven) return Twice("--on-conflict", problem);
            bPolicyGiven = true;
            if (!exchange::ParseConflictPolicy(value, options.ePolicy)) {
                problem = "--on-conflict takes fail, skip, replace or rename, not '" + value + "'";
                return std::nullopt;
            }
        } else if (argument.size() > 1 && argument[0] == '-') {
            problem = "unknown option '" + argument + "'";
            return std::nullopt;
        } else {
            options.files.push_back(argument);
        }
    }
    return options;
}

}  // namespace kesmaterial
