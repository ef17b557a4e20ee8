#include "kes/testing/TestServer.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

namespace kes::testing {
namespace {

std::string StateFile(const std::string& name) {
    const char* state = std::getenv("KES_TEST_PG_STATE");
    if (state == nullptr || *state == '\0') return {};
    std::ifstream in(std::string(state) + "/" + name);
    std::string line;
    std::getline(in, line);
    return line;
}

// Percent-encodes a URI component.
std::string Encoded(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const char byte : text) {
        // A negative char is not allowed for isalnum and would give a wrong index after the shift,
        // so the byte is made unsigned: 0xE7 becomes %E7.
        const auto c = static_cast<unsigned char>(byte);
        if (std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

Result Query(const std::string& sql, std::string& error,
             const std::string& uri = TestServer::AdminUri()) {
    PGconn* conn = PQconnectdb(uri.c_str());
    Result result(nullptr, &PQclear);
    if (PQstatus(conn) != CONNECTION_OK) {
        error = PQerrorMessage(conn);
    } else {
        result.reset(PQexec(conn, sql.c_str()));
        const ExecStatusType status = PQresultStatus(result.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) error = PQerrorMessage(conn);
    }
    PQfinish(conn);
    return result;
}

// The pooler of this run's stores, which is also its state's folder: "pooler" or
// "pooler-kept"; "" for none.
std::string Pooler() {
    const char* kind = std::getenv("KES_TEST_STORE");
    if (kind == nullptr) return {};
    const std::string name = kind;
    return name == "pooler" || name == "pooler-kept" ? name : std::string();
}

}  // namespace

bool TestServer::Available() { return !StateFile("uri").empty(); }

std::string TestServer::Socket() { return StateFile("socket"); }

std::string TestServer::AdminUri() { return StateFile("uri"); }

bool TestServer::ThroughPooler() { return !Pooler().empty(); }

std::string TestServer::StoreSocket() {
    if (!ThroughPooler()) return Socket();
    const std::string socket = StateFile(Pooler() + "/socket");
    EXPECT_NE(socket, "") << "a pooler run without PgBouncer (run it through ctest)";
    return socket;
}

std::string TestServer::StorePort() {
    return ThroughPooler() ? StateFile(Pooler() + "/port") : "5432";
}

// scripts/pg-server starts the server with its log beside the cluster.
std::string TestServer::LogPath() { return StateFile("folder") + "/server.log"; }

std::string TestServer::PoolerUri(const std::string& pooler) { return StateFile(pooler + "/uri"); }

std::string TestServer::StoreUri(const std::string& schema, const std::string& user,
                                 const std::string& password) {
    std::string uri = StoreUriAt(StoreSocket(), schema, user, password);
    // Before the options, which tests lengthen at the end.
    if (ThroughPooler()) {
        const std::size_t options = uri.find("&options=");
        uri.insert(options == std::string::npos ? uri.size() : options, "&port=" + StorePort());
    }
    return uri;
}

std::string TestServer::StoreUriAt(const std::string& socket, const std::string& schema,
                                   const std::string& user, const std::string& password) {
    std::string uri = "postgresql://";
    if (!user.empty()) {
        uri += Encoded(user);
        if (!password.empty()) uri += ":" + Encoded(password);
        uri += "@";
    } else {
        uri += "postgres@";
    }
    uri += "/postgres?host=" + Encoded(socket);
    if (!schema.empty()) uri += "&options=" + Encoded("-c search_path=" + schema);
    return uri;
}

std::string TestServer::Exec(const std::string& sql) {
    std::string error;
    Query(sql, error);
    EXPECT_EQ(error, "") << sql;
    return error;
}

std::string TestServer::Value(const std::string& sql) {
    std::string error;
    const Result result = Query(sql, error);
    EXPECT_EQ(error, "") << sql;
    if (!error.empty() || PQntuples(result.get()) == 0) return {};
    return PQgetvalue(result.get(), 0, 0);
}

std::string TestServer::ValueAt(const std::string& uri, const std::string& sql) {
    std::string error;
    const Result result = Query(sql, error, uri);
    EXPECT_EQ(error, "") << sql;
    if (!error.empty() || !result || PQntuples(result.get()) == 0) return {};
    return PQgetvalue(result.get(), 0, 0);
}

TestServer::Outcome TestServer::RunAt(const std::string& uri, const std::string& sql) {
    std::string error;
    const Result result = Query(sql, error, uri);
    Outcome outcome;
    if (!result) {
        EXPECT_EQ(error, "") << uri;
        outcome.state = "no connection";
        return outcome;
    }
    const char* state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
    if (state != nullptr) outcome.state = state;
    outcome.rows = PQresultStatus(result.get()) == PGRES_TUPLES_OK
                       ? PQntuples(result.get())
                       : std::atoll(PQcmdTuples(result.get()));
    return outcome;
}

std::string TestServer::ClientName(const std::string& program) {
    const passwd* entry = getpwuid(geteuid());
    char host[HOST_NAME_MAX + 1] = {};
    gethostname(host, sizeof host - 1);
    const std::string hostName = host;
    return program + " (" + (entry != nullptr ? entry->pw_name : std::to_string(geteuid())) + "@" +
           hostName.substr(0, hostName.find('.')) + ")";
}

std::string TestServer::UniqueName(const std::string& prefix) {
    static std::atomic<int> counter{0};
    // The process id keeps apart test processes running side by side, the counter the names within
    // one.
    return prefix + "_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
}

}  // namespace kes::testing
