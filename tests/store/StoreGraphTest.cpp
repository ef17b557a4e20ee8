// The object graph as the catalogue navigates it: libraries, collections, definitions,
// properties, products, records and units, and what records do when made and changed.

#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "StoreFixture.h"

namespace storetest {
namespace {

// Runs on a store held in memory, loaded afresh from kSmallDocument for each test, so the ids and
// counts expected below don't depend on the order of the tests.
class StoreGraphTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        Store().OpenInMemory();
        ASSERT_EQ(Store().LoadDocument(kSmallDocument), KES::eOk) << Store().GetLastError();
    }
};

// Follows the chain by name: the DPC of "User" only names a library, and that name has to be
// looked up in the store again to reach the definitions.
TEST_F(StoreGraphTest, NavigatesFromTheUserLibraryToTheSystemDefinitions) {
    CKesDPMLibraryManager* user = nullptr;
    ASSERT_EQ(Store().GetLibrary(u"User", user), KES::eOk);
    CKesDPMDPC* dpc = nullptr;
    ASSERT_EQ(user->GetDPC(u"材质", dpc), KES::eOk);
    CStoreList<CKesDPM_DPC_Include*> includes;
    ASSERT_EQ(dpc->GetAllInclude(includes, 0), KES::eOk);
    ASSERT_EQ(includes.GetCount(), 1);
    EXPECT_EQ(includes[0]->GetLibraryName(), CString(u"System"));

    CKesDPMLibraryManager* system = nullptr;
    ASSERT_EQ(Store().GetLibrary(includes[0]->GetLibraryName(), system), KES::eOk);
    CStringArray names;
    // Success is a non-zero result here, unlike the neighbouring calls, which return KES::eOk.
    ASSERT_NE(system->GetAllDPDName(names), 0);
    ASSERT_EQ(names.GetSize(), 1);
    EXPECT_EQ(names[0], CString(u"风管管材"));

    CKesDPMDPD* dpd = nullptr;
    ASSERT_EQ(system->GetDPD(names[0], dpd), KES::eOk);
    CStoreList<CKesDPM_DPD_Property*> properties;
    ASSERT_EQ(dpd->GetAllProperty(properties, 0), KES::eOk);
    ASSERT_EQ(properties.GetCount(), 2);
    EXPECT_EQ(properties[1]->GetObjectId(), 3);
    EXPECT_EQ(properties[1]->GetPropertyAlias(), CString(u"密度"));
    EXPECT_EQ(properties[1]->GetParamAlias(), CString(u"Density"));
    EXPECT_EQ(properties[1]->GetUnit(), CString(u"kg/m3"));
    EXPECT_EQ(properties[1]->GetDefValue(), CString(u"7850"));
    CStoreList<CKesDPM_DPD_Product*> products;
    ASSERT_EQ(dpd->GetAllProduct(products, 0), KES::eOk);
    ASSERT_EQ(products.GetCount(), 1);
    EXPECT_EQ(products[0]->GetObjectId(), 1);

    const auto serials = Serials(dpd);
    ASSERT_EQ(serials.size(), 3u);
    EXPECT_EQ(serials[0]->GetObjectId(), 1001);
    EXPECT_EQ(serials[0]->GetValue(2), CString(u"镀锌钢板"));
    EXPECT_EQ(serials[1]->GetValue(2), CString(u"铝板"));
    EXPECT_EQ(serials[1]->GetShapeId(), 0);  // shape and image default to 0
    EXPECT_EQ(serials[2]->GetImageId(), 3);
    EXPECT_EQ(serials[2]->GetValue(8), CString(u"1"));  // a column without a property
    EXPECT_EQ(serials[2]->GetValue(3), CString());      // a column the record does not hold
    // GUIDs are data: empty and repeated ones load as they are.
    EXPECT_EQ(serials[1]->GetGuid(), CString());
    EXPECT_EQ(serials[0]->GetGuid(), serials[2]->GetGuid());
}

