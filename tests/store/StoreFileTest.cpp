// Store files: what opens, what is refused, and that a refused file is never written.

#include <ostream>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "StoreFixture.h"

namespace storetest {
namespace {

// These tests create, open, save and damage store files, and check both what the store then holds
// and what is left on disk. A good file made from the small document is the usual start; SQL run
// directly on it, or bytes written over it, give the odd cases. Where an open must fail, the
// file's bytes are compared before and after, and a store opened beforehand must still be there
// with its content. Changes count as saved only once the file has been read again, so the tests
// open or reload it after SaveWork.
class StoreFileTest : public StoreTest {};

TEST_F(StoreFileTest, ASavedStoreOpensWithExactlyWhatWasSaved) {
    Store().OpenInMemory();
    ASSERT_EQ(Store().LoadDocument(kSmallDocument), KES::eOk);
    // The expected text is taken from a store that never saw a file, so a fault in saving or
    // reading cannot hide in both sides of the comparison.
    const std::string expected = Store().DumpDocument();
    const auto path = MakeSmallStoreFile();
    ASSERT_EQ(Store().Open(path), KES::eOk) << Store().GetLastError();
    EXPECT_EQ(Store().GetPath(), path.string());
    EXPECT_EQ(Store().DumpDocument(), expected);
    // Ids continue after the largest one read.
    EXPECT_EQ((new CKesDPM_DPD_Serial())->GetObjectId(), 1004);
}

TEST_F(StoreFileTest, CreateRefusesAnExistingPath) {
    const auto path = TempPath("exists.db");
    WriteBytes(path, "keep me");
    EXPECT_EQ(Store().Create(path), KES::eExists);
    EXPECT_NE(Store().GetLastError().find(path.string()), std::string::npos);
    EXPECT_EQ(ReadBytes(path), "keep me");
    // This fixture opens no store of its own, so after the refusal there must be none.
    EXPECT_FALSE(Store().IsOpen());
}

TEST_F(StoreFileTest, OpeningAMissingFileFailsWithoutCreatingIt) {
    // Missing, in a missing folder, and under a file taken for a folder: no store there.
    WriteBytes(TempPath("plain"), "x");
    for (const auto& path :
         {TempPath("missing.db"), TempPath("gone") / "missing.db", TempPath("plain") / "x.db"}) {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(Store().Open(path), KES::eNotFound);
        EXPECT_NE(Store().GetLastError().find(path.string()), std::string::npos);
        // An SQLite open that is allowed to create would leave a new empty database here.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // The error is that of the last path in the loop, the one under a plain file, so that path has
    // to stay last.
    EXPECT_NE(Store().GetLastError().find("Not a directory"), std::string::npos);
    // A file that is there but cannot be read is a failure, not a missing store.
    if (::geteuid() != 0) {
        // Root is not held back by permission bits and could open this file, which is why this
        // part runs only for other users.
        const auto locked = MakeSmallStoreFile("locked.db");
        std::filesystem::permissions(locked, std::filesystem::perms::none);
        EXPECT_EQ(Store().Open(locked), KES::eIoError);
        std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
    }
}

TEST_F(StoreFileTest, CreateWithoutAPathIsRefusedAndMakesNothing) {
    const auto before = std::filesystem::current_path();
    // A file made without a proper path would most likely land in the working directory, so that
    // is moved to the test's own empty folder, where any new file shows.
    std::filesystem::current_path(TempPath(""));
    EXPECT_EQ(Store().Create(""), KES::eInvalid);
    EXPECT_FALSE(Store().IsOpen());
    EXPECT_TRUE(std::filesystem::is_empty(TempPath(""))) << "no file left in the folder";
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    std::filesystem::current_path(before);
}

// A record that cannot be read is left out and named to the host; removing it is pending
// work like any change: DiscardWork keeps the record, SaveWork deletes its row.
TEST_F(StoreFileTest, ARecordThatCannotBeReadIsLeftOutAndTheHostMayRemoveIt) {
    const auto path = MakeSmallStoreFile();
    ASSERT_EQ(RunSql(path, "UPDATE serials SET vals = x'0100' WHERE id = 1003"), "");
    ASSERT_EQ(Store().Open(path), KES::eOk) << Store().GetLastError();
    // A damaged record does not make the open fail and leaves no error text; the host learns of it
    // from GetDamagedRecords alone.
    EXPECT_EQ(Store().GetLastError(), "");
    EXPECT_EQ(Serials(FindDpd(u"System", u"风管管材")).size(), 2u);
    std::vector<CKesDPMDamagedRecord> damaged = Store().GetDamagedRecords();
    ASSERT_EQ(damaged.size(), 1u);
    EXPECT_EQ(damaged[0].id, 1003);
    EXPECT_EQ(damaged[0].definition, CString(u"风管管材"));
    EXPECT_EQ(damaged[0].Describe(),
              "record 1003 (GUID 'a1') of '风管管材' is left out: its values are unreadable");
    // Its id, the largest, stays taken.
    EXPECT_EQ((new CKesDPM_DPD_Serial())->GetObjectId(), 1004);

    // Record 1001 exists but is in order, and this call removes damaged records only.
    EXPECT_EQ(Store().RemoveDamagedRecord(1001), KES::eNotFound);
    const CKesDPMStateStamp before = Store().GetStateStamp();
    ASSERT_EQ(Store().RemoveDamagedRecord(1003), KES::eOk);
    // Removing a damaged record counts as a change to the store, so a stamp taken before it is out
    // of date.
    EXPECT_FALSE(before.IsCurrent());
    EXPECT_TRUE(Store().GetDamagedRecords().empty());
    ASSERT_EQ(Store().DiscardWork(), KES::eOk);
    EXPECT_EQ(Store().GetDamagedRecords().size(), 1u);
    ASSERT_EQ(Store().RemoveDamagedRecord(1003), KES::eOk);
    ASSERT_EQ(Store().SaveWork(), KES::eOk) << Store().GetLastError();
    EXPECT_TRUE(Store().GetDamagedRecords().empty());
    // Reading the file again shows that the row itself is gone, and not just its entry in the
    // list.
    ASSERT_EQ(Store().Reload(), KES::eOk);
    EXPECT_TRUE(Store().GetDamagedRecords().empty());
    EXPECT_EQ(Serials(FindDpd(u"System", u"风管管材")).size(), 2u);
    Store().Close();
    // With no store open the answer is eNoStore, not the eNotFound given for an unknown id.
    EXPECT_EQ(Store().RemoveDamagedRecord(1003), KES::eNoStore);
}

// A file's rows lie in id order, which a move or a new id leaves apart from the places and
// from one definition's rows: each list still comes in place order, whatever lies between.
TEST_F(StoreFileTest, EachListComesInPlaceOrderWhateverTheOrderOfTheRows) {
    std::string document = kSmallDocument;
    // This has to match the small document's layout to the blank. The check below stops the test
    // if that layout changes, as a replacement at a position not found would throw.
    const std::string system = R"("dpds": [
        {)";
    ASSERT_NE(document.find(system), std::string::npos);
    // The new definition goes in front of the existing one, although its ids, 1004 and 1005, are
    // higher.
    document.replace(document.find(system), system.size(), R"("dpds": [
        { "name": "保温材料", "properties": [ { "id": 4, "alias": "名称", "param": "Name",
          "unit": "", "default": "" } ], "products": [ { "id": 5 } ], "serials": [
          { "id": 1004, "guid": "b1", "product": 5, "values": { "4": "岩棉" } },
          { "id": 1005, "guid": "b2", "product": 5, "values": { "4": "玻璃棉" } } ] },
        {)");
    const auto path = TempPath("rows.db");
    ASSERT_EQ(Store().Create(path), KES::eOk) << Store().GetLastError();
    ASSERT_EQ(Store().LoadDocument(document), KES::eOk) << Store().GetLastError();
    ASSERT_EQ(Store().SaveWork(), KES::eOk) << Store().GetLastError();
    Store().Close();
    // Rows now: 1002, 1003 (风管管材), 1005 (保温材料), 11001 (风管管材), 11004 (保温材料);
    // the places of 风管管材 turned round.
    ASSERT_EQ(RunSql(path,
                     "UPDATE serials SET id = id + 10000 WHERE id IN (1001, 1004);"
                     "UPDATE serials SET pos = -pos WHERE id IN (11001, 1002, 1003)"),
              "");

    ASSERT_EQ(Store().Open(path), KES::eOk) << Store().GetLastError();
    const auto ids = [](CKesDPMDPD* dpd) {
        std::vector<int> out;
        for (CKesDPM_DPD_Serial* serial : Serials(dpd)) out.push_back(serial->GetObjectId());
        return out;
    };
    EXPECT_EQ(ids(FindDpd(u"System", u"风管管材")), (std::vector<int>{1003, 1002, 11001}));
    // The places were not touched here: 11004 is the former 1004 and still comes first, ahead of
    // the smaller id 1005.
    EXPECT_EQ(ids(FindDpd(u"System", u"保温材料")), (std::vector<int>{11004, 1005}));
    EXPECT_EQ(Serials(FindDpd(u"System", u"保温材料"))[0]->GetValue(4), CString(u"岩棉"));
    // Negative places and gaps between ids are no damage.
    EXPECT_TRUE(Store().GetDamagedRecords().empty());
}

// Most records keep their columns and texts in 16 bits each (their blocks are smaller); a
// column or the texts past that keep theirs all the same, through changes and the file.
struct ValueRange {
    const char* name;
    int column;
    // The other two texts are "铝合金板" and "2700", four units each, which makes the 8.
    std::size_t units;  // of the new text; 1002's other two end at 8 units after the change
};

class StoreFileValues : public StoreFileTest, public ::testing::WithParamInterface<ValueRange> {};

TEST_P(StoreFileValues, KeepTheirTextsThroughChangesAndTheFile) {
    const ValueRange& range = GetParam();
    const auto path = MakeSmallStoreFile();
    ASSERT_EQ(Store().Open(path), KES::eOk) << Store().GetLastError();
    CKesDPM_DPD_Serial* serial = Serials(FindDpd(u"System", u"风管管材"))[1];
    ASSERT_EQ(serial->GetObjectId(), 1002);
    // The snapshot is taken before the changes and must go on showing the old values after them.
    const CKesDPMValueSnapshot before = serial->GetValueSnapshot();
    const CString text(std::u16string(range.units, u'材'));
    serial->SetValue(text, range.column);
    serial->SetValue(u"铝合金板", 2);  // "铝板" before: the texts after it move
    const auto expectValues = [&](const CKesDPM_DPD_Serial& record) {
        EXPECT_EQ(record.GetValue(range.column), text);
        EXPECT_EQ(record.GetValue(2), CString(u"铝合金板"));
        EXPECT_EQ(record.GetValue(3), CString(u"2700"));
        EXPECT_EQ(record.GetValue(range.column + 1), CString());
        // A column cut down to 16 bits would be taken for another one: 9 + 65536 has the same low
        // 16 bits as 9, and would then wrongly give its text. The line above does the same for the
        // direct neighbour.
        EXPECT_EQ(record.GetValue(range.column + 65536), CString());
    };
    expectValues(*serial);
    EXPECT_EQ(before.GetValue(2), CString(u"铝板"));
    EXPECT_EQ(before.GetValue(range.column), CString());
    ASSERT_EQ(Store().SaveWork(), KES::eOk) << Store().GetLastError();

    ASSERT_EQ(Store().Open(path), KES::eOk) << Store().GetLastError();
    // The store was opened again, so the record is looked up anew instead of going through the
    // earlier pointer.
    const CKesDPM_DPD_Serial* read = Serials(FindDpd(u"System", u"风管管材"))[1];
    ASSERT_EQ(read->GetObjectId(), 1002);
    expectValues(*read);
    // This record has an empty GUID, and saving and reading must not give it one.
    EXPECT_EQ(read->GetGuid(), CString());
}

// 65535 is the largest number 16 bits can hold, so the cases come in pairs on either side of it.
// For the texts, 65535 - 8 new units and the 8 of the other two end exactly at 65535, and one unit
// more ends at 65536.
INSTANTIATE_TEST_SUITE_P(
    Ranges, StoreFileValues,
    ::testing::Values(ValueRange{"SmallColumnShortText", 9, 3},
                      ValueRange{"LastSixteenBitColumn", 65535, 3},
                      ValueRange{"ColumnPastSixteenBits", 65536, 3},
                      ValueRange{"NegativeColumn", -4, 3},
                      ValueRange{"TextsEndAtTheLastSixteenBitUnit", 9, 65535 - 8},
                      ValueRange{"TextsEndPastSixteenBits", 9, 65536 - 8},
                      ValueRange{"LongTextPastSixteenBitColumn", 70000, 70000}),
    [](const ::testing::TestParamInfo<ValueRange>& param) {
        return std::string(param.param.name);
    });

// A file that must not open. `make` writes it at `path` and may start from `ours`, a good store
// file. A failed ASSERT inside `make` leaves only that function, not the test that called it.
struct RefusedFile {
    const char* name;
    void (*make)(const std::filesystem::path& path, const std::filesystem::path& ours);
    const char* message;  // part of the error
};

void PrintTo(const RefusedFile& f, std::ostream* os) {
    *os << f.name << " (refused with \"" << f.message << "\")";
}

const RefusedFile kRefusedFiles[] = {
    {"ForeignSqlite",
     [](const auto& path, const auto&) {
         ASSERT_EQ(RunSql(path, "CREATE TABLE things(a); INSERT INTO things VALUES(1);"), "");
     },
     "is not a KesMaterial store (an SQLite database of another program)"},
    {"ForeignSqliteInWalMode",
     [](const auto& path, const auto&) {
         // SQLite keeps the WAL mode in the file itself, so the next program to open it meets that
         // mode again. An ordinary open could then write to the file, which the comparison of
         // bytes would show.
         ASSERT_EQ(RunSql(path, "PRAGMA journal_mode=WAL; CREATE TABLE things(a);"), "");
     },
     "an SQLite database of another program"},
    {"TextFile", [](const auto& path, const auto&) { WriteBytes(path, "format: kesdpm\n"); },
     "is not a KesMaterial store (not an SQLite database)"},
    {"ZeroLength", [](const auto& path, const auto&) { WriteBytes(path, ""); },
     "is an empty file, not a KesMaterial store"},
    {"NewerSchema",
     [](const auto& path, const auto& ours) {
         std::filesystem::copy_file(ours, path);
         // Only the version number changes; everything else is still a good store, so the refusal
         // can come from nothing but the number.
         ASSERT_EQ(RunSql(path, "PRAGMA user_version = 3;"), "");
     },
     "was written by a newer version of KesMaterial (store schema 3; this program reads schema 2)"},
    {"OursButDamaged",
     [](const auto& path, const auto& ours) {
         std::string bytes = ReadBytes(ours);
         // The first 100 bytes are SQLite's file header. Keeping them leaves a file that still
         // looks like a store, so it must be reported as damaged and not as foreign.
         for (std::size_t i = 100; i < bytes.size(); ++i) bytes[i] = '\x5A';
         WriteBytes(path, bytes);
     },
     "the store file is damaged"},
};

class StoreFileRefusal : public StoreFileTest, public ::testing::WithParamInterface<RefusedFile> {};

TEST_P(StoreFileRefusal, IsRefusedClearlyAndLeftByteIdentical) {
    const auto ours = MakeSmallStoreFile("ours.db");
    const auto path = TempPath("candidate.db");
    GetParam().make(path, ours);
    // The bytes are read after `make` has finished and before the store touches the file.
    const std::string before = ReadBytes(path);

    Store().OpenInMemory();
    ASSERT_EQ(Store().LoadDocument(kSmallDocument), KES::eOk);
    const std::string dumpBefore = Store().DumpDocument();

    const KES::ErrorStatus status = Store().Open(path);
    EXPECT_NE(status, KES::eOk);
    EXPECT_TRUE(status == KES::eBadFile || status == KES::eIoError) << status;
    EXPECT_NE(Store().GetLastError().find(GetParam().message), std::string::npos)
        << Store().GetLastError();
    EXPECT_EQ(ReadBytes(path), before);
    // The store that was open stays open and unchanged.
    EXPECT_TRUE(Store().IsOpen());
    EXPECT_EQ(Store().DumpDocument(), dumpBefore);
}

INSTANTIATE_TEST_SUITE_P(Files, StoreFileRefusal, ::testing::ValuesIn(kRefusedFiles),
                         [](const auto& test) { return std::string(test.param.name); });

// A store file of a few megabytes: its page check runs beside the reading of its tables.
std::filesystem::path MakeLargeStoreFile(CKesDPMManager& store, const std::filesystem::path& path,
                                         int records) {
    // EXPECT is used because ASSERT needs a function that returns nothing, and this one returns
    // the path.
    EXPECT_EQ(store.Create(path), KES::eOk) << store.GetLastError();
    EXPECT_EQ(store.LoadDocument(kSmallDocument), KES::eOk);
    // FindDpd is not told which store to look in, so the store passed to this function must be the
    // fixture's own.
    CKesDPMDPD* dpd = FindDpd(u"System", u"风管管材");
    const CString filler(std::u16string(300, u'料'));
    for (int i = 0; i < records; ++i) {
        auto* serial = new CKesDPM_DPD_Serial();
        serial->SetProductId(1);
        serial->SetValue(filler, 2);
        dpd->AddSerial(serial);
    }
    EXPECT_EQ(store.SaveWork(), KES::eOk) << store.GetLastError();
    store.Close();
    return path;
}

// The page of the file where the index of the records' places begins; a read of the
// tables never visits it.
long long IndexRootOffset(const std::filesystem::path& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    // If the index is not found, this stays 0 and the result is not positive, which the caller
    // checks before it uses the offset.
    long long root = 0;
    long long pageSize = 0;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_schema WHERE name = 'serials_place'", -1,
                       &stmt, nullptr);
    if (sqlite3_step(stmt) == SQLITE_ROW) root = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &stmt, nullptr);
    if (sqlite3_step(stmt) == SQLITE_ROW) pageSize = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    // SQLite counts pages from 1: with pages of 4096 bytes, a root at page 5 begins at 4 * 4096 =
    // 16384.
    return (root - 1) * pageSize;
}

TEST_F(StoreFileTest, ALargeStoreOpensWholeAndOneWithADamagedIndexIsRefused) {
    const auto path = MakeLargeStoreFile(Store(), TempPath("large.db"), 6000);
    // The limit is 4194304 bytes, which 6000 records pass at about 700 bytes each.
    ASSERT_GT(std::filesystem::file_size(path), 4u << 20);
    ASSERT_EQ(Store().Open(path), KES::eOk) << Store().GetLastError();
    // The 6000 added records and the three of the small document.
    EXPECT_EQ(Serials(FindDpd(u"System", u"风管管材")).size(), 6003u);
    // Opened this way, it takes a save.
    Serials(FindDpd(u"System", u"风管管材"))[0]->SetValue(u"改", 2);
    ASSERT_EQ(Store().SaveWork(), KES::eOk) << Store().GetLastError();

    std::string bytes = ReadBytes(path);
    const long long offset = IndexRootOffset(path);
    ASSERT_GT(offset, 0);
    // Only the start of the index's page is overwritten. The tables stay readable, so the damage
    // has to be found by the page check and not by the reading of records.
    for (long long i = offset; i < offset + 64; ++i) bytes[static_cast<std::size_t>(i)] = '\x5A';
    const auto damaged = TempPath("damaged.db");
    WriteBytes(damaged, bytes);
    Store().OpenInMemory();
    ASSERT_EQ(Store().LoadDocument(kSmallDocument), KES::eOk);
    EXPECT_EQ(Store().Open(damaged), KES::eBadFile);
    EXPECT_NE(Store().GetLastError().find("cannot open store"), std::string::npos)
        << Store().GetLastError();
    EXPECT_NE(Store().GetLastError().find("the store file is damaged"), std::string::npos)
        << Store().GetLastError();
    EXPECT_EQ(ReadBytes(damaged), bytes);
    // A store in memory has no path, so an empty one shows that the failed open did not put its
    // own in place.
    EXPECT_EQ(Store().GetPath(), std::string()) << "the store that was open stays open";
}

TEST_F(StoreFileTest, AReadOnlyFileOpensAndItsSaveFailsUntilItIsWritableAgain) {
    const auto path = MakeSmallStoreFile();
    if (std::system(("chattr +i '" + path.string() + "' 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP()
            << "chattr +i is not available here, so a file root cannot write is not either";
    }
    const std::string before = ReadBytes(path);
    ASSERT_EQ(Store().Open(path), KES::eOk) << Store().GetLastError();
    // The probe is attached before the saves, so that it can tell what the successful one wrote.
    ASSERT_TRUE(kes::testing::StoreProbe::Attach());
    Serials(FindDpd(u"System", u"风管管材"))[0]->SetValue(u"改", 2);
    // The status is kept and the flag taken off before anything is checked, since a file with this
    // flag can be neither written nor deleted.
    const KES::ErrorStatus failed = Store().SaveWork();
    std::system(("chattr -i '" + path.string() + "'").c_str());
    EXPECT_EQ(failed, KES::eReadOnly);
    EXPECT_NE(Store().GetLastError().find("read-only"), std::string::npos);
    EXPECT_EQ(ReadBytes(path), before);

    // Writable again: the pending change is written by the next save.
    ASSERT_EQ(Store().SaveWork(), KES::eOk) << Store().GetLastError();
    // Only the changed record is written, not all three.
    EXPECT_EQ(kes::testing::StoreProbe::LastWrite().records, 1);
    Store().Close();
    // Opening the file again makes sure the value comes from disk and not from the objects in
    // memory.
    ASSERT_EQ(Store().Open(path), KES::eOk);
    EXPECT_EQ(Serials(FindDpd(u"System", u"风管管材"))[0]->GetValue(2), CString(u"改"));
}

}  // namespace
}  // namespace storetest
