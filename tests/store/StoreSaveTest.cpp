// SaveWork: only what changed is written, in one transaction; a failed save leaves the file
// as it was and keeps the changes for the next one.

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "StoreFixture.h"

namespace storetest {
namespace {

using kes::testing::StoreProbe;

// What the last write asked of the file.
void ExpectStats(int rows, int records, int definitions) {
    // The definitions count is not part of the row count. Deleting one record from a stored list
    // gives 1, 1, 1, because the definition is touched but its own row is not written; a new
    // definition with one record gives 2, 1, 1.
    const kes::testing::WriteCounts stats = StoreProbe::LastWrite();
    EXPECT_EQ(stats.rows, rows);
    EXPECT_EQ(stats.records, records);
    EXPECT_EQ(stats.definitions, definitions);
}

// Ids come in list order, so comparing the result checks the order of the records as well as which
// ones are there.
std::vector<int> Ids(CKesDPMDPD* dpd) {
    std::vector<int> ids;
    for (const CKesDPM_DPD_Serial* serial : Serials(dpd)) ids.push_back(serial->GetObjectId());
    return ids;
}

// Gives a test its own small store file, already open, with the probe attached and its counts at
// zero, so what a save reports comes from the test's own edits.
class StoreSaveTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        m_path = MakeSmallStoreFile();
        ASSERT_EQ(Store().Open(m_path), KES::eOk) << Store().GetLastError();
        ASSERT_TRUE(StoreProbe::Attach());
        StoreProbe::Reset();
    }
    // Looks the definition up on every call, so after Reopen a test gets the one from the newly
    // read content and not a pointer from before the close.
    CKesDPMDPD* System() { return FindDpd(u"System", u"风管管材"); }
    // What the catalogue's save does: take the list down and put the given records back.
    void PutBack(CKesDPMDPD* dpd, const std::vector<CKesDPM_DPD_Serial*>& records) {
        // The same record objects are added again below, so emptying the list must leave them
        // alive. Callers therefore collect them with Serials before calling this.
        ASSERT_EQ(dpd->RemoveAllSerial(), KES::eOk);
        for (CKesDPM_DPD_Serial* serial : records) {
            // This call must not count as a change by itself: the unchanged-list test goes through
            // here and expects no write at all.
            serial->SetOperatorType(1);
            ASSERT_EQ(dpd->AddSerial(serial), KES::eOk);
        }
    }
    // Makes later checks read what reached the file instead of the objects in memory. Definitions
    // and records fetched earlier must be fetched again, and the probe is attached anew to the
    // newly opened store.
    void Reopen() {
        Store().Close();
        ASSERT_EQ(Store().Open(m_path), KES::eOk) << Store().GetLastError();
        ASSERT_TRUE(StoreProbe::Attach());
    }

    std::filesystem::path m_path;
};

TEST_F(StoreSaveTest, TheCataloguesSaveOfAnUnchangedListWritesNothing) {
    const std::string before = ReadBytes(m_path);
    const auto records = Serials(System());
    PutBack(System(), records);
    for (CKesDPM_DPD_Serial* serial : records) {
        serial->SetValue(serial->GetValue(2), 2);  // the same text again
        serial->SetProductId(serial->GetProductId());
    }
    EXPECT_EQ(Store().SaveWork(), KES::eOk);
    // Checks the writes asked for, not just those done: a save with nothing to store must not even
    // start one.
    EXPECT_EQ(StoreProbe::WritesAsked(), 0);
    EXPECT_EQ(ReadBytes(m_path), before);
}

TEST_F(StoreSaveTest, OneChangedValueWritesOneRow) {
    Serials(System())[1]->SetValue(u"铝合金板", 2);
    ASSERT_EQ(Store().SaveWork(), KES::eOk) << Store().GetLastError();
    EXPECT_EQ(StoreProbe::WritesDone(), 1);
    ExpectStats(1, 1, 0);
    Reopen();
    EXPECT_EQ(Serials(System())[1]->GetValue(2), CString(u"铝合金板"));
    // Column 3 was not edited, so this shows that rewriting the row for column 2 kept its other
    // values.
    EXPECT_EQ(Serials(System())[1]->GetValue(3), CString(u"2700"));
}

