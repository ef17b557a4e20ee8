#include "server/ServerLimits.h"

#include <cstdlib>
#include <string_view>

#include "server/ServerAddress.h"
#include "server/ServerSql.h"

namespace kesdpm {
namespace {

struct Limit {
    const char* name;
    const char* value;  // the default
    bool server;        // a server setting, else a libpq keyword
};

// A lock is held for moments by any save: seconds of waiting mean that something else holds
// it (a stopped program, a transaction left open by hand). A statement of ours runs well
// under a second even on a large library. A program of ours never leaves a transaction idle;
// one that stops in the middle of a save (a laptop closed, Ctrl+Z) holds its locks until
// the server ends its session, which this limit does. Keepalives find a vanished peer on a
// TCP connection (libpq ignores them on a Unix socket).
constexpr Limit kLimits[] = {
    {"lock_timeout", "5s", true},
    {"statement_timeout", "60s", true},
    {"idle_in_transaction_session_timeout", "15s", true},
    {"connect_timeout", "5", false},
    {"keepalives", "1", false},
    {"keepalives_idle", "30", false},
    {"keepalives_interval", "10", false},
    {"keepalives_count", "3", false},
};

std::string Normalised(std::string_view name) {
    std::string text(name);
    for (char& c : text) {
        if (c == '-') c = '_';
    }
    return text;
}

// The variable's NAME=VALUE pairs, separated by spaces or commas.
std::vector<std::pair<std::string, std::string>> FromEnvironment() {
    std::vector<std::pair<std::string, std::string>> given;
    const char* variable = std::getenv(kTimeLimitsVariable);
    if (variable == nullptr) return given;
    const std::string text = variable;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(" \t,", at);
        if (start == std::string::npos) break;
        std::size_t end = text.find_first_of(" \t,", start);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(start, end - start);
        const std::size_t equals = item.find('=');
        const std::string name = Normalised(item.substr(0, equals));
        bool known = false;
        for (const Limit& limit : kLimits) known = known || name == limit.name;
        if (equals == std::string::npos || equals + 1 == item.size() || !known) {
            ThrowServer(KES::eBadFile,
                        std::string(kTimeLimitsVariable) + ": '" + item +
                            "' is not NAME=VALUE with NAME one of lock_timeout, "
                            "statement_timeout, idle_in_transaction_session_timeout, "
                            "connect_timeout, keepalives, keepalives_idle, "
                            "keepalives_interval, keepalives_count");
        }
        given.emplace_back(name, item.substr(equals + 1));
        at = end;
    }
    return given;
}

}  // namespace

ServerLimits LimitsFor(const std::string& options) {
    const auto given = FromEnvironment();
    ServerLimits limits;
    for (const Limit& limit : kLimits) {
        std::string value = limit.value;
        for (const auto& [name, text] : given) {
            if (name == limit.name) value = text;
        }
        if (!limit.server) {
            limits.connection.emplace_back(limit.name, value);
            continue;
        }
        // The address's own value is set again by the tool: a pooler in front of the server
        // may not pass the options on.
        std::optional<std::string> setting = ServerOptionValue(options, limit.name);
        if (!setting) setting = value;
        const std::string_view name = limit.name;
        if (name == "lock_timeout")
            limits.lockTimeout = setting;
        else if (name == "statement_timeout")
            limits.statementTimeout = setting;
        else
            limits.idleInTransactionTimeout = setting;
    }
    return limits;
}

}  // namespace kesdpm