TEST_F(StoreGraphTest, LookupsOfMissingNamesFailAndLeaveNoPointer) {
    CKesDPMLibraryManager* library = nullptr;
    ASSERT_EQ(Store().GetLibrary(u"User", library), KES::eOk);
    // Starts as a valid pointer, so the null check below proves that the failed lookup cleared it
    // and did not just leave it alone.
    CKesDPMLibraryManager* other = library;
    EXPECT_EQ(Store().GetLibrary(u"user", other), KES::eNotFound);  // names are exact
    EXPECT_EQ(other, nullptr);
    CKesDPMDPD* dpd = nullptr;
    EXPECT_EQ(library->GetDPD(u"风管管材", dpd), KES::eNotFound);
    CKesDPMDPC* dpc = nullptr;
    // The trailing space alone makes this a different name: lookups do not trim.
    EXPECT_EQ(library->GetDPC(u"材质 ", dpc), KES::eNotFound);
    EXPECT_EQ(dpc, nullptr);

    // A closed store answers eNoStore, which callers can tell from eNotFound, the answer for a
    // name an open store lacks.
    Store().Close();
    EXPECT_EQ(Store().GetLibrary(u"User", library), KES::eNoStore);
}

// A failed GetUnit leaves the caller's pointer as it was, whereas a failed GetLibrary sets it to
// null. Code that reuses a pointer must therefore check the status and not the pointer.
TEST_F(StoreGraphTest, UnitsAndTemplates) {
    CKesDPMDPOUnit* units = Store().GetCommonManager()->GetUnitDPO();
    CKesDPM_DPOUNIT_Unit* unit = nullptr;
    ASSERT_EQ(units->GetUnit(u"kg/m3", unit, 0), KES::eOk);
    EXPECT_EQ(unit->GetSymbol(), CString(u"kg/m³"));
    CKesDPM_DPOUNIT_Unit* missing = nullptr;
    EXPECT_NE(units->GetUnit(u"mm", missing, 0), KES::eOk);
    EXPECT_EQ(missing, nullptr);
    CKesDPM_DPOUNIT_Unit* kept = unit;
    units->GetUnit(u"mm", kept, 0);
    EXPECT_EQ(kept, unit);  // untouched for a unit it does not hold

    EXPECT_TRUE(Store().GetTemplateManager()->HasDPT(u"风管管材"));
    EXPECT_FALSE(Store().GetTemplateManager()->HasDPT(u"保温材料"));
}

// A record takes its id when it is constructed, not when it is added to a definition: the document
// ends at 1003, so the first gets 1004 and the second 1005 although neither is in a list.
TEST_F(StoreGraphTest, NewRecordsHaveFreshGuidsAndTheNextIds) {
    auto* first = new CKesDPM_DPD_Serial();
    auto* second = new CKesDPM_DPD_Serial();
    EXPECT_EQ(first->GetObjectId(), 1004);  // max id of the store + 1
    EXPECT_EQ(second->GetObjectId(), 1005);
    // 36 characters are 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(first->GetGuid().GetLength(), 36);
    EXPECT_NE(first->GetGuid(), second->GetGuid());
    std::set<std::u16string> guids;
    for (int i = 0; i < 1000; ++i) guids.insert((new CKesDPM_DPD_Serial())->GetGuid().str());
    EXPECT_EQ(guids.size(), 1000u);
    // None of them is added: the store frees them at Close (LeakSanitizer checks).
}

