// The catalogue in a host that stays up: catalogues built and kept while others save, failed
// saves that are then given up, the store reloaded or closed under a catalogue, and records
// shared by two materials. Every test runs on a store file, as a host does (or in the server
// run on a schema of the test server).

#include <atomic>
#include <filesystem>
#include <set>

#include <unistd.h>

#include "CatalogueFixture.h"
#include "kes/testing/FileBytes.h"
#include "kes/testing/OtherSaves.h"
#include "kes/testing/StoreProbe.h"

namespace catalogue_test {
namespace {

using kes::testing::OtherSavesAtEveryLook;
using kes::testing::StoreProbe;

// Each test here works on one store, whose location CreateStoreFile puts in m_path for Reopen,
// NamesInFile and TearDown to use. Only the last location is remembered, so a test that creates a
// store in a loop has to close and remove it at the end of each round.
class HostLifetime : public CatalogueFixture {
protected:
    void TearDown() override {
        CatalogueFixture::TearDown();
        StoreProbe::Reset();
        if (!m_path.empty()) TestStores::Remove(m_path);
        if (!m_names.empty()) std::filesystem::remove(m_names);
    }

    // A store file holding the document, open, with the probe on it.
    void CreateStoreFile(const json& document) {
        // The process id keeps test programs running side by side apart, and the counter does the
        // same for calls within one process: process 4711 gets host-4711-0.kesdpm, then
        // host-4711-1.kesdpm. The names file is built from the plain file name and not from
        // m_path, because in a server run the store's location is no file.
        static std::atomic<int> counter{0};
        const std::string file = ::testing::TempDir() + "host-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter++) + ".kesdpm";
        m_path = TestStores::NewLocation(file);
        m_names = file + ".names";
        // A process id can come round again, so a store left by an earlier run may have this very
        // name.
        TestStores::Remove(m_path);
        ASSERT_EQ(Store()->Create(m_path), KES::eOk) << Store()->GetLastError();
        ASSERT_EQ(Store()->LoadDocument(document.dump()), KES::eOk) << Store()->GetLastError();
        ASSERT_EQ(Store()->SaveWork(), KES::eOk) << Store()->GetLastError();
        // Opening again makes the test start from what was really stored, and sets the probe back
        // so that the writes made here are not counted as the test's own.
        Reopen();
    }

    // The probe is attached anew after each Open, then reset, so WritesAsked counts from this
    // point. It returns void because the ASSERT macros leave the function by a plain return.
    void Reopen() {
        Store()->Close();
        ASSERT_EQ(Store()->Open(m_path), KES::eOk) << Store()->GetLastError();
        ASSERT_TRUE(StoreProbe::Attach());
        StoreProbe::Reset();
    }

    // The user materials' names of every type, as the store holds them now (read by another
    // program, so that nothing this process holds can answer).
    std::set<std::string> NamesInFile() const {
        // Being static, the set outlives the call. Without the clear below, names from an earlier
        // call would still be reported after their materials were deleted.
        static std::set<std::string> names;
        static std::string namesFile;  // where the other program puts them
        names.clear();
        namesFile = m_names;
        // The lambda captures nothing, so it takes the path as its argument and finds the output
        // file through the static set just before. Its exit code tells which step failed: 1 for
        // opening the store, 2 for Init.
        const int code = kes::testing::RunAsOtherProgram(
            [](const std::string& path) {
                if (CKesDPMManager::GetKesDPMManager()->Open(path) != KES::eOk) return 1;
                CMaterialManage manage;
                if (!manage.Init()) return 2;
                std::string all;
                for (int t = 0; t < manage.GetCount(); ++t) {
                    CMaterialTypeItem* pType = manage.GetItem(t);
                    for (int i = 0; i < pType->GetCountUser(); ++i) {
                        all += pType->GetItemUser(i)->GetMaterialName().ToUtf8() + "\n";
                    }
                }
                kes::testing::WriteBytes(namesFile, all);
                return 0;
            },
            m_path);
        EXPECT_EQ(code, 0);
        std::string all = kes::testing::ReadBytes(m_names);
        std::filesystem::remove(m_names);
        // Every name was written with a line feed after it, so the loop can stop when no further
        // one is found. For "ab\nc\n" it takes "ab" from 0 to 2, then "c" from 3 to 4, and finds
        // nothing from 5 on. An empty file gives an empty set, and two materials of the same name
        // show up once.
        for (std::size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos;
             start = end + 1) {
            names.insert(all.substr(start, end - start));
        }
        return names;
    }

