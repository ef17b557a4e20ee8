// New records on the server take their ids from the store's sequence, which every program
// shares, whatever content the store moved to and whether the tests' probe sits in between:
// a program never gives a new record an id that another program has taken.

#include <functional>

#include "StoreFixture.h"
#include "kes/testing/TestServer.h"

namespace storetest {
namespace {

using kes::testing::StoreProbe;
using kes::testing::TestServer;

struct IdCase {
    const char* name;
    bool probe;
    // How the open store comes to the content the new record joins.
    std::function<KES::ErrorStatus(CKesDPMManager&)> toContent;
};

void PrintTo(const IdCase& idCase, std::ostream* os) { *os << idCase.name; }

const IdCase kIdCases[] = {
    {"Opened", false, [](CKesDPMManager&) { return KES::eOk; }},
    {"OpenedWithProbe", true, [](CKesDPMManager&) { return KES::eOk; }},
    {"Reloaded", false, [](CKesDPMManager& store) { return store.Reload(); }},
    {"ReloadedWithProbe", true, [](CKesDPMManager& store) { return store.Reload(); }},
    {"Loaded", false,
     [](CKesDPMManager& store) { return store.LoadDocument(SmallDocumentWithUniqueGuids()); }},
    {"LoadedWithProbe", true,
     [](CKesDPMManager& store) { return store.LoadDocument(SmallDocumentWithUniqueGuids()); }},
    {"LoadDiscarded", false,
     [](CKesDPMManager& store) {
         const KES::ErrorStatus loaded = store.LoadDocument(SmallDocumentWithUniqueGuids());
         return loaded != KES::eOk ? loaded : store.DiscardWork();
     }},
    {"LoadDiscardedWithProbe", true,
     [](CKesDPMManager& store) {
         const KES::ErrorStatus loaded = store.LoadDocument(SmallDocumentWithUniqueGuids());
         return loaded != KES::eOk ? loaded : store.DiscardWork();
     }},
};

class StoreServerIdsTest : public StoreTest, public ::testing::WithParamInterface<IdCase> {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        if (!TestServer::Available()) GTEST_SKIP() << "no test server (run through ctest)";
        m_schema = TestServer::UniqueName("ids");
        m_uri = TestServer::StoreUri(m_schema);
        MakeSmallStore(m_uri);
    }
    void TearDown() override {
        StoreTest::TearDown();
        if (!m_schema.empty()) TestServer::Exec("DROP SCHEMA IF EXISTS " + m_schema + " CASCADE");
    }

    std::string m_schema;
    std::string m_uri;
};

TEST_P(StoreServerIdsTest, ANewRecordsIdIsNoneAnotherProgramTook) {
    ASSERT_EQ(Store().Open(m_uri), KES::eOk) << Store().GetLastError();
    if (GetParam().probe) {
        ASSERT_TRUE(StoreProbe::Attach());
    }
    // Another program takes the next range of ids, as its first new record would.
    const long long taken =
        std::stoll(TestServer::Value("SELECT nextval('" + m_schema + ".object_ids')"));
    const long long step =
        std::stoll(TestServer::Value("SELECT increment_by FROM pg_sequences WHERE schemaname = '" +
                                     m_schema + "' AND sequencename = 'object_ids'"));
    ASSERT_EQ(GetParam().toContent(Store()), KES::eOk) << Store().GetLastError();

    CKesDPMDPD* dpd = FindDpd(u"System", u"风管管材");
    ASSERT_NE(dpd, nullptr);
    auto* record = new CKesDPM_DPD_Serial();
    const int id = record->GetObjectId();
    EXPECT_TRUE(id <= taken - step || id > taken)
        << "id " << id << " lies in the range another program took, up to " << taken;
    record->SetValue(u"新风管", 2);
    ASSERT_EQ(dpd->AddSerial(record), KES::eOk);
    ASSERT_EQ(Store().SaveWork(), KES::eOk) << Store().GetLastError();
    EXPECT_EQ(TestServer::Value("SELECT count(*) FROM " + m_schema +
                                ".serials WHERE id = " + std::to_string(id)),
              "1");
}

INSTANTIATE_TEST_SUITE_P(Contents, StoreServerIdsTest, ::testing::ValuesIn(kIdCases),
                         [](const ::testing::TestParamInfo<IdCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace storetest