TEST_F(StoreGraphTest, NewGuidsAreRandomVersionFourAndAForkedChildMakesOthers) {
    // In the 8-4-4-4-12 layout the hyphens stand at 8, 13, 18 and 23, so index 14 is the version
    // digit and index 19 the variant digit, which is 8, 9, a or b. This loop also means the GUID
    // source has already been used when fork copies the process.
    for (int i = 0; i < 300; ++i) {
        const std::string guid = (new CKesDPM_DPD_Serial())->GetGuid().ToUtf8();
        ASSERT_EQ(guid.size(), 36u);
        EXPECT_EQ(guid[14], '4') << guid;
        EXPECT_NE(std::string("89ab").find(guid[19]), std::string::npos) << guid;
    }
    // A child that shared the parent's random bytes would make the parent's next GUIDs.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    if (child == 0) {
        const std::string guid = (new CKesDPM_DPD_Serial())->GetGuid().ToUtf8();
        // 36 bytes fit in the pipe's buffer, so the child can write and exit without waiting for
        // the parent to read.
        const ssize_t written = write(pipeEnds[1], guid.data(), guid.size());
        // _exit leaves at once, so the child runs neither the rest of this test nor TearDown,
        // which would act on the parent's temporary folder. The exit code is not checked; a short
        // write shows up in the parent's read.
        _exit(written == 36 ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    char text[36];
    // A pipe write this small is atomic, so a single read gets the whole GUID. The buffer has no
    // terminating zero, hence the explicit length when childGuid is built.
    ASSERT_EQ(read(pipeEnds[0], text, sizeof text), 36);
    int status = 0;
    waitpid(child, &status, 0);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    const std::string childGuid(text, sizeof text);
    std::set<std::string> parent;
    // Had the child continued from a copy of the parent's random state, its first GUID would be
    // among the next ones made here. Checking 300 also catches a match that comes a little later.
    for (int i = 0; i < 300; ++i) parent.insert((new CKesDPM_DPD_Serial())->GetGuid().ToUtf8());
    EXPECT_EQ(parent.count(childGuid), 0u) << childGuid;
}

// Column 3 goes from a long text to an empty one and then to "d", while column 2 grows from one
// character to two. Neither change of length may disturb column 4, which is set once in between.
// Column 5 is never set and reads as empty.
TEST_F(StoreGraphTest, ValuesKeepEveryTextWhateverTheOrderOfChanges) {
    auto* serial = new CKesDPM_DPD_Serial();
    serial->SetValue(u"a", 2);
    serial->SetValue(u"长一些的文字", 3);
    serial->SetValue(u"c", 4);
    serial->SetValue(u"", 3);
    serial->SetValue(u"bb", 2);
    serial->SetValue(u"d", 3);
    EXPECT_EQ(serial->GetValue(2), CString(u"bb"));
    EXPECT_EQ(serial->GetValue(3), CString(u"d"));
    EXPECT_EQ(serial->GetValue(4), CString(u"c"));
    EXPECT_EQ(serial->GetValue(5), CString());
}

// A snapshot is a fixed view: replacing, appending or rewriting values on the record afterwards
// must not show through it, nor through a copy of it.
TEST_F(StoreGraphTest, ValueSnapshotsKeepWhatTheRecordHeldWhenTaken) {
    auto* serial = new CKesDPM_DPD_Serial();
    const CKesDPMValueSnapshot empty = serial->GetValueSnapshot();
    serial->SetValue(u"钢", 2);
    serial->SetValue(u"7850", 3);
    const CKesDPMValueSnapshot before = serial->GetValueSnapshot();
    serial->SetValue(u"铝", 2);    // replaced
    serial->SetValue(u"GI", 4);    // appended
    serial->SetValue(u"7850", 3);  // unchanged
    // Copied after the changes, yet it must show the old values: the copy comes from the snapshot,
    // not from the record.
    const CKesDPMValueSnapshot copy = before;
    EXPECT_EQ(empty.GetValue(2), CString());
    for (const CKesDPMValueSnapshot* snapshot : {&before, &copy}) {
        EXPECT_EQ(snapshot->GetValue(2), CString(u"钢"));
        EXPECT_EQ(snapshot->GetValue(3), CString(u"7850"));
        EXPECT_EQ(snapshot->GetValue(4), CString());
    }
    const CKesDPMValueSnapshot after = serial->GetValueSnapshot();
    EXPECT_EQ(after.GetValue(2), CString(u"铝"));
    EXPECT_EQ(after.GetValueView(4), std::u16string_view(u"GI"));
    const CString guid = serial->GetGuid();
    EXPECT_EQ(guid.GetLength(), 36);
    EXPECT_EQ(empty.GetGuid(), guid) << "the GUID is there from the start and never changes";
    EXPECT_EQ(before.GetGuid(), guid);
    // A snapshot made without any record is valid to read and has an empty GUID.
    EXPECT_EQ(CKesDPMValueSnapshot().GetGuidView(), std::u16string_view());

    // A snapshot outlives the store that held its record.
    Store().Close();
    // The record itself is gone with the closed store, so these values must be held by the
    // snapshots.
    EXPECT_EQ(before.GetValue(2), CString(u"钢"));
    EXPECT_EQ(after.GetValue(3), CString(u"7850"));
    EXPECT_EQ(after.GetGuid(), guid);
}

// Names are unique within one library only: "System" already has a definition of this name, and
// "User" may still create its own.
TEST_F(StoreGraphTest, CreateDpdAppendsAndRefusesAnExistingName) {
    CKesDPMLibraryManager* user = nullptr;
    ASSERT_EQ(Store().GetLibrary(u"User", user), KES::eOk);
    CKesDPMDPD* created = nullptr;
    ASSERT_EQ(user->CreateDPD(u"风管管材", created), KES::eOk);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->GetDPDName(), CString(u"风管管材"));
    EXPECT_TRUE(Serials(created).empty());
    CKesDPMDPD* again = nullptr;
    EXPECT_EQ(user->CreateDPD(u"风管管材", again), KES::eExists);
    EXPECT_EQ(again, nullptr);
    // The lookup returns the first object, so the refused second call did not replace it.
    CKesDPMDPD* found = nullptr;
    ASSERT_EQ(user->GetDPD(u"风管管材", found), KES::eOk);
    EXPECT_EQ(found, created);
}

