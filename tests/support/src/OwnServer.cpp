#include "kes/testing/OwnServer.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "kes/testing/TestServer.h"

namespace kes::testing {
namespace {

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

std::string Run(const std::string& uri, const std::string& sql, std::string* value = nullptr) {
    PGconn* conn = PQconnectdb(uri.c_str());
    std::string error;
    if (PQstatus(conn) != CONNECTION_OK) {
        error = PQerrorMessage(conn);
    } else {
        const Result result(PQexec(conn, sql.c_str()), &PQclear);
        const ExecStatusType status = PQresultStatus(result.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            error = PQerrorMessage(conn);
        } else if (value != nullptr && PQntuples(result.get()) > 0) {
            *value = PQgetvalue(result.get(), 0, 0);
        }
    }
    PQfinish(conn);
    return error;
}

}  // namespace

OwnServer::OwnServer() {
    m_state = TempFolder("kes-own-pg");
    if (!m_state.IsMade()) {
        m_strError = "cannot make a folder for the server";
        return;
    }
    if (!Script("start")) {
        m_strError = "scripts/pg-server could not start a server (PostgreSQL not installed?)";
        return;
    }
    std::ifstream socket(m_state.Path() / "socket");
    std::getline(socket, m_strSocket);
    if (m_strSocket.empty()) m_strError = "the server named no socket";
}

OwnServer::~OwnServer() {
    if (m_state.IsMade()) Script("stop");  // the folder goes after
}

bool OwnServer::Script(const std::string& action) {
    // pg-server waits for the server with limits of its own (pg_ctl -t).
    const std::string command = std::string(KES_PG_SERVER_SCRIPT) + " " + action + " '" +
                                m_state.Path().string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string OwnServer::StoreUri(const std::string& schema, const std::string& user,
                                const std::string& password) const {
    return TestServer::StoreUriAt(m_strSocket, schema, user, password);
}

bool OwnServer::Restart() { return Started() && Script("restart"); }

bool OwnServer::Halt() { return Started() && Script("halt"); }

std::string OwnServer::Exec(const std::string& sql) const {
    const std::string error = Run(StoreUri(""), sql);
    EXPECT_EQ(error, "") << sql;
    return error;
}

int OwnServer::EndSessions() const {
    std::string ended;
    const std::string error =
        Run(StoreUri(""),
            "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
            "WHERE pid <> pg_backend_pid() AND backend_type = 'client backend'",
            &ended);
    EXPECT_EQ(error, "");
    return std::atoi(ended.c_str());
}

}  // namespace kes::testing
