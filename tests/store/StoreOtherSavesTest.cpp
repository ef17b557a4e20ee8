// Another program's save into the file this store has open: noticed by the store, taken in
// when nothing is pending, and merged with a save of other records. The other program here
// is a second SQLite connection writing rows as a save of ours would, its save counter
// moved on.

#include <sqlite3.h>

#include <functional>

#include "StoreFixture.h"
#include "kes/testing/OtherSaves.h"

namespace storetest {
namespace {

using kes::testing::OtherSavesAtEveryLook;

// The first column of every row of a query on the file, each row ending in a line feed.
std::string Query(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string rows;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                const unsigned char* text = sqlite3_column_text(statement, 0);
                rows += (text != nullptr ? reinterpret_cast<const char*>(text) : "");
                rows += '\n';
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

// A column of a record as the file holds it now ("" when the record is not there).
std::string ColumnInFile(const std::filesystem::path& file, int id, const std::string& column) {
    return Query(file, "SELECT " + column + " FROM serials WHERE id = " + std::to_string(id));
}

// SQL of another program's save: its statements, and the save counter moved on.
std::string Saved(const std::string& statements) {
    return statements + "; UPDATE meta SET value = value + 1 WHERE key = 'generation';";
}

class StoreOtherSavesTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        m_path = MakeSmallStoreFile();
        ASSERT_EQ(Store().Open(m_path), KES::eOk) << Store().GetLastError();
    }
    void TearDown() override {
        Store().Close();
        StoreTest::TearDown();
    }
    static CKesDPMDPD* Ducts() { return FindDpd(u"System", u"风管管材"); }
    static CKesDPM_DPD_Serial* Record(int id) {
        for (CKesDPM_DPD_Serial* serial : Serials(Ducts())) {
            if (serial->GetObjectId() == id) return serial;
        }
        return nullptr;
    }