TEST_F(StoreSaveTest, ListEditsWriteOnlyTheRecordsThatLeftOrCame) {
    auto records = Serials(System());
    // Delete the middle record.
    PutBack(System(), {records[0], records[2]});
    ASSERT_EQ(Store().SaveWork(), KES::eOk) << Store().GetLastError();
    // The one row is the removed record's. The two that stay keep their relative order, so taking
    // them down and putting them back costs nothing; the definition counts because its list
    // changed.
    ExpectStats(1, 1, 1);

    // Append a new one to a new user definition.
    CKesDPMLibraryManager* user = nullptr;
    ASSERT_EQ(Store().GetLibrary(u"User", user), KES::eOk);
    CKesDPMDPD* userDpd = nullptr;
    ASSERT_EQ(user->CreateDPD(u"风管管材", userDpd), KES::eOk);
    auto* fresh = new CKesDPM_DPD_Serial();
    fresh->SetProductId(1);
    fresh->SetValue(u"新建材料1", 2);
    ASSERT_EQ(userDpd->AddSerial(fresh), KES::eOk);
    // Copied before the save because the check after Reopen needs it and fresh belongs to the
    // content that is closed by then. No GUID was set here, so this is the one the record got by
    // itself.
    const CString guid = fresh->GetGuid();
    ASSERT_EQ(Store().SaveWork(), KES::eOk) << Store().GetLastError();
    ExpectStats(2, 1, 1);  // the definition's row and the record's

    Reopen();
    EXPECT_EQ(Ids(System()), (std::vector<int>{1001, 1003}));
    CKesDPMDPD* reread = FindDpd(u"User", u"风管管材");
    ASSERT_NE(reread, nullptr);
    ASSERT_EQ(Serials(reread).size(), 1u);
    EXPECT_EQ(Serials(reread)[0]->GetGuid(), guid);
    EXPECT_EQ(Serials(reread)[0]->GetValue(2), CString(u"新建材料1"));
}

TEST_F(StoreSaveTest, AGivenGuidIsWrittenAndKeptByNewAndStoredRecords) {
    // An imported material keeps its GUID: on a record made here and on one of the file.
    CKesDPMLibraryManager* user = nullptr;
    ASSERT_EQ(Store().GetLibrary(u"User", user), KES::eOk);
    CKesDPMDPD* userDpd = nullptr;
    ASSERT_EQ(user->CreateDPD(u"风管管材", userDpd), KES::eOk);
    auto* fresh = new CKesDPM_DPD_Serial();
    fresh->SetProductId(1);
    // Set before the record joins the definition, so AddSerial and the save must both leave a GUID
    // that is already there alone.
    fresh->SetGuid(u"imported-guid");
    ASSERT_EQ(userDpd->AddSerial(fresh), KES::eOk);
    ASSERT_EQ(Store().SaveWork(), KES::eOk) << Store().GetLastError();

    Serials(System())[1]->SetGuid(u"another-guid");
    Serials(System())[2]->SetGuid(Serials(System())[2]->GetGuid());  // the same: no change
    ASSERT_EQ(Store().SaveWork(), KES::eOk) << Store().GetLastError();
    // Two records had SetGuid called but one is written: giving record 2 the GUID it already had
    // must not mark it as changed.
    ExpectStats(1, 1, 0);

    Reopen();
    EXPECT_EQ(Serials(FindDpd(u"User", u"风管管材"))[0]->GetGuid(), CString(u"imported-guid"));
    EXPECT_EQ(Serials(System())[1]->GetGuid(), CString(u"another-guid"));
}

TEST_F(StoreSaveTest, AReorderRewritesTheListAndAMoveKeepsTheRecord) {
    auto records = Serials(System());
    PutBack(System(), {records[2], records[0], records[1]});
    ASSERT_EQ(Store().SaveWork(), KES::eOk) << Store().GetLastError();
    // Going from 1001, 1002, 1003 to 1003, 1001, 1002 moves every record to another place, so all
    // three rows are rewritten although no value changed.
    ExpectStats(3, 3, 1);
    Reopen();
    EXPECT_EQ(Ids(System()), (std::vector<int>{1003, 1001, 1002}));

    // Fetched again after Reopen, and now in the new order: records[1] is 1001, the one that moves
    // below.
    records = Serials(System());
    CKesDPMLibraryManager* user = nullptr;
    ASSERT_EQ(Store().GetLibrary(u"User", user), KES::eOk);
    CKesDPMDPD* userDpd = nullptr;
    ASSERT_EQ(user->CreateDPD(u"另一个", userDpd), KES::eOk);
    PutBack(System(), {records[0], records[2]});
    ASSERT_EQ(userDpd->AddSerial(records[1]), KES::eOk);
    // Edited after the move so that one record has two reasons to be written; the save must merge
    // them into a single row. The two definitions counted are the one it left and the one it
    // joined.
    records[1]->SetValue(u"已移动", 2);
    ASSERT_EQ(Store().SaveWork(), KES::eOk) << Store().GetLastError();
    ExpectStats(2, 1, 2);  // the new definition and the moved record, written once
    Reopen();
    EXPECT_EQ(Ids(System()), (std::vector<int>{1003, 1002}));
    const auto moved = Serials(FindDpd(u"User", u"另一个"));
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0]->GetObjectId(), 1001);
    EXPECT_EQ(moved[0]->GetValue(2), CString(u"已移动"));
}

