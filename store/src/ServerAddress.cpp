#include "ServerAddress.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "ServerLimits.h"

namespace kesdpm {
namespace {

constexpr const char* kDefaultSchema = "kesmaterial";

// The value of the address's `options` parameter ("" when it has none).
std::string ServerOptionsOf(const std::string& uri) {
    char* parseError = nullptr;
    PQconninfoOption* options = PQconninfoParse(uri.c_str(), &parseError);
    if (options == nullptr) {
        const std::string reason = parseError != nullptr ? FirstLine(parseError) : "out of memory";
        PQfreemem(parseError);
        ThrowServer(KES::eBadFile, "not a valid server address (" + reason + ")");
    }
    std::string serverOptions;
    for (PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
        if (std::strcmp(option->keyword, "options") == 0 && option->val != nullptr) {
            serverOptions = option->val;
        }
    }
    PQconninfoFree(options);
    return serverOptions;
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
    const std::string serverOptions = ServerOptionsOf(uri);
    const std::string schema = SchemaOf(serverOptions);
    if (schema.empty() || schema.size() > 63 || schema.find('\0') != std::string::npos ||
        schema.front() == '$') {
        ThrowServer(KES::eBadFile, "the address names no usable schema in its search_path option");
    }
    ServerLimits limits = LimitsFor(serverOptions);
    // The address comes after the defaults, so that its own connect_timeout and keepalives
    // win; the encoding comes after it, for every text is sent and read as UTF-8.
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    for (const auto& [keyword, value] : limits.connection) {
        keywords.push_back(keyword.c_str());
        values.push_back(value.c_str());
    }
    for (const auto& [keyword, value] :
         {std::pair<const char*, const char*>{"application_name", "kesmaterial"},
          {"dbname", uri.c_str()},
          {"client_encoding", "UTF8"},
          {nullptr, nullptr}}) {
        keywords.push_back(keyword);
        values.push_back(value);
    }
    PGconn* conn = PQconnectdbParams(keywords.data(), values.data(), 1);
    if (conn == nullptr) ThrowServer(KES::eIoError, "cannot connect to the server: out of memory");
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string reason = FirstLine(PQerrorMessage(conn));
        PQfinish(conn);
        ThrowServer(KES::eUnreachable, "cannot connect to the server: " + reason);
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
