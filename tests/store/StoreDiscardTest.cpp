// Dropping the changes not yet saved, and reading the file again: the store is then what
// the file holds, and no later save writes what was dropped.

#include "StoreFixture.h"
#include "kes/testing/StoreProbe.h"

namespace storetest {
namespace {

using kes::testing::StoreProbe;

// Tests here change the store in memory, drop the change with DiscardWork, Reload or Close, and
// compare the dump, single values, the generation or a state stamp with what they were before.
// OpenSmallStore gives them a store backed by a file and a fresh StoreProbe to count its writes;
// the in-memory test goes without it.
class StoreDiscard : public StoreTest {
protected:
    void OpenSmallStore() {
        m_path = MakeSmallStoreFile();
        ASSERT_EQ(Store().Open(m_path), KES::eOk) << Store().GetLastError();
        ASSERT_TRUE(StoreProbe::Attach());
        StoreProbe::Reset();
    }
    // The probe is used through static functions, so its state does not end with the fixture
    // object and is reset here before the base class tears down.
    void TearDown() override {
        StoreProbe::Reset();
        StoreTest::TearDown();
    }
    std::filesystem::path m_path;
};

// `make` is a plain function pointer, so the lambdas in the table capture nothing and find their
// records through SystemDucts() or the store passed in.
struct PendingChange {
    const char* what;
    void (*make)(CKesDPMManager& store);
};

// Looked up anew at each call, so that steps after a discard or reload need no pointer taken
// before it.
CKesDPMDPD* SystemDucts() { return FindDpd(u"System", u"风管管材"); }

const PendingChange kPendingChanges[] = {
    {"a changed value", [](CKesDPMManager&) { Serials(SystemDucts())[0]->SetValue(u"改", 2); }},
    {"changed ids", [](CKesDPMManager&) { Serials(SystemDucts())[1]->SetShapeId(9); }},
    {"an emptied list", [](CKesDPMManager&) { SystemDucts()->RemoveAllSerial(); }},
    {"a list in another order",
     [](CKesDPMManager&) {
         // The pointers are copied before the list is emptied, then added back last first. No
         // value changes, so the order alone has to count as a pending change.
         const std::vector<CKesDPM_DPD_Serial*> records = Serials(SystemDucts());
         SystemDucts()->RemoveAllSerial();
         for (auto it = records.rbegin(); it != records.rend(); ++it) SystemDucts()->AddSerial(*it);
     }},
    {"a new record",
     [](CKesDPMManager&) {
         auto* record = new CKesDPM_DPD_Serial();
         record->SetValue(u"新", 2);
         SystemDucts()->AddSerial(record);
     }},
    {"a record moved to a new definition",
     [](CKesDPMManager& store) {
         // The new definition has the same name as the one in System but sits in User. One record
         // moves there and gets a new value, the other two end up in no list, so the discard has
         // several linked changes to undo.
         CKesDPMLibraryManager* user = nullptr;
         store.GetLibrary(u"User", user);
         CKesDPMDPD* created = nullptr;
         user->CreateDPD(u"风管管材", created);
         const std::vector<CKesDPM_DPD_Serial*> records = Serials(SystemDucts());
         SystemDucts()->RemoveAllSerial();
         created->AddSerial(records[1]);
         records[1]->SetValue(u"搬走", 2);
     }},
    {"a loaded document",
     [](CKesDPMManager& store) {
         // A valid document with no libraries, so the discard must bring back whole libraries. A
         // failed ASSERT leaves this lambda but not the test that called it.
         ASSERT_EQ(
             store.LoadDocument(
                 R"({"format":"kesdpm","version":1,"units":[],"templates":[],"libraries":[]})"),
             KES::eOk);
     }},
};

TEST_F(StoreDiscard, DiscardWorkPutsBackWhatTheFileHoldsAndLeavesNothingToWrite) {
    OpenSmallStore();
    const std::string saved = Store().DumpDocument();
    for (const PendingChange& change : kPendingChanges) {
        SCOPED_TRACE(change.what);
        const std::uint64_t before = Store().GetGeneration();
        change.make(Store());
        // Without this, a change that had no effect would let the comparison after the discard
        // pass.
        ASSERT_NE(Store().DumpDocument(), saved);
        ASSERT_EQ(Store().DiscardWork(), KES::eOk);
        EXPECT_EQ(Store().DumpDocument(), saved);
        EXPECT_NE(Store().GetGeneration(), before) << "what was built on the change is stale";
        ASSERT_EQ(Store().SaveWork(), KES::eOk);
        // The probe was reset before the round, so a count of 0 means that the save after the
        // discard asked for no write at all.
        EXPECT_EQ(StoreProbe::WritesAsked(), 0);
        // The records are in their lists again: a change of one is saved as usual.
        Serials(SystemDucts())[2]->SetValue(u"再改", 2);
        ASSERT_EQ(Store().SaveWork(), KES::eOk);
        // One record, the one just edited: nothing of the discarded change is carried along.
        EXPECT_EQ(StoreProbe::LastWrite().records, 1);
        // Puts the old text back and saves it, so that the file matches `saved` again for the next
        // round.
        Serials(SystemDucts())[2]->SetValue(u"不锈钢板", 2);
        ASSERT_EQ(Store().SaveWork(), KES::eOk);
        StoreProbe::Reset();
    }
    const std::uint64_t unchanged = Store().GetGeneration();
    ASSERT_EQ(Store().DiscardWork(), KES::eOk);
    EXPECT_EQ(Store().GetGeneration(), unchanged) << "nothing to drop, nothing stale";
}

TEST_F(StoreDiscard, DiscardWorkOfAStoreInMemoryGoesBackToItsLastSave) {
    Store().OpenInMemory();
    ASSERT_EQ(Store().LoadDocument(kSmallDocument), KES::eOk);
    ASSERT_EQ(Store().SaveWork(), KES::eOk);
    const std::string saved = Store().DumpDocument();
    Serials(SystemDucts())[0]->SetValue(u"改", 2);
    ASSERT_EQ(Store().Reload(), KES::eOk) << "without a file, the same as DiscardWork";
    EXPECT_EQ(Store().DumpDocument(), saved);
}

TEST_F(StoreDiscard, ReloadReadsWhatAnotherProgramSavedAndDropsWhatIsPending) {
    OpenSmallStore();
    Serials(SystemDucts())[0]->SetValue(u"我的", 2);
    // The other program changed the same record.
    ASSERT_EQ(RunSql(m_path, "UPDATE serials SET shape = shape + 1 WHERE id = " +
                                 std::to_string(Serials(SystemDucts())[0]->GetObjectId()) +
                                 "; UPDATE meta SET value = value + 1 WHERE key = 'generation';"),
              "");
    EXPECT_EQ(Store().SaveWork(), KES::eConflict);
    EXPECT_EQ(Store().GetLastStatus(), KES::eConflict);

    ASSERT_EQ(Store().Reload(), KES::eOk);
    EXPECT_EQ(Store().GetLastStatus(), KES::eOk);
    EXPECT_EQ(Serials(SystemDucts())[0]->GetValue(2), CString(u"镀锌钢板"));
    Serials(SystemDucts())[0]->SetValue(u"我的", 2);
    EXPECT_EQ(Store().SaveWork(), KES::eOk) << "the other save is seen now";
    EXPECT_EQ(Store().DiscardWork(), KES::eOk);
    EXPECT_EQ(Serials(SystemDucts())[0]->GetValue(2), CString(u"我的")) << "saved, so kept";
}

TEST_F(StoreDiscard, AStampKeepsItsStateAliveAndTellsWhetherItIsCurrent) {
    OpenSmallStore();
    // The stamp is taken before Close, and the raw record pointer is read after it.
    CKesDPMStateStamp stamp = Store().GetStateStamp();
    CKesDPM_DPD_Serial* record = Serials(SystemDucts())[0];
    EXPECT_TRUE(stamp.IsCurrent());
    Store().Close();
    EXPECT_FALSE(stamp.IsCurrent());
    // The record lives as long as the stamp (the sanitizer build checks).
    EXPECT_EQ(record->GetValue(2), CString(u"镀锌钢板"));
    EXPECT_FALSE(CKesDPMStateStamp().IsCurrent());
}

}  // namespace
}  // namespace storetest
