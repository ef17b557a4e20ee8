#include "ServerAddress.h"

#include <optional>
#include <string_view>
#include <vector>

#include "ServerAddressForm.h"
#include "ServerClientName.h"
#include "ServerLimits.h"

namespace kesdpm {
namespace {

constexpr const char* kDefaultSchema = "kesmaterial";

// The address as libpq reads it; one it cannot read as we mean it is refused in words that
// quote nothing of it, for libpq's own would quote the pieces of a password.
AddressOptions ReadAddress(const std::string& uri) {
    std::string problem;
    std::optional<AddressOptions> options = ReadServerAddress(uri, problem);
    if (!options) ThrowServer(KES::eBadFile, "not a server address libpq can read: " + problem);
    return std::move(*options);
}

// The reason a connection failed, as libpq gives it; a pooler in front of the server that
// refuses the `options` an address gives is told how to take them.
std::string ConnectFailure(PGconn* conn) {
    const std::string reason = FirstLine(PQerrorMessage(conn));
    if (reason.find("unsupported startup parameter: options") != std::string::npos) {
        return "the connection pooler in front of the server refuses the address's options (set "
               "ignore_startup_parameters = options in its configuration: the schema is read "
               "from the address here)";
    }
    return reason;
}

std::string Quote(PGconn* conn, const std::string& name) {
    char* quoted = PQescapeIdentifier(conn, name.c_str(), name.size());
    if (quoted == nullptr)
        ThrowServer(KES::eBadFile,
                    "the schema name cannot be used (" + FirstLine(PQerrorMessage(conn)) + ")");
    std::string text = quoted;
    PQfreemem(quoted);
    return text;
}

}  // namespace

std::string SchemaOf(const std::string& options) {
    std::string value;
    std::size_t at = 0;
    const auto take = [&](std::string_view token) {
        for (std::string_view prefix : {"search_path=", "search-path="}) {
            if (token.substr(0, prefix.size()) == prefix)
                value = std::string(token.substr(prefix.size()));
        }
    };
    std::vector<std::string> tokens;
    while (at < options.size()) {
        const std::size_t start = options.find_first_not_of(" \t", at);
        if (start == std::string::npos) break;
        std::size_t end = options.find_first_of(" \t", start);
        if (end == std::string::npos) end = options.size();
        tokens.push_back(options.substr(start, end - start));
        at = end;
    }
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string_view token = tokens[i];
        if (token == "-c" && i + 1 < tokens.size())
            take(tokens[++i]);
        else if (token.substr(0, 2) == "-c")
            take(token.substr(2));
        else if (token.substr(0, 2) == "--")
            take(token.substr(2));
    }
    if (value.empty()) return kDefaultSchema;
    // One schema: the first of a list, without its quotes.
    value = value.substr(0, value.find(','));
    while (!value.empty() && value.back() == ' ') value.pop_back();
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

std::unique_ptr<ServerConnection> ConnectToServer(const std::string& uri) {
    const std::string serverOptions = AddressOption(ReadAddress(uri), "options");
    const std::string schema = SchemaOf(serverOptions);
    if (schema.empty() || schema.size() > 63 || schema.find('\0') != std::string::npos ||
        schema.front() == '$') {
        ThrowServer(KES::eBadFile, "the address names no usable schema in its search_path option");
    }
    ServerLimits limits = LimitsFor(serverOptions);
    // The address comes after the defaults, so that its own connect_timeout and keepalives
    // win (and its own application_name, or PGAPPNAME, over the fallback); the encoding
    // comes after it, for every text is sent and read as UTF-8.
    const std::string clientName = ServerClientName();
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    for (const auto& [keyword, value] : limits.connection) {
        keywords.push_back(keyword.c_str());
        values.push_back(value.c_str());
    }
    for (const auto& [keyword, value] :
         {std::pair<const char*, const char*>{"fallback_application_name", clientName.c_str()},
          {"dbname", uri.c_str()},
          {"client_encoding", "UTF8"},
          {nullptr, nullptr}}) {
        keywords.push_back(keyword);
        values.push_back(value);
    }
    PGconn* conn = PQconnectdbParams(keywords.data(), values.data(), 1);
    if (conn == nullptr) ThrowServer(KES::eIoError, "cannot connect to the server: out of memory");
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string reason = ConnectFailure(conn);
        PQfinish(conn);
        ThrowConnectFailed("cannot connect to the server: " + reason);
    }
    // Notices (a table that was not there to drop, and such) are no business of the user's.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    std::string quoted;
    try {
        quoted = Quote(conn, schema);
    } catch (const ServerError&) {
        PQfinish(conn);
        throw;
    }
    return std::make_unique<ServerConnection>(conn, schema, std::move(quoted), std::move(limits));
}

}  // namespace kesdpm
