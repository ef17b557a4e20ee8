#pragma once
// The time limits the tool sets on its own connections to the server, so that no wait lasts
// for ever: how long to wait for a connection, TCP keepalives (libpq's), and the server's
// limits on a lock wait, a statement and a transaction left idle. Each comes from, in order
// of precedence: the address itself (a libpq keyword, or "-c NAME=VALUE" in its options),
// $KESMATERIAL_PG_TIMEOUTS ("NAME=VALUE ..."), the defaults below.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kesdpm {

inline constexpr const char* kTimeLimitsVariable = "KESMATERIAL_PG_TIMEOUTS";

struct ServerLimits {
    // libpq keywords and values for every connection, to go before the address so that the
    // address's own win.
    std::vector<std::pair<std::string, std::string>> connection;
    // The server's settings, in the order of kSessionLimitNames: the value the address's
    // options give, else the variable's, else the default (empty: the server's own).
    std::optional<std::string> lockTimeout;
    std::optional<std::string> statementTimeout;
    std::optional<std::string> idleInTransactionTimeout;
};

// The limits for an address whose options (libpq's `options` parameter) are `options`.
// Throws ServerError (eBadFile) for a variable that names no limit of these or gives no
// value.
ServerLimits LimitsFor(const std::string& options);

// What the session's limits are, as the server reports them ("5s"), for messages.
struct SessionLimits {
    std::string lockTimeout;
    std::string statementTimeout;
    std::string idleInTransactionTimeout;
};

}  // namespace kesdpm
