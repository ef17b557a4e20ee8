#include "server/ServerAddress.h"

#include <string_view>
#include <vector>

#include "server/ServerAddressForm.h"
#include "server/ServerClientName.h"
#include "server/ServerLimits.h"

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

// The first schema of a search_path value, read as the server reads it: a quoted name as it
// stands (a doubled quote for a quote), an unquoted one with its ASCII letters in lower case,
// so that psql and GRANTs name the same schema; "" when the value names none.
std::string FirstSchema(std::string_view value) {
    std::size_t at = value.find_first_not_of(" \t");
    if (at == std::string_view::npos) return {};
    std::string name;
    if (value[at] == '"') {
        for (++at; at < value.size(); ++at) {
            if (value[at] != '"') {
                name += value[at];
            } else if (at + 1 < value.size() && value[at + 1] == '"') {
                name += '"';
                ++at;
            } else {
                return name;
            }
        }
        return {};  // no closing quote: the server refuses the setting
    }
    for (; at < value.size() && value[at] != ',' && value[at] != ' ' && value[at] != '\t'; ++at) {
        const char c = value[at];
        name += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return name;
}

}  // namespace

std::optional<std::string> ServerOptionValue(const std::string& options, std::string_view name) {
    // Split as the server splits its options: at blanks, a backslash taking the next
    // character as it is.
    std::vector<std::string> tokens;
    std::string token;
    bool inToken = false;
    for (std::size_t at = 0; at < options.size(); ++at) {
        const char c = options[at];
        if (c == ' ' || c == '\t') {
            if (inToken) tokens.push_back(std::move(token));
            token.clear();
            inToken = false;
            continue;
        }
        if (c == '\\' && at + 1 < options.size()) ++at;
        token += options[at];
        inToken = true;
    }
    if (inToken) tokens.push_back(std::move(token));
    std::optional<std::string> value;
    const auto take = [&](std::string_view setting) {
        const std::size_t equals = setting.find('=');
        if (equals == std::string_view::npos) return;
        std::string key(setting.substr(0, equals));
        for (char& c : key) {
            if (c == '-') c = '_';
        }
        if (key == name) value = std::string(setting.substr(equals + 1));
    };
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string_view current = tokens[i];
        if (current == "-c" && i + 1 < tokens.size())
            take(tokens[++i]);
        else if (current.substr(0, 2) == "-c" || current.substr(0, 2) == "--")
            take(current.substr(2));
    }
    return value;
}

std::string SchemaOf(const std::string& options) {
    const std::optional<std::string> value = ServerOptionValue(options, "search_path");
    return value ? FirstSchema(*value) : kDefaultSchema;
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
