// A catalogue's unsaved work brought over onto what another program saved meanwhile: the
// other program is the kesmaterial tool, run on the same store file or server between this
// catalogue's Init and its Save.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CatalogueFixture.h"
#include "kes/testing/FileBytes.h"
#include "kes/testing/RunProgram.h"
#include "kes/testing/StoreProbe.h"
#include "kes/testing/TestServer.h"
#include "kesmaterial/CMaterialMerge.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/CMaterialUndoStep.h"

namespace catalogue_test {
namespace {

using kes::testing::TestServer;

// The user materials of both types, each as "name:density:short" (insulation: the name).
struct Shown {
    // Entries stand in list order, so comparing two Shown values checks the order of the materials
    // as well as their values.
    std::vector<std::string> duct;
    std::vector<std::string> wool;
    bool operator==(const Shown&) const = default;
};

// GoogleTest finds this through the namespace of Shown and prints both lists when a comparison
// fails, duct first.
void PrintTo(const Shown& shown, std::ostream* os) {
    for (const auto* list : {&shown.duct, &shown.wool}) {
        *os << "[";
        for (const auto& text : *list) *os << " " << text;
        *os << " ]";
    }
}

// Reads the catalogue in memory, unsaved work included. To see the store's state, pass a catalogue
// freshly read from it, as Stored does.
Shown ShownBy(CMaterialManage& manage) {
    Shown shown;
    CMaterialTypeItem* pDuct = manage.GetItemSetByType(CString(u"风管管材"));
    CMaterialTypeItem* pWool = manage.GetItemSetByType(CString(u"保温材料"));
    // A type that is not there gives an empty list. A duct material must have both 密度 and 缩写,
    // because their values are read without a null check.
    for (int i = 0; pDuct != nullptr && i < pDuct->GetCountUser(); ++i) {
        CMaterialLibItem* pItem = pDuct->GetItemUser(i);
        shown.duct.push_back(pItem->GetMaterialName().ToUtf8() + ":" +
                             pItem->GetPropW(CString(u"密度"))->GetPropVal().ToUtf8() + ":" +
                             pItem->GetPropW(CString(u"缩写"))->GetPropVal().ToUtf8());
    }
    for (int i = 0; pWool != nullptr && i < pWool->GetCountUser(); ++i)
        shown.wool.push_back(pWool->GetItemUser(i)->GetMaterialName().ToUtf8());
    return shown;
}

// The state each case starts from. The expected results build on it: untouched duct materials read
// 7850:ST, while materials made during a test read GB, so the abbreviation tells old from new. A
// change here changes nearly every expected list below.
json Library() {
    return Catalogue(
        {DuctSystem({DuctRecord("s1", "镀锌钢板")}),
         Definition("保温材料", {Property(12, "名称", "Name")}, {11},
                    {Serial(11, "k1", {{12, "岩棉"}})})},
        {Definition("风管管材", {}, {},
                    {DuctRecord("u1", "甲"), DuctRecord("u2", "乙"), DuctRecord("u3", "丙")}),
         Definition("保温材料", {}, {}, {Serial(11, "w1", {{12, "我的棉"}})})});
}

// Tests name a material by its GUID because names and positions change under the edits, while u1
// still means the same record after a rename or a move.
CMaterialLibItem* ByGuid(CMaterialManage& manage, const char16_t* guid) {
    return manage.FindItem(CString(guid));
}

void SetValue(CMaterialManage& manage, const char16_t* guid, const char16_t* prop,
              const char16_t* text) {
    CMaterialLibItem* pItem = ByGuid(manage, guid);
    // A failed ASSERT leaves only this helper. The calling test runs on, so its later checks may
    // fail as well.
    ASSERT_NE(pItem, nullptr);
    // The name has its own setter; other values are set through their property object, which the
    // material must have.
    if (CString(prop) == CString(u"名称")) {
        pItem->SetMaterialName(CString(text));
    } else {
        pItem->GetPropW(CString(prop))->SetPropVal(CString(text));
    }
}

void Delete(CMaterialManage& manage, const char16_t* guid) {
    CMaterialTypeItem* pType = nullptr;
    // The search also gives the type that holds the material, since it is the type that deletes.
    CMaterialLibItem* pItem = manage.FindItem(CString(guid), &pType);
    ASSERT_NE(pItem, nullptr);
    pType->Delete(pItem);
}

void Add(CMaterialManage& manage, const char16_t* type, const char16_t* name,
         const char16_t* density = u"7850") {
    CMaterialTypeItem* pType = manage.GetItemSetByType(CString(type));
    CMaterialLibItem* pItem = nullptr;
    // New only makes the material. It joins the type's list with the Add below, once its values
    // are set.
    pType->New(pItem);
    ASSERT_NE(pItem, nullptr);
    pItem->SetMaterialName(CString(name));
    // Insulation has no 密度 in Library, so the default density is passed over for it.
    if (CMaterialLibPropVal* pDensity = pItem->GetPropW(CString(u"密度")))
        pDensity->SetPropVal(CString(density));
    pType->Add(pItem);
}

// A command on one material (guid), then taken back as the library dialog's undo does;
// bValues: the command changes its values.
void TakenBack(CMaterialManage& manage, const char16_t* guid, bool bValues,
               const std::function<void(CMaterialTypeItem&, CMaterialLibItem&)>& command) {
    CMaterialTypeItem* pType = nullptr;
    CMaterialLibItem* pItem = manage.FindItem(CString(guid), &pType);
    ASSERT_NE(pItem, nullptr);
    CMaterialUndoStep step;
    // The step has to see the material before the command and again after it; the difference is
    // what Undo takes back.
    step.NoteBefore(*pType, *pItem, bValues);
    command(*pType, *pItem);
    step.NoteAfter();
    // Makes sure the command did something. With an empty step the undo would do nothing, and the
    // case would pass without testing it.
    ASSERT_FALSE(step.IsEmpty());
    step.Undo();
}

// Each test runs once on a store file and once on a server, chosen by the parameter. SetUp leaves
// a saved Library open in the store, Other changes that store from a separate process, and Stored
// reads back what it then holds.
class MaterialMerge : public CatalogueFixture, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        CatalogueFixture::SetUp();
        // The process id keeps test processes running side by side apart, and the counter keeps
        // the tests within one process apart.
        static std::atomic<int> counter{0};
        m_dir = std::filesystem::path(::testing::TempDir()) /
                ("merge-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(m_dir);
        if (GetParam() == "server") {
            // The skip returns from SetUp with no store created. TearDown still runs and removes
            // the directory made above.
            if (!TestServer::Available()) GTEST_SKIP() << "no test server (run through ctest)";
            m_store = TestServer::StoreUri(TestServer::UniqueName("merge"));
        } else {
            m_store = (m_dir / "store.kesdpm").string();
        }
        ASSERT_EQ(Store()->Create(m_store), KES::eOk) << Store()->GetLastError();
        ASSERT_EQ(Store()->LoadDocument(Library().dump()), KES::eOk) << Store()->GetLastError();
        ASSERT_EQ(Store()->SaveWork(), KES::eOk) << Store()->GetLastError();
        // Closed and opened again, so that the test works on what was really stored and not on
        // what creating it left in memory.
        Store()->Close();
        ASSERT_EQ(Store()->Open(m_store), KES::eOk) << Store()->GetLastError();
        // Attached to the reopened store, so that a test can make its reads fail with FailReads.
        ASSERT_TRUE(StoreProbe::Attach());
    }
    void TearDown() override {
        // The base class finishes first, because a file store lies inside the directory that is
        // removed next.
        CatalogueFixture::TearDown();
        std::filesystem::remove_all(m_dir);
    }