TEST_F(StoreSaveTest, AFailedSaveLeavesTheFileAndKeepsTheChangesPending) {
    const std::string before = ReadBytes(m_path);
    Serials(System())[0]->SetValue(u"改", 2);
    // The failure applies to one write: the second SaveWork below succeeds without the probe being
    // reset.
    StoreProbe::FailWrites(KES::eIoError);
    EXPECT_EQ(Store().SaveWork(), KES::eIoError);
    EXPECT_FALSE(Store().GetLastError().empty());
    EXPECT_EQ(ReadBytes(m_path), before);
    EXPECT_EQ(StoreProbe::WritesDone(), 0);

    // Nothing is edited between the two saves, so the one record written here can come only from
    // the change the failed save kept pending.
    ASSERT_EQ(Store().SaveWork(), KES::eOk) << Store().GetLastError();
    ExpectStats(1, 1, 0);
    Reopen();
    EXPECT_EQ(Serials(System())[0]->GetValue(2), CString(u"改"));
}

TEST_F(StoreSaveTest, ASaveThatReturnedSurvivesTheProgramBeingKilled) {
    // Closed before fork because an open SQLite connection must not be carried into a child
    // process; parent and child each open the file for themselves.
    Store().Close();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (Store().Open(m_path) == KES::eOk) {
            Serials(FindDpd(u"System", u"风管管材"))[0]->SetValue(u"已保存", 2);
            // SIGKILL cannot be caught, so no destructor or exit handler runs, and the file holds
            // just what SaveWork had stored by the time it returned.
            if (Store().SaveWork() == KES::eOk) kill(getpid(), SIGKILL);  // no close, no exit
        }
        // Reached when the open or the save failed. _exit keeps the child from returning into the
        // test runner and running the remaining tests a second time.
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal got past a successful save; one that failed exits with 1 and is
    // reported here instead of as a wrong value below.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child could not save";
    ASSERT_EQ(Store().Open(m_path), KES::eOk) << Store().GetLastError();
    EXPECT_EQ(Serials(System())[0]->GetValue(2), CString(u"已保存"));
}

TEST_F(StoreSaveTest, ASaveWaitsForALockedFileThenFailsAndCanBeRetried) {
    Serials(System())[0]->SetValue(u"改", 2);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &other), SQLITE_OK);
    // EXCLUSIVE takes the lock at once, without waiting for a first write, so the store's save
    // meets a file that is already locked.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::string before = ReadBytes(m_path);
    // The status is kept and checked after the rollback, so the other connection is released
    // whatever the save returned.
    const KES::ErrorStatus locked = Store().SaveWork();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(locked, KES::eBusy) << Store().GetLastError();
    EXPECT_EQ(ReadBytes(m_path), before);

    ASSERT_EQ(Store().SaveWork(), KES::eOk) << Store().GetLastError();
    ExpectStats(1, 1, 0);
}

TEST_F(StoreSaveTest, ASaveDoesNotOverwriteWhatAnotherProgramSaved) {
    CKesDPM_DPD_Serial* mine = Serials(System())[0];
    // Changes the same record this test is about to edit and raises the stored generation, behind
    // the back of the open store.
    ASSERT_EQ(RunSql(m_path, "UPDATE serials SET guid = 'theirs' WHERE id = " +
                                 std::to_string(mine->GetObjectId()) +
                                 ";"
                                 "UPDATE meta SET value = value + 1 WHERE key = 'generation';"),
              "");
    // Taken after the other program's update, so the comparison at the end proves that its GUID is
    // still in the file.
    const std::string before = ReadBytes(m_path);
    mine->SetValue(u"改", 2);
    EXPECT_EQ(Store().SaveWork(), KES::eConflict);
    EXPECT_NE(Store().GetLastError().find("changed by another program"), std::string::npos);
    EXPECT_EQ(ReadBytes(m_path), before);
}

