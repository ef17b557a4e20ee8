// A host's connections to the store's server say who they are: the host's program until it
// names itself, then the name it gave; the login and the host after it.

#include <unistd.h>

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

    std::string m_schema;
    std::string m_uri;
};

TEST_F(StoreServerClientNameTest, AHostIsNamedByItsProgramUntilItNamesItself) {
    const std::string byProgram = TestServer::ClientName(program_invocation_short_name);
    const int before = Sessions(byProgram);
    ASSERT_EQ(Store().Open(m_uri), KES::eOk) << Store().GetLastError();
    EXPECT_EQ(Sessions(byProgram), before + 1);
    Store().Close();

    const std::string host = "office host " + std::to_string(::getpid());
    kesdpm::SetServerClientName(host);
    ASSERT_EQ(Store().Open(m_uri), KES::eOk) << Store().GetLastError();
    EXPECT_EQ(Sessions(TestServer::ClientName(host)), 1);
    Store().Close();
}

}  // namespace
}  // namespace storetest