// RemoveAllSerial only detaches records: pointers taken earlier stay valid and can be added again,
// to the same definition or to another one.
TEST_F(StoreGraphTest, RemoveAllKeepsRecordsAliveAndARecordStandsInOneListOnce) {
    CKesDPMDPD* dpd = FindDpd(u"System", u"风管管材");
    const auto records = Serials(dpd);
    ASSERT_EQ(dpd->RemoveAllSerial(), KES::eOk);
    EXPECT_TRUE(Serials(dpd).empty());
    EXPECT_EQ(records[0]->GetValue(2), CString(u"镀锌钢板"));  // still alive
    ASSERT_EQ(dpd->AddSerial(records[2]), KES::eOk);
    EXPECT_EQ(dpd->AddSerial(records[2]), KES::eExists);
    CKesDPMLibraryManager* user = nullptr;
    ASSERT_EQ(Store().GetLibrary(u"User", user), KES::eOk);
    CKesDPMDPD* other = nullptr;
    ASSERT_EQ(user->CreateDPD(u"x", other), KES::eOk);
    // The refusal reaches across definitions: records[2] stands in dpd, so another definition may
    // not take it either. records[0] was detached by RemoveAllSerial and not put back, so it is
    // free to go there.
    EXPECT_EQ(other->AddSerial(records[2]), KES::eExists);
    EXPECT_EQ(other->AddSerial(nullptr), KES::eFailed);
    ASSERT_EQ(other->AddSerial(records[0]), KES::eOk);
    // Shows that the refused adds changed nothing: records[2] is still in its list, once.
    EXPECT_EQ(Serials(dpd), std::vector<CKesDPM_DPD_Serial*>{records[2]});
}

// A record can be made while no store is open; it still gets a GUID and a positive id, and takes
// values.
TEST_F(StoreGraphTest, RecordsMadeWithoutAnOpenStoreBelongToTheManager) {
    Store().Close();
    auto* orphan = new CKesDPM_DPD_Serial();
    orphan->SetValue(u"x", 2);
    EXPECT_EQ(orphan->GetGuid().GetLength(), 36);
    EXPECT_GT(orphan->GetObjectId(), 0);
    // Freed by the next OpenInMemory (LeakSanitizer checks).
    Store().OpenInMemory();
}

}  // namespace
}  // namespace storetest