    std::filesystem::path m_path;
};

TEST_F(StoreOtherSavesTest, AnotherSaveIsTakenInWhenNothingIsPendingAndOurOwnIsNot) {
    const OtherSavesAtEveryLook everyLook;
    const std::uint64_t taken = Store().GetOtherSavesTaken();
    Record(1001)->SetValue(u"本程序的", 2);
    ASSERT_EQ(Store().SaveWork(), KES::eOk) << Store().GetLastError();
    EXPECT_FALSE(Store().CheckOtherSaves()) << "this program's own save";
    EXPECT_EQ(Store().GetOtherSavesTaken(), taken);

    const CKesDPMStateStamp before = Store().GetStateStamp();
    ASSERT_EQ(RunSql(m_path, Saved("UPDATE serials SET shape = 9 WHERE id = 1002")), "");
    EXPECT_TRUE(Store().CheckOtherSaves());
    EXPECT_EQ(Store().GetOtherSavesTaken(), taken + 1);
    EXPECT_FALSE(before.IsCurrent());
    EXPECT_EQ(Record(1002)->GetShapeId(), 9);
    EXPECT_EQ(Record(1001)->GetValue(2), CString(u"本程序的"));
    EXPECT_FALSE(Store().CheckOtherSaves()) << "taken in once";
}

TEST_F(StoreOtherSavesTest, PendingWorkKeepsTheStoresViewUntilItIsSaved) {
    const OtherSavesAtEveryLook everyLook;
    const std::uint64_t taken = Store().GetOtherSavesTaken();
    Record(1001)->SetValue(u"本程序的", 2);
    ASSERT_EQ(RunSql(m_path, Saved("UPDATE serials SET shape = 9 WHERE id = 1002")), "");
    const CKesDPMStateStamp before = Store().GetStateStamp();
    EXPECT_FALSE(Store().CheckOtherSaves());
    EXPECT_TRUE(Store().HasOtherSavesPending());
    EXPECT_TRUE(before.IsCurrent()) << "no reload under pending work";
    EXPECT_EQ(Record(1002)->GetShapeId(), 0);

    ASSERT_EQ(Store().SaveWork(), KES::eOk) << Store().GetLastError();
    EXPECT_EQ(ColumnInFile(m_path, 1001, "shape"), "1\n");
    EXPECT_EQ(ColumnInFile(m_path, 1002, "shape"), "9\n");
    // The store lacks the other program's work still: nothing pending now, it takes it in.
    EXPECT_TRUE(Store().CheckOtherSaves());
    EXPECT_EQ(Store().GetOtherSavesTaken(), taken + 1);
    EXPECT_FALSE(Store().HasOtherSavesPending());
    EXPECT_EQ(Record(1002)->GetShapeId(), 9);
    EXPECT_EQ(Record(1001)->GetValue(2), CString(u"本程序的"));
}

// What this program changes, what the other saved meanwhile, and whether this one's save
// lands on top (then the file holds both) or is refused, the file as the other left it.
TEST_F(StoreOtherSavesTest, ASaveLandsOnTopOfOtherRecordsAndIsRefusedOverTheSameOne) {
    struct Case {
        const char* name;
        std::string theirs;          // SQL, before the save counter moves
        std::function<void()> mine;  // a change through the store
        KES::ErrorStatus expected;   // the save's status
        std::function<void(const std::filesystem::path&)> check;  // the file afterwards, when saved
    };
    const auto setName = [] { Record(1001)->SetValue(u"本程序的", 2); };
    const auto removeFirst = [] {
        std::vector<CKesDPM_DPD_Serial*> rest = Serials(Ducts());
        rest.erase(rest.begin());
        ASSERT_EQ(Ducts()->RemoveAllSerial(), KES::eOk);
        for (CKesDPM_DPD_Serial* serial : rest) ASSERT_EQ(Ducts()->AddSerial(serial), KES::eOk);
    };
    const std::vector<Case> cases = {
        {"they changed another record", "UPDATE serials SET shape = 9 WHERE id = 1002", setName,
         KES::eOk,
         [](const std::filesystem::path& file) {
             EXPECT_EQ(ColumnInFile(file, 1002, "shape"), "9\n");
             EXPECT_NE(ColumnInFile(file, 1001, "hex(vals)"), "");
         }},
        {"they only saved, changing nothing", "SELECT 1", setName, KES::eOk, nullptr},
        {"they changed the same record", "UPDATE serials SET shape = 9 WHERE id = 1001", setName,
         KES::eConflict, nullptr},
        {"they deleted the record I changed", "DELETE FROM serials WHERE id = 1001", setName,
         KES::eConflict, nullptr},
        {"they changed the record I deleted", "UPDATE serials SET image = 9 WHERE id = 1001",
         removeFirst, KES::eConflict, nullptr},
        {"they deleted another record, I deleted mine", "DELETE FROM serials WHERE id = 1002",
         removeFirst, KES::eOk,
         [](const std::filesystem::path& file) {
             EXPECT_EQ(ColumnInFile(file, 1001, "id"), "");
             EXPECT_EQ(ColumnInFile(file, 1002, "id"), "");
             EXPECT_EQ(ColumnInFile(file, 1003, "id"), "1003\n");
         }},
        {"both added a record of the same id",
         "INSERT INTO serials(id, dpd, pos, guid, product, shape, image, vals) SELECT 1004, dpd, "
         "100, 'theirs', product, shape, image, vals FROM serials WHERE id = 1002",
         [] {
             auto* added = new CKesDPM_DPD_Serial();  // the store owns it
             added->SetValue(u"我的新板", 2);
             ASSERT_EQ(added->GetObjectId(), 1004);
             ASSERT_EQ(Ducts()->AddSerial(added), KES::eOk);
         },
         KES::eOk,
         [](const std::filesystem::path& file) {
             EXPECT_EQ(ColumnInFile(file, 1004, "guid"), "theirs\n") << "theirs keeps its id";
             EXPECT_EQ(Query(file, "SELECT count(*) FROM serials"), "5\n");
             const CKesDPM_DPD_Serial* mine = Serials(Ducts()).back();
             EXPECT_NE(mine->GetObjectId(), 1004) << "mine took another";
             EXPECT_EQ(ColumnInFile(file, mine->GetObjectId(), "id"),
                       std::to_string(mine->GetObjectId()) + "\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store().Close();
        m_path = MakeSmallStoreFile(std::string("store-") + std::to_string(&c - &cases[0]) + ".db");
        ASSERT_EQ(Store().Open(m_path), KES::eOk) << Store().GetLastError();
        c.mine();
        ASSERT_EQ(RunSql(m_path, Saved(c.theirs)), "");
        const std::string theirs = ReadBytes(m_path);
        EXPECT_EQ(Store().SaveWork(), c.expected) << Store().GetLastError();
        if (c.expected != KES::eOk) {
            EXPECT_NE(Store().GetLastError().find("by another program"), std::string::npos)
                << Store().GetLastError();
            EXPECT_EQ(ReadBytes(m_path), theirs);
            continue;
        }
        EXPECT_EQ(Query(m_path, "PRAGMA integrity_check"), "ok\n");
        if (c.check) c.check(m_path);
    }
}

}  // namespace
}  // namespace storetest
