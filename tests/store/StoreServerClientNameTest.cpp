// A host's connections to the store's server say who they are: the host's program until it
// names itself, then the name it gave; the login and the host after it.

#include <unistd.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "StoreFixture.h"
#include "kes/testing/TestServer.h"
#include "kesdpm/ServerClientName.h"

namespace storetest {
namespace {

using kes::testing::TestServer;

class StoreServerClientNameTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        if (!TestServer::Available()) GTEST_SKIP() << "no test server (run through ctest)";
        m_schema = TestServer::UniqueName("client");
        m_uri = TestServer::StoreUri(m_schema);
        MakeSmallStore(m_uri);
    }
    void TearDown() override {
        kesdpm::SetServerClientName("");
        StoreTest::TearDown();
    }

    // The server's sessions whose application_name is `name`.
    static int Sessions(const std::string& name) {
        return std::stoi(TestServer::Value(
            "SELECT count(*) FROM pg_stat_activity WHERE application_name = '" + name + "'"));
    }
    // The server's client sessions: backend pid -> application_name.
    static std::map<std::string, std::string> ClientSessions() {
        std::istringstream rows(TestServer::Value(
            "SELECT coalesce(string_agg(pid || ' ' || application_name, E'\\n'), '') "
            "FROM pg_stat_activity WHERE backend_type = 'client backend'"));
        std::map<std::string, std::string> sessions;
        for (std::string row; std::getline(rows, row);) {
            const std::size_t blank = row.find(' ');
            sessions[row.substr(0, blank)] =
                blank == std::string::npos ? "" : row.substr(blank + 1);
        }
        return sessions;
    }

    std::string m_schema;
    std::string m_uri;
};

TEST_F(StoreServerClientNameTest, AHostIsNamedByItsProgramUntilItNamesItself) {
    // Other tests of this program run beside this one on the same server: the store's
    // session is among those that came with the open, and carries the program's name.
    const std::string byProgram = TestServer::ClientName(program_invocation_short_name);
    const auto before = ClientSessions();
    ASSERT_EQ(Store().Open(m_uri), KES::eOk) << Store().GetLastError();
    std::vector<std::string> cameNames;
    for (const auto& [pid, name] : ClientSessions()) {
        if (before.count(pid) == 0) cameNames.push_back(name);
    }
    EXPECT_NE(std::find(cameNames.begin(), cameNames.end(), byProgram), cameNames.end())
        << "no session named '" << byProgram << "' came with the open";
    Store().Close();

    const std::string host = "office host " + std::to_string(::getpid());
    kesdpm::SetServerClientName(host);
    ASSERT_EQ(Store().Open(m_uri), KES::eOk) << Store().GetLastError();
    EXPECT_EQ(Sessions(TestServer::ClientName(host)), 1);
    Store().Close();
}

}  // namespace
}  // namespace storetest