    // Adds a user material in memory only; the caller still has to save. The name and the 名称
    // property are held separately, so both are set to agree. Null means that New refused, as it
    // does on a stale catalogue.
    static CMaterialLibItem* NewUser(CMaterialTypeItem* pType, const CString& name) {
        CMaterialLibItem* pItem = nullptr;
        pType->New(pItem);
        if (pItem == nullptr) return nullptr;
        pItem->SetMaterialName(name);
        pItem->GetPropW(CString(u"名称"))->SetPropVal(name);
        pType->Add(pItem);
        return pItem;
    }

    // Gives the first match in list order, or null, so tests use it both to fetch a material and
    // to show that one is absent. It looks at what this catalogue holds, which may differ from the
    // file.
    static CMaterialLibItem* UserNamed(CMaterialTypeItem* pType, const CString& name) {
        for (int i = 0; i < pType->GetCountUser(); ++i) {
            if (pType->GetItemUser(i)->GetMaterialName() == name) return pType->GetItemUser(i);
        }
        return nullptr;
    }

    std::string m_path;   // the store
    std::string m_names;  // a file for NamesInFile
};

// The user definitions declare no properties of their own; the value under 12 belongs to the 名称
// property declared by the system definition. Three duct materials let a test delete one and still
// see that its neighbours and the other type are untouched.
json TwoTypes() {
    return Catalogue(
        {DuctSystem({DuctRecord("s1", "镀锌钢板")}),
         Definition("保温材料", {Property(12, "名称", "Name")}, {11},
                    {Serial(11, "k1", {{12, "岩棉"}})})},
        {Definition("风管管材", {}, {},
                    {DuctRecord("u1", "甲"), DuctRecord("u2", "乙"), DuctRecord("u3", "丙")}),
         Definition("保温材料", {}, {}, {Serial(11, "w1", {{12, "我的棉"}})})});
}

// What NamesInFile returns for an unchanged TwoTypes: user materials of both types, no system
// ones. The two have to be changed together.
const std::set<std::string> kAllUsers = {"甲", "乙", "丙", "我的棉"};

// A host tells "no store there yet" from a failure by the status alone, on either backend,
// without a stat() or a query of its own.
TEST_F(HostLifetime, OpenOfAMissingStoreIsNotFoundAndCreateWithoutAPathIsRefused) {
    const std::string file =
        ::testing::TempDir() + "host-missing-" + std::to_string(::getpid()) + ".kesdpm";
    m_path = TestStores::NewLocation(file);
    TestStores::Remove(m_path);
    // Closed first, so that IsOpen being false below speaks about the failed Open and not about a
    // store opened earlier.
    Store()->Close();
    EXPECT_EQ(Store()->Open(m_path), KES::eNotFound);
    EXPECT_FALSE(Store()->GetLastError().empty());
    EXPECT_FALSE(Store()->IsOpen());
    EXPECT_FALSE(TestStores::Exists(m_path)) << "a failed open makes nothing";

    EXPECT_EQ(Store()->Create(""), KES::eInvalid);
    EXPECT_NE(Store()->GetLastError().find("no path"), std::string::npos)
        << Store()->GetLastError();
    EXPECT_FALSE(Store()->IsOpen());

    CreateStoreFile(TwoTypes());
    EXPECT_EQ(Store()->GetLastStatus(), KES::eOk);
    EXPECT_TRUE(Store()->IsOpen());
}

TEST_F(HostLifetime, AFailedSaveGivenUpNeverReachesTheFileWithAnotherSave) {
    CreateStoreFile(TwoTypes());
    {
        CMaterialManage dialog;
        ASSERT_TRUE(dialog.Init());
        CMaterialTypeItem* pDuct = dialog.GetDuctWindSet();
        pDuct->Delete(UserNamed(pDuct, u"乙"));
        // Fails a single write, so the later save by the other catalogue goes through. The block
        // then ends the dialog's life while its deletion is still unsaved, and 乙 must be in the
        // file afterwards.
        StoreProbe::FailWrites(KES::eBusy);
        ASSERT_FALSE(dialog.Save());
        EXPECT_EQ(Store()->GetLastStatus(), KES::eBusy);
    }  // given up: destroyed without another Save

    CMaterialManage other;
    ASSERT_TRUE(other.Init());
    // Only the property is edited, yet the file is expected to give the new text as the material's
    // name, since a later Init takes the name from the record.
    other.GetKeepHotSet()->GetItemUser(0)->GetPropW(CString(u"名称"))->SetPropVal(u"另一种棉");
    ASSERT_TRUE(other.Save());
    EXPECT_EQ(NamesInFile(), (std::set<std::string>{"甲", "乙", "丙", "另一种棉"}));
}

TEST_F(HostLifetime, AFailedSaveCanBeRetriedUntilItSucceeds) {
    CreateStoreFile(TwoTypes());
    CMaterialManage manage;
    ASSERT_TRUE(manage.Init());
    CMaterialTypeItem* pDuct = manage.GetDuctWindSet();
    pDuct->Delete(UserNamed(pDuct, u"甲"));
    ASSERT_NE(NewUser(pDuct, u"丁"), nullptr);
    // Two failures for two saves; the third gets through. The edits have to survive both refusals,
    // because nothing is edited again before the last Save: 甲 goes and 丁 comes.
    StoreProbe::FailWrites(KES::eIoError, 2);
    EXPECT_FALSE(manage.Save());
    EXPECT_FALSE(manage.Save());
    EXPECT_EQ(NamesInFile(), kAllUsers);
    EXPECT_TRUE(manage.Save());
    EXPECT_EQ(NamesInFile(), (std::set<std::string>{"乙", "丙", "丁", "我的棉"}));
}

TEST_F(HostLifetime, AnOlderCatalogueIsStaleAndRevivesNothing) {
    CreateStoreFile(TwoTypes());
    CMaterialManage older;  // a drop-down list's, say
    ASSERT_TRUE(older.Init());
    {
        CMaterialManage dialog;
        ASSERT_TRUE(dialog.Init());
        dialog.GetDuctWindSet()->Delete(UserNamed(dialog.GetDuctWindSet(), u"乙"));
        ASSERT_TRUE(dialog.Save());
        EXPECT_FALSE(dialog.IsStale()) << "its own save keeps it current";
    }
    EXPECT_TRUE(older.IsStale());
    CMaterialLibItem* pRefused = nullptr;
    older.GetDuctWindSet()->New(pRefused);
    EXPECT_EQ(pRefused, nullptr);
    EXPECT_EQ(Store()->GetLastStatus(), KES::eStale);
    older.GetKeepHotSet()->GetItemUser(0)->GetPropW(CString(u"名称"))->SetPropVal(u"改");
    EXPECT_FALSE(older.Save());
    EXPECT_EQ(Store()->GetLastStatus(), KES::eStale);
    // The count began at the Reopen inside CreateStoreFile. The stale catalogue's Save must
    // therefore be turned down before it asks for any write, or this would be 2.
    EXPECT_EQ(StoreProbe::WritesAsked(), 1) << "only the dialog's save reached the file";
    // What it holds it still answers.
    EXPECT_NE(UserNamed(older.GetDuctWindSet(), u"乙"), nullptr);

    // A second Init on the same object makes it current again and drops its refused edit. The save
    // that follows must not bring back 乙, which this catalogue still held a moment ago.
    ASSERT_TRUE(older.Init());
    EXPECT_FALSE(older.IsStale());
    ASSERT_NE(NewUser(older.GetDuctWindSet(), u"戊"), nullptr);
    ASSERT_TRUE(older.Save());
    EXPECT_EQ(NamesInFile(), (std::set<std::string>{"甲", "丙", "戊", "我的棉"}));
}

TEST_F(HostLifetime, ACatalogueOutlivesCloseOpenAndReloadWithoutDanglingOrWriting) {
    CreateStoreFile(TwoTypes());
    struct Change {
        const char* what;
        void (*apply)(CKesDPMManager& store, const std::string& path);
    };
    // Four ways in which the store's contents can be replaced under a living catalogue. None of
    // them changes the file, so all rounds can share one store.
    const Change changes[] = {
        {"close and open",
         [](CKesDPMManager& store, const std::string& path) {
             store.Close();
             ASSERT_EQ(store.Open(path), KES::eOk);
         }},
        {"close only", [](CKesDPMManager& store, const std::string&) { store.Close(); }},
        {"reload",
         [](CKesDPMManager& store, const std::string&) { ASSERT_EQ(store.Reload(), KES::eOk); }},
        {"discard of pending work",
         [](CKesDPMManager& store, const std::string&) {
             // The new definition is never saved. Throwing it away is enough to make the catalogue
             // stale, although the file stayed the same throughout.
             CKesDPMLibraryManager* pUser = nullptr;
             ASSERT_EQ(store.GetLibrary(u"User", pUser), KES::eOk);
             CKesDPMDPD* pDpd = nullptr;
             ASSERT_EQ(pUser->CreateDPD(u"新定义", pDpd), KES::eOk);
             ASSERT_EQ(store.DiscardWork(), KES::eOk);
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // The "close only" round leaves the store closed for the one after it.
        if (!Store()->IsOpen()) Reopen();
        auto pManage = std::make_unique<CMaterialManage>();
        ASSERT_TRUE(pManage->Init());
        CMaterialTypeItem* pDuct = pManage->GetDuctWindSet();
        CMaterialLibItem* pFirst = pDuct->GetItemUser(0);
        // Both edits stay unsaved on purpose: they give Save something to refuse, and the
        // catalogue something to keep answering afterwards, namely u1 with its new 名称 and a list
        // without u2.
        pDuct->Delete(pDuct->GetItemUser(1));
        pFirst->GetPropW(CString(u"名称"))->SetPropVal(u"改名");

        change.apply(*Store(), m_path);
        if (Store()->IsOpen()) StoreProbe::Attach();
        StoreProbe::Reset();

        EXPECT_TRUE(pManage->IsStale());
        EXPECT_FALSE(pManage->Save());
        EXPECT_EQ(Store()->GetLastStatus(), KES::eStale);
        // The store objects it points at stay alive while it does (the sanitizer build checks).
        EXPECT_EQ(pFirst->GetSerial()->GetGuid(), CString(u"u1"));
        EXPECT_EQ(pFirst->GetItem(0)->GetPropVal(), CString(u"改名"));
        EXPECT_EQ(UserGuids(pManage->GetDuctWindSet()), (std::vector<CString>{u"u1", u"u3"}));
        EXPECT_NEAR(pManage->GetDuctMaterialDensity(u"镀锌钢板(系统)"), 7850.0, 1e-9);
        // Destroyed before the writes are counted, so that a write made on destruction would be
        // noticed too.
        pManage.reset();
        EXPECT_EQ(StoreProbe::WritesAsked(), 0);
        EXPECT_EQ(NamesInFile(), kAllUsers);
    }
}

// Runs in the other program, where the result can only come back as an exit code: 1 for Open, 2
// for Init, 3 for a refused New, 4 for Save.
int AddMaterialAndSave(const std::string& path) {
    CKesDPMManager* store = CKesDPMManager::GetKesDPMManager();
    if (store->Open(path) != KES::eOk) return 1;
    CMaterialManage manage;
    if (!manage.Init()) return 2;
    CMaterialLibItem* pItem = nullptr;
    manage.GetDuctWindSet()->New(pItem);
    if (pItem == nullptr) return 3;
    pItem->SetMaterialName(u"别人的");
    pItem->GetPropW(CString(u"名称"))->SetPropVal(u"别人的");
    manage.GetDuctWindSet()->Add(pItem);
    return manage.Save() ? 0 : 4;
}

// Another program changes 甲's density and saves.
int ChangeMaterialAndSave(const std::string& path) {
    // The exit codes match those of AddMaterialAndSave, except that 3 here means that no user
    // material is called 甲.
    CKesDPMManager* store = CKesDPMManager::GetKesDPMManager();
    if (store->Open(path) != KES::eOk) return 1;
    CMaterialManage manage;
    if (!manage.Init()) return 2;
    CMaterialTypeItem* pDuct = manage.GetDuctWindSet();
    for (int i = 0; i < pDuct->GetCountUser(); ++i) {
        CMaterialLibItem* pItem = pDuct->GetItemUser(i);
        if (pItem->GetMaterialName() != CString(u"甲")) continue;
        pItem->GetPropW(CString(u"密度"))->SetPropVal(u"999");
        return manage.Save() ? 0 : 4;
    }
    return 3;
}

TEST_F(HostLifetime, AfterAConflictReloadShowsTheOtherSaveAndANewCatalogueSaves) {
    // Only a change of the same material conflicts: this program deletes what the other
    // changed (other materials both save: SharedStoreTest).
    CreateStoreFile(TwoTypes());
    CMaterialManage mine;
    ASSERT_TRUE(mine.Init());
    // The deletion has to come before the other program's save. Made on a catalogue that already
    // knew the new density, it would be no conflict, as the end of this test shows.
    mine.GetDuctWindSet()->Delete(UserNamed(mine.GetDuctWindSet(), u"甲"));
    ASSERT_EQ(kes::testing::RunAsOtherProgram(ChangeMaterialAndSave, m_path), 0);

    EXPECT_FALSE(mine.Save());
    EXPECT_EQ(Store()->GetLastStatus(), KES::eConflict);
    EXPECT_FALSE(Store()->GetLastError().empty());

    // Reload gives up this program's refused work and takes in the other's. That replaces what the
    // first catalogue was built on, so it becomes stale and a fresh one is needed to delete 甲
    // again.
    ASSERT_EQ(Store()->Reload(), KES::eOk);
    EXPECT_EQ(Store()->GetLastStatus(), KES::eOk);
    EXPECT_TRUE(Store()->GetLastError().empty()) << "the conflict is not reported again";
    EXPECT_TRUE(mine.IsStale());
    EXPECT_FALSE(mine.Save());

    CMaterialManage fresh;
    ASSERT_TRUE(fresh.Init());
    CMaterialLibItem* pTheirs = UserNamed(fresh.GetDuctWindSet(), u"甲");
    ASSERT_NE(pTheirs, nullptr) << "the refused deletion is gone";
    EXPECT_EQ(pTheirs->GetPropW(CString(u"密度"))->GetPropVal(), CString(u"999"));
    fresh.GetDuctWindSet()->Delete(pTheirs);
    ASSERT_TRUE(fresh.Save()) << Store()->GetLastError();
    EXPECT_EQ(NamesInFile(), (std::set<std::string>{"乙", "丙", "我的棉"}));
}

TEST_F(HostLifetime, AFailedReloadRefusesEverySaveUntilOneSucceeds) {
    CreateStoreFile(TwoTypes());
    ASSERT_EQ(kes::testing::RunAsOtherProgram(AddMaterialAndSave, m_path), 0);
    // The catalogue's Init takes the other save in as a reload would: it fails too.
    const OtherSavesAtEveryLook everyLook;
    // One failure is for the Reload and one for the look that Init takes at the store. Init still
    // succeeds, on the old contents, so 别人的 is missing. The second Reload finds no failure left.
    StoreProbe::FailReads(KES::eBusy, 2);
    EXPECT_EQ(Store()->Reload(), KES::eBusy);
    CMaterialManage manage;
    ASSERT_TRUE(manage.Init()) << "the store keeps what it held";
    EXPECT_EQ(UserNamed(manage.GetDuctWindSet(), u"别人的"), nullptr);
    manage.GetDuctWindSet()->Delete(UserNamed(manage.GetDuctWindSet(), u"甲"));
    EXPECT_FALSE(manage.Save());
    // The other program never touched 甲, so the deletion alone would not conflict. The save is
    // refused because the other's save is known but not yet taken in.
    EXPECT_EQ(Store()->GetLastStatus(), KES::eConflict);
    EXPECT_EQ(Store()->Reload(), KES::eOk);
    ASSERT_TRUE(manage.Init());
    EXPECT_NE(UserNamed(manage.GetDuctWindSet(), u"别人的"), nullptr);
}

TEST_F(HostLifetime, StatusDescribesTheLastCall) {
    CreateStoreFile(TwoTypes());
    CMaterialManage manage;
    ASSERT_TRUE(manage.Init());
    manage.GetDuctWindSet()->Delete(UserNamed(manage.GetDuctWindSet(), u"甲"));
    StoreProbe::FailWrites(KES::eBusy);
    ASSERT_FALSE(manage.Save());
    EXPECT_EQ(Store()->GetLastStatus(), KES::eBusy);
    ASSERT_TRUE(manage.Save());
    EXPECT_EQ(Store()->GetLastStatus(), KES::eOk) << "a success clears the failure";
    EXPECT_EQ(Store()->GetLastError(), "");

    // Each step pairs a failure with a success, to show that a status is replaced by the next call
    // and does not linger: a missing store, then a good Open; Init without a store, then Init with
    // one.
    EXPECT_NE(Store()->Open(m_path + ".missing"), KES::eOk);
    EXPECT_NE(Store()->GetLastStatus(), KES::eOk);
    ASSERT_EQ(Store()->Open(m_path), KES::eOk);
    EXPECT_EQ(Store()->GetLastStatus(), KES::eOk) << "a reopen clears it";

    Store()->Close();
    EXPECT_FALSE(manage.Init());
    EXPECT_EQ(Store()->GetLastStatus(), KES::eNoStore) << "no store is not a Cancel";
    EXPECT_FALSE(Store()->GetLastError().empty());
    ASSERT_EQ(Store()->Open(m_path), KES::eOk);
    ASSERT_TRUE(manage.Init());
    EXPECT_EQ(Store()->GetLastStatus(), KES::eOk);
}

TEST_F(HostLifetime, ARecordSharedByTwoMaterialsIsWrittenOnceAndNothingIsLost) {
    struct Sharing {
        const char* what;
        bool acrossTypes;
    };
    for (const Sharing sharing :
         {Sharing{"in one type", false}, Sharing{"across two types", true}}) {
        SCOPED_TRACE(sharing.what);
        CreateStoreFile(TwoTypes());
        CMaterialManage manage;
        ASSERT_TRUE(manage.Init());
        CMaterialTypeItem* pDuct = manage.GetDuctWindSet();
        // Within one type the second duct material is made to refer to u1, leaving u2 without a
        // holder; across types it is the insulation material, leaving w1. A save that wrote just
        // the records its materials refer to would lose that one, or write u1 twice.
        CMaterialTypeItem* pTarget = sharing.acrossTypes ? manage.GetKeepHotSet() : pDuct;
        // Both now refer to the duct record u1; the target's own record is held by no one.
        *pTarget->GetItemUser(sharing.acrossTypes ? 0 : 1) = *pDuct->GetItemUser(0);

        ASSERT_TRUE(manage.Save()) << Store()->GetLastError();
        const std::vector<CString> ducts = RecordGuids(u"User", u"风管管材");
        EXPECT_EQ(std::count(ducts.begin(), ducts.end(), CString(u"u1")), 1);
        EXPECT_EQ(ducts.size(), 3u) << "no record dropped";
        EXPECT_EQ(RecordGuids(u"User", u"保温材料"), std::vector<CString>{u"w1"});
        ASSERT_TRUE(manage.Save()) << "and again";

        // Another catalogue's save writes no shortened list.
        CMaterialManage other;
        ASSERT_TRUE(other.Init());
        ASSERT_NE(NewUser(other.GetDuctWindSet(), u"丁"), nullptr);
        ASSERT_TRUE(other.Save());
        std::set<std::string> expected = {"甲", "乙", "丙", "我的棉", "丁"};
        EXPECT_EQ(NamesInFile(), expected);
        // The next round creates a store under a new name, and TearDown knows only the last one.
        Store()->Close();
        TestStores::Remove(m_path);
    }
}

TEST_F(HostLifetime, ASaveOfSeveralTypesIsAllOrNothing) {
    // The n-th write of the store fails; a save that says it failed left nothing in the
    // file, one that says it succeeded left both changes.
    for (const int failingWrite : {0, 1}) {
        SCOPED_TRACE(failingWrite);
        CreateStoreFile(TwoTypes());
        CMaterialManage manage;
        ASSERT_TRUE(manage.Init());
        manage.GetDuctWindSet()->Delete(UserNamed(manage.GetDuctWindSet(), u"丙"));
        manage.GetKeepHotSet()->GetItemUser(0)->GetPropW(CString(u"名称"))->SetPropVal(u"新棉");
        StoreProbe::FailWrites(KES::eIoError, 1, failingWrite);
        if (manage.Save()) {
            EXPECT_EQ(NamesInFile(), (std::set<std::string>{"甲", "乙", "新棉"}));
        } else {
            EXPECT_EQ(NamesInFile(), kAllUsers);
            // NamesInFile has shown that the file is unchanged; this asks the store open in this
            // process, where a half-made save could still be waiting for the next one.
            EXPECT_EQ(RecordGuids(u"User", u"风管管材"),
                      (std::vector<CString>{u"u1", u"u2", u"u3"}))
                << "nothing of it is left pending";
        }
        Store()->Close();
        TestStores::Remove(m_path);
    }
}

}  // namespace
}  // namespace catalogue_test