    // The other program: kesmaterial with these arguments on the same store.
    kes::testing::ProgramRun Other(std::vector<std::string> args) {
        // The program and the store go in front of the command: {"delete", "u2"} runs as
        // kesmaterial --store, the store's name, delete u2.
        args.insert(args.begin(), {KESMATERIAL_PATH, "--store", m_store});
        return kes::testing::RunProgram(std::move(args), m_dir);
    }

    // What the store holds now, read again from the file or the server.
    Shown Stored() {
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value.
        EXPECT_EQ(Store()->Reload(), KES::eOk) << Store()->GetLastError();
        // A second catalogue, so that the answer comes from the store and not from the memory of
        // the catalogue under test.
        CMaterialManage fresh;
        EXPECT_TRUE(fresh.Init());
        return ShownBy(fresh);
    }

    std::filesystem::path m_dir;
    std::string m_store;
};

// The last argument names the runs after their back end, so a failure shows whether file or server
// was in use.
INSTANTIATE_TEST_SUITE_P(Backends, MaterialMerge, ::testing::Values("file", "server"),
                         [](const ::testing::TestParamInfo<std::string>& test) {
                             return test.param;
                         });

using Kind = MaterialMergeConflict::Kind;

struct ConflictSeen {
    Kind eKind;
    std::string myName;
    // Empty when the other program deleted the material, as no name is left on its side.
    std::string theirName;
    bool operator==(const ConflictSeen&) const = default;
};

void PrintTo(const ConflictSeen& c, std::ostream* os) {
    *os << "{" << static_cast<int>(c.eKind) << " " << c.myName << " / " << c.theirName << "}";
}

// For each case the catalogue is read first, then changed, then the tool saves its own changes,
// and only then does the catalogue save. That order makes the catalogue's starting point older
// than the store. A refused Save goes through Prepare, the choices and then Finish or Carry, and
// both ways must end in the same result.
TEST_P(MaterialMerge, EveryCaseKeepsBothSidesWorkAndListsWhatBothChanged) {
    const struct Case {
        const char* name;
        std::function<void(CMaterialManage&)> mine;
        std::vector<std::vector<std::string>> theirs;  // kesmaterial commands, in order
        bool bKeepMine;
        std::vector<ConflictSeen> conflicts;
        std::vector<std::string> renamed;  // given names
        Shown result;
    } cases[] = {
        {"disjoint edits",
         [](CMaterialManage& m) { SetValue(m, u"u1", u"密度", u"7900"); },
         {{"set", "u2", "密度=8000"}, {"new", "保温材料", "名称=别人的棉"}},
         true,
         {},
         {},
         {{"甲:7900:ST", "乙:8000:ST", "丙:7850:ST"}, {"我的棉", "别人的棉"}}},
        {"both edited one material, mine kept over theirs",
         [](CMaterialManage& m) { SetValue(m, u"u1", u"密度", u"7900"); },
         {{"set", "u1", "缩写=XX"}},
         true,
         {{Kind::BOTH_EDITED, "甲", "甲"}},
         {},
         {{"甲:7900:XX", "乙:7850:ST", "丙:7850:ST"}, {"我的棉"}}},
        {"both edited one value, theirs taken; my other work stays",
         [](CMaterialManage& m) {
             SetValue(m, u"u1", u"密度", u"7900");
             // Taking theirs for u1 must not cost this rename: the choice counts for one
             // conflicting material, not for all of my work.
             SetValue(m, u"u2", u"名称", u"乙二");
         },
         {{"set", "u1", "密度=8100", "名称=甲一"}},
         false,
         {{Kind::BOTH_EDITED, "甲", "甲一"}},
         {},
         {{"甲一:8100:ST", "乙二:7850:ST", "丙:7850:ST"}, {"我的棉"}}},
        {"they deleted what I edited, mine kept: it comes back",
         [](CMaterialManage& m) { SetValue(m, u"u2", u"密度", u"7900"); },
         {{"delete", "u2"}},
         true,
         {{Kind::THEY_DELETED, "乙", ""}},
         {},
         {{"甲:7850:ST", "丙:7850:ST", "乙:7900:ST"}, {"我的棉"}}},
        {"they deleted what I edited, theirs taken",
         [](CMaterialManage& m) { SetValue(m, u"u2", u"密度", u"7900"); },
         {{"delete", "u2"}},
         false,
         {{Kind::THEY_DELETED, "乙", ""}},
         {},
         {{"甲:7850:ST", "丙:7850:ST"}, {"我的棉"}}},
        {"I deleted what they edited, mine kept",
         [](CMaterialManage& m) { Delete(m, u"u3"); },
         {{"set", "u3", "密度=9000"}},
         true,
         {{Kind::I_DELETED, "丙", "丙"}},
         {},
         {{"甲:7850:ST", "乙:7850:ST"}, {"我的棉"}}},
        {"I deleted what they edited, theirs taken",
         [](CMaterialManage& m) { Delete(m, u"u3"); },
         {{"set", "u3", "密度=9000"}},
         false,
         {{Kind::I_DELETED, "丙", "丙"}},
         {},
         {{"甲:7850:ST", "乙:7850:ST", "丙:9000:ST"}, {"我的棉"}}},
        {"both deleted one material: nothing to decide",
         [](CMaterialManage& m) {
             Delete(m, u"u3");
             // A change beside the double deletion, so that my side still has something that must
             // arrive.
             SetValue(m, u"w1", u"名称", u"我的新棉");
         },
         {{"delete", "u3"}},
         true,
         {},
         {},
         {{"甲:7850:ST", "乙:7850:ST"}, {"我的新棉"}}},
        {"both added one name in a type: mine becomes the copy",
         [](CMaterialManage& m) { Add(m, u"风管管材", u"丁", u"7000"); },
         {{"new", "风管管材", "名称=丁", "密度=6000"}},
         true,
         {},
         {"丁-副本"},
         {{"甲:7850:ST", "乙:7850:ST", "丙:7850:ST", "丁:6000:GB", "丁-副本:7000:GB"}, {"我的棉"}}},
        {"I renamed to a name they added meanwhile",
         [](CMaterialManage& m) { SetValue(m, u"u1", u"名称", u"钢"); },
         {{"new", "风管管材", "名称=钢"}},
         true,
         {},
         {"钢-副本"},
         {{"钢-副本:7850:ST", "乙:7850:ST", "丙:7850:ST", "钢:7850:GB"}, {"我的棉"}}},
        {"I swapped two names, they edited a third: both, whatever the order of the writes",
         [](CMaterialManage& m) {
             // The stored names are 甲 and 乙, so whichever of the two renames is written first
             // meets a name still in use. The empty list of given names demands that no -副本 comes
             // of that.
             SetValue(m, u"u1", u"名称", u"乙");
             SetValue(m, u"u2", u"名称", u"甲");
         },
         {{"set", "u3", "密度=8000"}},
         true,
         {},
         {},
         {{"乙:7850:ST", "甲:7850:ST", "丙:8000:ST"}, {"我的棉"}}},
        {"I reordered, they added and edited: my order, their addition after what it followed",
         [](CMaterialManage& m) {
             CMaterialTypeItem* pDuct = m.GetItemSetByType(CString(u"风管管材"));
             // My order is 丙 甲 乙. The tool adds 戊 after 丙, the last one in its order, so in the
             // result 戊 follows 丙 at the front and does not go to the end.
             ASSERT_TRUE(pDuct->MoveUser(ByGuid(m, u"u3"), 0));
         },
         {{"new", "风管管材", "名称=戊"}, {"set", "u1", "密度=8000"}},
         true,
         {},
         {},
         {{"丙:7850:ST", "戊:7850:GB", "甲:8000:ST", "乙:7850:ST"}, {"我的棉"}}},
        {"they reordered, I added and deleted: their order, my addition at the end",
         [](CMaterialManage& m) {
             // The tool's order is 丙 甲 乙. Without the deleted 乙, and with 己 at the end, that gives
             // 丙 甲 己.
             Delete(m, u"u2");
             Add(m, u"风管管材", u"己");
         },
         {{"move", "u3", "first"}},
         true,
         {},
         {},
         {{"丙:7850:ST", "甲:7850:ST", "己:7850:GB"}, {"我的棉"}}},
        // Work taken back is no work: what the other program did to it stands, unasked.
        {"I moved and took it back, they reordered: their order",
         [](CMaterialManage& m) {
             // Real work next to the one taken back, so the catalogue still has a change to save.
             // The cases below do the same.
             SetValue(m, u"u2", u"密度", u"7900");
             // False, because a move changes the place of the material and none of its values.
             TakenBack(m, u"u3", false, [](CMaterialTypeItem& type, CMaterialLibItem& item) {
                 ASSERT_TRUE(type.MoveUser(&item, 0));
             });
         },
         {{"move", "u1", "last"}},
         true,
         {},
         {},
         {{"乙:7900:ST", "丙:7850:ST", "甲:7850:ST"}, {"我的棉"}}},
        {"I deleted and took it back, they edited it: theirs, no conflict",
         [](CMaterialManage& m) {
             SetValue(m, u"u2", u"密度", u"7900");
             TakenBack(m, u"u3", false, [](CMaterialTypeItem& type, CMaterialLibItem& item) {
                 // The undoable deletion, since the step has to bring this same material back.
                 type.DeleteUndoable(&item);
             });
         },
         {{"set", "u3", "密度=9000"}},
         true,
         {},
         {},
         {{"甲:7850:ST", "乙:7900:ST", "丙:9000:ST"}, {"我的棉"}}},
        {"I edited and took it back, they edited it: theirs, no conflict",
         [](CMaterialManage& m) {
             SetValue(m, u"u2", u"密度", u"7900");
             // True, because the command changes values, and the undo must restore both the name
             // and the density. If either stayed behind as a change of mine, the tool's edit of u1
             // would show up as a conflict.
             TakenBack(m, u"u1", true, [](CMaterialTypeItem&, CMaterialLibItem& item) {
                 item.SetMaterialName(CString(u"甲二"));
                 item.GetPropW(CString(u"密度"))->SetPropVal(CString(u"7000"));
             });
         },
         {{"set", "u1", "密度=8000"}},
         true,
         {},
         {},
         {{"甲:8000:ST", "乙:7900:ST", "丙:7850:ST"}, {"我的棉"}}},
        {"I added and took it back: nothing of it",
         [](CMaterialManage& m) {
             SetValue(m, u"u2", u"密度", u"7900");
             CMaterialTypeItem* pDuct = m.GetItemSetByType(CString(u"风管管材"));
             Add(m, u"风管管材", u"己");
             CMaterialUndoStep step;
             // Index 3 is the new material, behind u1, u2 and u3. An addition is noted after it is
             // made, as there is no earlier state to note.
             step.NoteAdded(*pDuct, *pDuct->GetItemUser(3));
             step.NoteAfter();
             step.Undo();
         },
         {{"new", "风管管材", "名称=戊"}},
         true,
         {},
         {},
         {{"甲:7850:ST", "乙:7900:ST", "丙:7850:ST", "戊:7850:GB"}, {"我的棉"}}},
    };
    // Finish with the choices made, or (the dialog's Cancel in the list, then its next OK)
    // Carry, the other program's side taken where chosen, and a plain Save: the same result.
    for (const bool bCarried : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(bCarried ? "carried, then decided and saved" : "finished");
            // The cases share one store, so each puts Library back first and does not see what the
            // previous case left.
            ASSERT_EQ(Store()->LoadDocument(Library().dump()), KES::eOk) << Store()->GetLastError();
            ASSERT_EQ(Store()->SaveWork(), KES::eOk) << Store()->GetLastError();
            CMaterialManage mine;
            ASSERT_TRUE(mine.Init());
            c.mine(mine);
            // Kept to prove below that Prepare and the choices leave the catalogue as it was.
            const Shown before = ShownBy(mine);
            for (const auto& command : c.theirs) {
                const kes::testing::ProgramRun tool = Other(command);
                // If the tool failed, its side would be absent and the case would compare the
                // wrong thing, so the test stops here.
                ASSERT_EQ(tool.exitCode, 0) << tool.err;
            }

            // Both stores merge what touches different records on their own.
            if (mine.Save()) {
                // The store may merge on its own only where nothing has to be decided or renamed.
                // A Save that succeeds in another case would have passed over a clash.
                EXPECT_TRUE(c.conflicts.empty() && c.renamed.empty());
            } else {
                // Read before the merge makes its own calls on the store, which can replace the
                // last status.
                const KES::ErrorStatus status = Store()->GetLastStatus();
                EXPECT_TRUE(status == KES::eConflict || status == KES::eStale) << status;
                CMaterialMerge merge(mine);
                ASSERT_TRUE(merge.Prepare()) << Store()->GetLastError();
                std::vector<ConflictSeen> seen;
                // By reference, because the choice set below must reach the merge's own list; on a
                // copy it would have no effect on Finish.
                for (auto& conflict : merge.GetConflicts()) {
                    seen.push_back({conflict.eKind, conflict.strMyName.ToUtf8(),
                                    conflict.strTheirName.ToUtf8()});
                    // The conflicts in the table all concern u1, u2 or u3, which are duct
                    // materials.
                    EXPECT_EQ(conflict.strTypeName, CString(u"风管管材"));
                    conflict.bKeepMine = c.bKeepMine;
                }
                EXPECT_EQ(seen, c.conflicts);
                EXPECT_EQ(ShownBy(mine), before) << "nothing changes before Finish";
                if (bCarried) {
                    ASSERT_TRUE(merge.Carry()) << Store()->GetLastError();
                    EXPECT_FALSE(mine.IsStale()) << "the catalogue works on what the store holds";
                    // Carry alone keeps my side, so there is nothing to do for bKeepMine. For the
                    // other choice, my values are replaced here, before the Save writes them.
                    if (!c.bKeepMine) CMaterialMerge::TakeTheirs(mine, merge.GetConflicts());
                    ASSERT_TRUE(mine.Save()) << Store()->GetLastError();
                } else {
                    ASSERT_TRUE(merge.Finish()) << Store()->GetLastError();
                }
                std::vector<std::string> renamed;
                for (const auto& rename : merge.GetRenamed())
                    renamed.push_back(rename.strGiven.ToUtf8());
                EXPECT_EQ(renamed, c.renamed);
                EXPECT_FALSE(mine.IsStale());
                EXPECT_EQ(ShownBy(mine), c.result) << "the catalogue holds the result";
            }
            // Outside the branch, so it also covers a Save that the store merged by itself. It
            // comes last because Stored reloads the store that mine works on.
            EXPECT_EQ(Stored(), c.result);
        }
}

// A material that comes back keeps its GUID, and the merged catalogue saves on.
TEST_P(MaterialMerge, AMaterialKeepsItsGuidAndTheMergedCatalogueSavesAgain) {
    CMaterialManage mine;
    ASSERT_TRUE(mine.Init());
    SetValue(mine, u"u2", u"密度", u"7900");
    Add(mine, u"保温材料", u"新棉");
    // Index 1 is the added material, behind w1. The GUID is noted now, to find the same material
    // after the merge whatever its place.
    const CString strNewGuid =
        mine.GetItemSetByType(CString(u"保温材料"))->GetItemUser(1)->GetGUID();
    ASSERT_EQ(Other({"delete", "u2"}).exitCode, 0);
    ASSERT_FALSE(mine.Save());

    CMaterialMerge merge(mine);
    ASSERT_TRUE(merge.Prepare()) << Store()->GetLastError();
    ASSERT_EQ(merge.GetConflicts().size(), 1U);
    ASSERT_TRUE(merge.Finish()) << Store()->GetLastError();
    EXPECT_NE(ByGuid(mine, u"u2"), nullptr);
    EXPECT_NE(mine.FindItem(strNewGuid), nullptr);

    // A further edit of the material that came back. Its plain Save must go through without
    // another merge, which shows that the catalogue now starts from the merged state.
    SetValue(mine, u"u2", u"密度", u"7901");
    ASSERT_TRUE(mine.Save()) << Store()->GetLastError();
    // u2 was gone from the store, so it returns at the end of the list, with the density of the
    // second edit.
    EXPECT_EQ(Stored().duct, (std::vector<std::string>{"甲:7850:ST", "丙:7850:ST", "乙:7901:ST"}));
    CMaterialManage fresh;
    ASSERT_TRUE(fresh.Init());
    EXPECT_NE(fresh.FindItem(strNewGuid), nullptr);
}

// A host's catalogue that saved before: what it saved is no work any more, so only what it
// changed since is brought over, and the other program's change of what it saved then is
// no conflict.
TEST_P(MaterialMerge, ACatalogueThatSavedBeforeBringsOverOnlyWhatItChangedSince) {
    CMaterialManage mine;
    ASSERT_TRUE(mine.Init());
    SetValue(mine, u"u1", u"密度", u"7900");
    Add(mine, u"保温材料", u"新棉");
    ASSERT_TRUE(mine.Save()) << Store()->GetLastError();
    // Both commands change u1, which the catalogue still holds as 7900:ST from its own earlier
    // save.
    ASSERT_EQ(Other({"set", "u1", "密度=8000"}).exitCode, 0);
    ASSERT_EQ(Other({"set", "u1", "缩写=B2"}).exitCode, 0);
    SetValue(mine, u"u2", u"密度", u"7600");
    // The store takes the change of another material on its own.
    ASSERT_TRUE(mine.Save()) << Store()->GetLastError();
    const Shown stored = Stored();
    // Had the catalogue counted its saved 7900 as work still to do, u1 would read 7900 here.
    // Instead the tool's 8000 and B2 stand, and 7600 for u2 is added.
    EXPECT_EQ(stored.duct, (std::vector<std::string>{"甲:8000:B2", "乙:7600:ST", "丙:7850:ST"}));
    EXPECT_EQ(stored.wool, (std::vector<std::string>{"我的棉", "新棉"})) << "saved once, not twice";
}

// Nothing is lost when the merge itself fails: the store cannot be read again, or a third
// program saves between the reload and the merged save. The catalogue keeps its work, and
// the next merge lands all of it.
TEST_P(MaterialMerge, AMergeThatFailsLosesNothingAndTheNextOneLands) {
    CMaterialManage mine;
    ASSERT_TRUE(mine.Init());
    // An edit, a deletion and an addition, so that each kind of work has to survive the failures
    // below. The edit of u1 also clashes with the tool's.
    SetValue(mine, u"u1", u"密度", u"7900");
    Delete(mine, u"u3");
    Add(mine, u"风管管材", u"丁");
    const Shown before = ShownBy(mine);
    ASSERT_EQ(Other({"set", "u1", "缩写=A1"}).exitCode, 0);
    ASSERT_FALSE(mine.Save());

    {
        // Prepare has to read the store again, and this makes that read fail. The probe is reset
        // before the block ends, or the next merge would fail too.
        StoreProbe::FailReads(KES::eBusy);
        CMaterialMerge merge(mine);
        EXPECT_FALSE(merge.Prepare());
        EXPECT_EQ(Store()->GetLastStatus(), KES::eBusy);
        StoreProbe::Reset();
    }
    EXPECT_EQ(ShownBy(mine), before);
    {
        CMaterialMerge merge(mine);
        ASSERT_TRUE(merge.Prepare()) << Store()->GetLastError();
        // Saved after Prepare has read the store, so what the merge is based on is out of date by
        // the time Finish writes.
        ASSERT_EQ(Other({"set", "u1", "缩写=A2"}).exitCode, 0);
        EXPECT_FALSE(merge.Finish());
        const KES::ErrorStatus status = Store()->GetLastStatus();
        EXPECT_TRUE(status == KES::eConflict || status == KES::eStale) << status;
    }
    // The failed Finish had already worked out a merged result, yet the catalogue must show my own
    // unsaved work just as before.
    EXPECT_EQ(ShownBy(mine), before);
    // A new merge, whose Prepare reads the store again and so starts from A2.
    CMaterialMerge merge(mine);
    ASSERT_TRUE(merge.Prepare()) << Store()->GetLastError();
    ASSERT_TRUE(merge.Finish()) << Store()->GetLastError();
    // u1 takes its density from me and its abbreviation from the last tool run, because the two
    // sides changed different values. 丙 stays deleted, and 丁 arrives once, in spite of the failed
    // attempts.
    EXPECT_EQ(Stored().duct, (std::vector<std::string>{"甲:7900:A2", "乙:7850:ST", "丁:7850:GB"}));
}

}  // namespace
}  // namespace catalogue_test
