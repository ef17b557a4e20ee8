// A read of the store on the server that fails part of the way, with answers still to come
// (rows of the records, the tables after them, the end of the read-only transaction), fails
// with what went wrong, and leaves the connection as it found it: once the store is mended,
// the same open store reads again and saves.

#include <string>

#include "StoreFixture.h"
#include "kes/testing/TestServer.h"

namespace storetest {
namespace {

using kes::testing::TestServer;

struct BrokenRead {
    const char* name;
    const char* breaks;  // {S}: the store's schema
    const char* mends;
    KES::ErrorStatus status;
    const char* says;
};

void PrintTo(const BrokenRead& broken, std::ostream* os) { *os << broken.name; }

const BrokenRead kBrokenReads[] = {
    // Refused by the reader in the first row of the records.
    {"ARecordColumnOfAnotherWidth", "ALTER TABLE {S}.serials ALTER COLUMN shape TYPE bigint",
     "ALTER TABLE {S}.serials ALTER COLUMN shape TYPE integer", KES::eBadFile,
     "the store's tables are not ours (an integer column)"},
    // Refused by the server after every record came.
    {"ATableAfterTheRecordsMissing", "ALTER TABLE {S}.templates RENAME TO kept_templates",
     "ALTER TABLE {S}.kept_templates RENAME TO templates", KES::eIoError,
     "templates\" does not exist"},
    // Refused by the checks of the whole content, once everything was read.
    {"AContentTheChecksRefuse", "INSERT INTO {S}.units VALUES (1000, 'kg/m3', 'kg')",
     "DELETE FROM {S}.units WHERE seq = 1000", KES::eBadFile,
     "the store is damaged: units[1].unit: duplicate unit"},
};

class StoreServerReadTest : public StoreTest, public ::testing::WithParamInterface<BrokenRead> {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        if (!TestServer::Available()) GTEST_SKIP() << "no test server (run through ctest)";
        m_schema = TestServer::UniqueName("read");
        m_uri = TestServer::StoreUri(m_schema);
        MakeSmallStore(m_uri);
    }
    void TearDown() override {
        StoreTest::TearDown();
        if (!m_schema.empty()) TestServer::Exec("DROP SCHEMA IF EXISTS " + m_schema + " CASCADE");
    }

    std::string InSchema(std::string sql) const {
        for (auto at = sql.find("{S}"); at != std::string::npos; at = sql.find("{S}"))
            sql.replace(at, 3, m_schema);
        return sql;
    }

    std::string m_schema;
    std::string m_uri;
};

TEST_P(StoreServerReadTest, AReadThatFailsOnTheWayLeavesTheConnectionForTheNext) {
    const BrokenRead& broken = GetParam();
    ASSERT_EQ(Store().Open(m_uri), KES::eOk) << Store().GetLastError();
    TestServer::Exec(InSchema(broken.breaks));

    EXPECT_EQ(Store().Reload(), broken.status) << Store().GetLastError();
    EXPECT_NE(Store().GetLastError().find(broken.says), std::string::npos)
        << Store().GetLastError();
    // The same again: nothing of the first read is left in between.
    EXPECT_EQ(Store().Reload(), broken.status) << Store().GetLastError();

    TestServer::Exec(InSchema(broken.mends));
    ASSERT_EQ(Store().Reload(), KES::eOk) << Store().GetLastError();
    const std::vector<CKesDPM_DPD_Serial*> serials = Serials(FindDpd(u"System", u"风管管材"));
    ASSERT_EQ(serials.size(), 3u);
    EXPECT_EQ(serials[2]->GetValue(2), CString(u"不锈钢板"));
    serials[0]->SetValue(CString(u"读后再存"), 2);
    ASSERT_EQ(Store().SaveWork(), KES::eOk) << Store().GetLastError();
    Store().Close();
    ASSERT_EQ(Store().Open(m_uri), KES::eOk) << Store().GetLastError();
    EXPECT_EQ(Serials(FindDpd(u"System", u"风管管材"))[0]->GetValue(2), CString(u"读后再存"));
}

INSTANTIATE_TEST_SUITE_P(Reads, StoreServerReadTest, ::testing::ValuesIn(kBrokenReads),
                         [](const ::testing::TestParamInfo<BrokenRead>& test) {
                             return std::string(test.param.name);
                         });

}  // namespace
}  // namespace storetest
