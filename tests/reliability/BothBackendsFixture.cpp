/*
 * Gives each test a newly initialised store, on the test server or in a local file as OnServer
 * says, and works on it through the command-line program. Without a server the test is skipped
 * before any store is made.
 */
#include "BothBackendsFixture.h"

#include "kes/testing/TestServer.h"
#include "kesdpm/CKesDPMManager.h"

namespace reliability {
using kes::testing::TestServer;

void BothBackendsTest::SetUp() {
    ReliabilityTest::SetUp();
    CKesDPMManager::GetKesDPMManager()->Close();
    if (OnServer()) {
        if (!TestServer::Available()) GTEST_SKIP() << "no test server (run through ctest)";
        m_store = TestServer::StoreUri(TestServer::UniqueName(m_schemaPrefix));
    } else {
        m_store = Temp("store.db").string();
    }
    const RunResult made = Kesmaterial(m_store, {"init"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
}

void BothBackendsTest::TearDown() {
    CKesDPMManager::GetKesDPMManager()->Close();
    ReliabilityTest::TearDown();
}

// Returns the program's trimmed output. EXPECT is used since ASSERT cannot stand in a function
// that returns a value.
std::string BothBackendsTest::New(const std::string& type, const std::vector<std::string>& values) {
    std::vector<std::string> args = {"new", type};
    args.insert(args.end(), values.begin(), values.end());
    const RunResult made = Kesmaterial(m_store, args);
    EXPECT_EQ(made.exitCode, 0) << made.err;
    return Trimmed(made.out);
}

}  // namespace reliability
