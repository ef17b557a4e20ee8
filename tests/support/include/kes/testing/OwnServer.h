#pragma once
// A PostgreSQL server of one test's own, started by scripts/pg-server in a folder of the
// test's, for what must not happen to the run's shared server: a restart, every connection
// ended. Stopped and removed with the object.
//
//   kes::testing::OwnServer server;
//   if (!server.Started()) GTEST_SKIP() << server.Error();
//   store.Open(server.StoreUri("lib"));  ...  server.Restart();

#include <filesystem>
#include <string>

#include "kes/testing/TempFolder.h"

namespace kes::testing {

class OwnServer {
public:
    OwnServer();
    ~OwnServer();
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;

    bool Started() const { return !m_strSocket.empty(); }
    // Why it did not start.
    const std::string& Error() const { return m_strError; }
    // An address of its database "postgres" whose store lives in `schema`, as `user` (empty:
    // the superuser) with `password`.
    std::string StoreUri(const std::string& schema, const std::string& user = "",
                         const std::string& password = "") const;
    // Stopped at once (every session ended without a word) and started again; false when it
    // did not come back.
    bool Restart();
    // Stopped at once and left stopped (Restart starts it again); nobody can reach it.
    bool Halt();
    // Runs SQL as the superuser; an error fails the calling test (and is returned).
    std::string Exec(const std::string& sql) const;
    // Ends every session of the server but the one that asks; how many it ended.
    int EndSessions() const;

private:
    bool Script(const std::string& action);

    TempFolder m_state;
    std::string m_strSocket;
    std::string m_strError;
};

}  // namespace kes::testing
