// A save to the server that the server refuses, or that loses the server on the way, says
// why in its status: a role without the right, a session the server ended, a server that
// restarted. After a lost connection the next save connects again and lands, with nothing
// of the failed one in the store. The server is the test's own: its sessions are ended and
// it is restarted.

#include <functional>
#include <memory>

#include "ReliabilityFixture.h"
#include "kes/testing/OwnServer.h"
#include "kesdpm/CKesDPMDPD.h"
#include "kesdpm/CKesDPMLibraryManager.h"
#include "kesdpm/CKesDPMManager.h"
#include "kes/testing/TestServer.h"

namespace reliability {
namespace {

using kes::testing::OwnServer;
using kes::testing::TestServer;

constexpr int kNameColumn = 11;  // the name of the standard catalogue's first type
const char* const kPassword = "Lost-Pw-4410";

CKesDPMManager& Store() { return *CKesDPMManager::GetKesDPMManager(); }

CKesDPM_DPD_Serial* FirstUserRecord() {
    CKesDPMLibraryManager* lib = nullptr;
    if (Store().GetLibrary(u"User", lib) != KES::eOk) return nullptr;
    CStringArray names;
    lib->GetAllDPDName(names);
    CKesDPMDPD* dpd = nullptr;
    if (names.GetSize() == 0 || lib->GetDPD(names.GetAt(0), dpd) != KES::eOk) return nullptr;
    CStoreList<CKesDPM_DPD_Serial*> serials;
    dpd->GetAllSerial(serials, 0);
    return serials.GetAt(0);
}

class ServerLostTest : public ReliabilityTest {
protected:
    static void SetUpTestSuite() { s_server = std::make_unique<OwnServer>(); }
    static void TearDownTestSuite() { s_server.reset(); }
    void SetUp() override {
        ReliabilityTest::SetUp();
        if (!s_server->Started()) GTEST_SKIP() << s_server->Error();
    }
    void TearDown() override {
        Store().Close();
        ReliabilityTest::TearDown();
    }

    // A store in a schema of its own, loaded with a few user materials by kesmaterial.
    std::string MakeStore(const std::string& schema) {
        const std::string uri = s_server->StoreUri(schema);
        const RunResult loaded = Kesmaterial(uri, {"load", "-"}, CatalogueWithUserMaterials(3));
        EXPECT_EQ(loaded.exitCode, 0) << loaded.err;
        return uri;
    }
    std::string StoredName(const std::string& uri) {
        const std::string dump = Dump(uri);
        return dump.find("本程序的修改") != std::string::npos ? "changed" : "as loaded";
    }

    static std::unique_ptr<OwnServer> s_server;
};

std::unique_ptr<OwnServer> ServerLostTest::s_server;

TEST_F(ServerLostTest, EachCauseHasItsStatusAndALostConnectionSavesAtTheNextTry) {
    const struct {
        const char* name;
        KES::ErrorStatus status;
        const char* message;  // part of GetLastError
        bool bNextSaves;
        // Brings the cause about, for the store of that schema; the address to open it at.
        std::function<std::string(const std::string& schema, const std::string& owner)> cause;
        std::function<void()> after;
    } cases[] = {
        {"a role that may only read", KES::eNoRight, "no right to make this change", false,
         [](const std::string& schema, const std::string&) {
             const std::string role = TestServer::UniqueName("lost_reader");
             s_server->Exec("CREATE ROLE " + role + " LOGIN PASSWORD '" + kPassword +
                            "'; GRANT USAGE ON SCHEMA " + schema + " TO " + role +
                            "; GRANT SELECT ON ALL TABLES IN SCHEMA " + schema + " TO " + role);
             return s_server->StoreUri(schema, role, kPassword);
         },
         [] {}},
        {"the session ended by the server", KES::eUnreachable, "lost the connection", true,
         [](const std::string&, const std::string& owner) { return owner; },
         [] { EXPECT_EQ(s_server->EndSessions(), 1); }},
        {"the server restarted", KES::eUnreachable, "lost the connection", true,
         [](const std::string&, const std::string& owner) { return owner; },
         [] { EXPECT_TRUE(s_server->Restart()); }},
    };
    // The server down: every save fails until it is back, and the first after that lands.
    const auto down = [this] {
        SCOPED_TRACE("the server down");
        const std::string owner = MakeStore(TestServer::UniqueName("lost"));
        ASSERT_EQ(Store().Open(owner), KES::eOk) << Store().GetLastError();
        FirstUserRecord()->SetValue(u"本程序的修改", kNameColumn);
        ASSERT_TRUE(s_server->Halt());
        EXPECT_EQ(Store().SaveWork(), KES::eUnreachable) << Store().GetLastError();
        EXPECT_EQ(Store().SaveWork(), KES::eUnreachable) << Store().GetLastError();
        EXPECT_NE(Store().GetLastError().find("cannot connect to the server"), std::string::npos)
            << Store().GetLastError();
        ASSERT_TRUE(s_server->Restart());
        EXPECT_EQ(Store().SaveWork(), KES::eOk) << Store().GetLastError();
        EXPECT_EQ(StoredName(owner), "changed");
        Store().Close();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string schema = TestServer::UniqueName("lost");
        const std::string owner = MakeStore(schema);
        const std::string uri = c.cause(schema, owner);
        ASSERT_EQ(Store().Open(uri), KES::eOk) << Store().GetLastError();
        ASSERT_NE(FirstUserRecord(), nullptr);
        FirstUserRecord()->SetValue(u"本程序的修改", kNameColumn);
        c.after();

        EXPECT_EQ(Store().SaveWork(), c.status) << Store().GetLastError();
        EXPECT_NE(Store().GetLastError().find(c.message), std::string::npos)
            << Store().GetLastError();
        EXPECT_EQ(StoredName(owner), "as loaded");
        if (c.bNextSaves) {
            EXPECT_EQ(Store().SaveWork(), KES::eOk) << Store().GetLastError();
            EXPECT_EQ(StoredName(owner), "changed");
        }
        Store().Close();
    }
    down();
}

}  // namespace
}  // namespace reliability