TEST_F(StoreSaveTest, ALoadedDocumentIsPendingUntilSaved) {
    const std::string before = ReadBytes(m_path);
    std::string document = kSmallDocument;
    // The positions and lengths are in bytes, which is why the length comes from the string's size
    // and not from its two characters.
    document.replace(document.find("铝板"), std::string("铝板").size(), "铝");
    ASSERT_EQ(Store().LoadDocument(document), KES::eOk) << Store().GetLastError();
    // Dumped before the save, as the reference for the dump after Reopen: the whole document has
    // to survive the trip through the file.
    const std::string loaded = Store().DumpDocument();
    EXPECT_EQ(ReadBytes(m_path), before);
    ASSERT_EQ(Store().SaveWork(), KES::eOk) << Store().GetLastError();
    EXPECT_EQ(StoreProbe::WritesDone(), 1);
    Reopen();
    EXPECT_EQ(Store().DumpDocument(), loaded);
}

TEST_F(StoreSaveTest, InMemoryASaveCountsWhatItWouldWrite) {
    // Replaces the file store that SetUp opened, so the probe has to be attached and reset again.
    Store().OpenInMemory();
    ASSERT_TRUE(StoreProbe::Attach());
    StoreProbe::Reset();
    ASSERT_EQ(Store().LoadDocument(kSmallDocument), KES::eOk);
    ASSERT_EQ(Store().SaveWork(), KES::eOk);
    EXPECT_EQ(StoreProbe::WritesDone(), 1);
    // 2 libraries, 1 DPC with 1 include, 1 definition with 2 properties, 1 product and
    // 3 records, 1 unit, 1 template.
    ExpectStats(13, 3, 1);
    Serials(FindDpd(u"System", u"风管管材"))[2]->SetImageId(9);
    ASSERT_EQ(Store().SaveWork(), KES::eOk);
    ExpectStats(1, 1, 0);
    ASSERT_EQ(Store().SaveWork(), KES::eOk);
    // Three saves but two writes: the last one had nothing pending.
    EXPECT_EQ(StoreProbe::WritesDone(), 2);
}

TEST_F(StoreSaveTest, OneChangeInAHundredThousandRecordsWritesOnlyThatRecord) {
    CKesDPMDPD* dpd = System();
    for (int i = 0; i < 100000; ++i) {
        auto* serial = new CKesDPM_DPD_Serial();
        serial->SetProductId(1);
        serial->SetShapeId(1);
        serial->SetImageId(1);
        serial->SetValue(CString::FromUtf8("材料" + std::to_string(i)), 2);
        serial->SetValue(u"7850", 3);
        ASSERT_EQ(dpd->AddSerial(serial), KES::eOk);
    }
    ASSERT_EQ(Store().SaveWork(), KES::eOk) << Store().GetLastError();
    // The definition was stored already, so it adds no row of its own; it counts once for its
    // changed list, however many records joined it.
    ExpectStats(100000, 100000, 1);
    Reopen();
    dpd = System();
    CStoreList<CKesDPM_DPD_Serial*> list;
    ASSERT_EQ(dpd->GetAllSerial(list, 0), KES::eOk);
    ASSERT_EQ(list.GetCount(), 100003);
    // The three original records come first, so index 50000 is the record made with i = 49997,
    // well inside the list.
    CKesDPM_DPD_Serial* target = list.GetAt(50000);
    const int id = target->GetObjectId();
    target->SetValue(u"7900", 3);
    ASSERT_EQ(Store().SaveWork(), KES::eOk) << Store().GetLastError();
    ExpectStats(1, 1, 0);
    Reopen();
    // The pointers in the list date from before Reopen, so they are dropped before it is filled
    // again.
    list.RemoveAll();
    ASSERT_EQ(System()->GetAllSerial(list, 0), KES::eOk);
    EXPECT_EQ(list.GetAt(50000)->GetObjectId(), id);
    EXPECT_EQ(list.GetAt(50000)->GetValue(3), CString(u"7900"));
    // The next record still has its old value, so the update hit the target alone.
    EXPECT_EQ(list.GetAt(50001)->GetValue(3), CString(u"7850"));
}

}  // namespace
}  // namespace storetest
