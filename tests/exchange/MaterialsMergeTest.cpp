// The merge by GUID: each row of its table against the same small store, what it adds,
// replaces, renames and refuses, and that a refused merge leaves the catalogue exactly as
// it was.

#include <functional>

#include "ExchangeFixture.h"
#include "kesdpm/CKesDPMDPD.h"
#include "kesmaterial/MaterialValueCheck.h"
#include "kesmaterial/exchange/MaterialsMerge.h"
#include "kes/testing/UserTexts.h"

namespace exchange_test {
namespace {

// Drives the merge of a materials file into a catalogue from a table, where a row gives a policy,
// a file and the result to expect. Each row runs twice, once with a file that is kept and once
// with one that is moved in, and a shared helper checks both reports. The helper then saves and
// restarts the catalogue, so that names and values are judged by what reached the store. Separate
// tests cover what needs other steps: the dry run, the order of conflicts, the name index after a
// merge and a stored name that the editor now refuses.
struct MergeCase {
    const char* name;
    ConflictPolicy policy;
    MaterialsFile file;
    std::string summary;  // empty: refused
    // Counts conflicts found, whether or not the policy settled them: a skipped change gives 1. A
    // refusal such as a system GUID is no conflict and gives 0.
    std::size_t conflicts;
    std::string refusal;             // a part of the first refusal, when refused
    std::vector<std::string> names;  // 风管管材's user names afterwards
    // What else must hold afterwards (the catalogue restarted after the save).
    std::function<void(CMaterialTypeItem& duct)> check = nullptr;
};

// GoogleTest finds this by overload and prints the row's name in a failure; without it the
// parameter would appear as raw bytes.
void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.name; }

// The fixture's two user names in list order, expected wherever a merge is refused, skips, or
// replaces without touching a name.
const std::vector<std::string> kBefore = {"甲板", "乙板"};
const char* const kUnchanged1 = "added 0, replaced 0, renamed 0, unchanged 1, skipped 0";

std::vector<MergeCase> Cases() {
    const auto fail = ConflictPolicy::Fail;
    const auto skip = ConflictPolicy::Skip;
    const auto replace = ConflictPolicy::Replace;
    const auto rename = ConflictPolicy::Rename;
    // Has the GUID and name of a stored material and another density, so the conflict is one of
    // content. The abbreviation is left out on purpose, to show what happens to values that are
    // not given.
    const MaterialEntry changedA = Entry(kGuidA, {{"名称", "甲板"}, {"密度", "8000"}});
    // A GUID unknown to the store with the name of 乙板, so the conflict is one of the name alone.
    const MaterialEntry takenB =
        Entry("e0000000-0000-4000-8000-000000000002", {{"名称", "乙板"}, {"密度", "100"}});
    // New names are settled in file order. With 乙板 stored, the entries 乙板, 乙板 and 乙板-2 become
    // 乙板-2, 乙板-3 and 乙板-2-2, since the first has already taken the name the third asks for. Under
    // Replace two materials may swap names, as both names become free in the same merge, but
    // taking the name of a material that stays is refused. takenB finds its target by name, so it
    // meets an entry with the GUID of 乙板 at the same material.
    return {
        {"NewGuidIsAppendedWithItsGuid",
         fail,
         File("风管管材",
              {Entry("e0000000-0000-4000-8000-000000000001", {{"名称", "丙板"}, {"密度", "100"}})}),
         "added 1, replaced 0, renamed 0, unchanged 0, skipped 0",
         0,
         "",
         {"甲板", "乙板", "丙板"},
         [](CMaterialTypeItem& duct) {
             // Found by the GUID from the file, which shows that the new material kept it through
             // the save and the restart.
             CMaterialLibItem* pNew =
                 duct.GetItem(CString(u"e0000000-0000-4000-8000-000000000001"));
             ASSERT_NE(pNew, nullptr);
             EXPECT_EQ(Value(pNew, u"密度"), "100");
             EXPECT_EQ(Value(pNew, u"缩写"), "-");  // not given: the property's default
         }},
        {"NewWithoutGuidOrNameIsNamedAsTheEditorNamesIt",
         fail,
         File("风管管材", {Entry("", {{"密度", "100"}}), Entry("", {{"密度", "200"}})}),
         "added 2, replaced 0, renamed 0, unchanged 0, skipped 0",
         0,
         "",
         {"甲板", "乙板", "新建材料1", "新建材料2"}},
        {"SameValuesChangeNothing", fail,
         File("风管管材", {Entry(kGuidA, {{"名称", "甲板"}, {"密度", "7900"}})}), kUnchanged1, 0,
         "", kBefore},
        {"ChangedFails", fail, File("风管管材", {changedA}), "", 1, "", kBefore},
        {"ChangedIsSkipped", skip, File("风管管材", {changedA}),
         "added 0, replaced 0, renamed 0, unchanged 0, skipped 1", 1, "", kBefore,
         [](CMaterialTypeItem& duct) {
             EXPECT_EQ(Value(duct.GetItem(CString::FromUtf8(kGuidA)), u"密度"), "7900");
         }},
        {"ChangedIsReplaced", replace, File("风管管材", {changedA}),
         "added 0, replaced 1, renamed 0, unchanged 0, skipped 0", 1, "", kBefore,
         [](CMaterialTypeItem& duct) {
             CMaterialLibItem* pA = duct.GetItem(CString::FromUtf8(kGuidA));
             EXPECT_EQ(Value(pA, u"密度"), "8000");
             // A replacement leaves values that are not given as they were, whereas a new material
             // gets the property's default, which is "-" here.
             EXPECT_EQ(Value(pA, u"缩写"), "JA");  // not given: kept
         }},
        {"ChangedUnderRenameKeepsBoth",
         rename,
         File("风管管材", {changedA}),
         "added 0, replaced 0, renamed 1, unchanged 0, skipped 0",
         1,
         "",
         {"甲板", "乙板", "甲板-2"},
         [](CMaterialTypeItem& duct) {
             EXPECT_EQ(Value(duct.GetItem(CString::FromUtf8(kGuidA)), u"密度"), "7900");
             // User materials 0 and 1 are those of the fixture, and the copy is appended after
             // them.
             CMaterialLibItem* pCopy = duct.GetItemUser(2);
             EXPECT_EQ(Value(pCopy, u"密度"), "8000");
             // The original keeps its GUID, so the copy needs one of its own; otherwise a lookup
             // by GUID could not tell the two apart.
             EXPECT_NE(pCopy->GetGUID(), CString::FromUtf8(kGuidA));
             EXPECT_FALSE(pCopy->GetGUID().IsEmpty());
         }},
        {"NameTakenFails", fail, File("风管管材", {takenB}), "", 1, "", kBefore},
        {"NameTakenIsSkipped", skip, File("风管管材", {takenB}),
         "added 0, replaced 0, renamed 0, unchanged 0, skipped 1", 1, "", kBefore},
        {"NameTakenIsRenamedKeepingItsGuid",
         rename,
         File("风管管材", {takenB}),
         "added 0, replaced 0, renamed 1, unchanged 0, skipped 0",
         1,
         "",
         {"甲板", "乙板", "乙板-2"},
         [](CMaterialTypeItem& duct) {
             EXPECT_NE(duct.GetItem(CString(u"e0000000-0000-4000-8000-000000000002")), nullptr);
         }},
        {"NameTakenReplacesTheMaterialOfThatName", replace, File("风管管材", {takenB}),
         "added 0, replaced 1, renamed 0, unchanged 0, skipped 0", 1, "", kBefore,
         [](CMaterialTypeItem& duct) {
             EXPECT_EQ(Value(duct.GetItem(CString::FromUtf8(kGuidB)), u"密度"), "100");
             // The stored material takes the values but stays under its own GUID, so the GUID of
             // the file is not found afterwards.
             EXPECT_EQ(duct.GetItem(CString(u"e0000000-0000-4000-8000-000000000002")), nullptr);
         }},
        {"RenameCountsOnPastNamesTheFileTakes",
         rename,
         File("风管管材",
              {takenB, Entry("e0000000-0000-4000-8000-000000000003", {{"名称", "乙板"}}),
               Entry("e0000000-0000-4000-8000-000000000004", {{"名称", "乙板-2"}})}),
         "added 0, replaced 0, renamed 3, unchanged 0, skipped 0",
         3,
         "",
         {"甲板", "乙板", "乙板-2", "乙板-3", "乙板-2-2"}},
        {"TwoNewMaterialsOfOneNameConflict", fail,
         File("风管管材", {Entry("e0000000-0000-4000-8000-000000000005", {{"名称", "丁板"}}),
                           Entry("e0000000-0000-4000-8000-000000000006", {{"名称", "丁板"}})}),
         "", 1, "", kBefore},
        {"ReplacedMaterialsMaySwapNames",
         replace,
         File("风管管材", {Entry(kGuidA, {{"名称", "乙板"}}), Entry(kGuidB, {{"名称", "甲板"}})}),
         "added 0, replaced 2, renamed 0, unchanged 0, skipped 0",
         2,
         "",
         {"乙板", "甲板"}},
        {"ReplacedNameMustBeFree", replace, File("风管管材", {Entry(kGuidA, {{"名称", "乙板"}})}),
         "", 1, kes::testing::kNameExistsText, kBefore},
        {"OneMaterialIsNotReplacedTwice", replace,
         File("风管管材", {Entry(kGuidB, {{"名称", "乙板"}, {"密度", "1"}}), takenB}), "", 2,
         "would be replaced twice", kBefore},
        {"SystemGuidIsRefused", replace, File("风管管材", {Entry(kSystemGuid, {{"密度", "1"}})}),
         "", 0, "system material '镀锌钢板'", kBefore},
        {"GuidOfAnotherTypeIsRefused", replace,
         File("风管管材", {Entry(kGuidWool, {{"密度", "1"}})}), "", 0,
         "of '保温材料', not of '风管管材'", kBefore},
        {"UnknownTypeIsRefused", skip,
         File("风管", {Entry("e0000000-0000-4000-8000-000000000007", {{"名称", "戊板"}})}), "", 0,
         "t:风管.type: no material type is called '风管'", kBefore},
        {"UnknownPropertyIsRefused", skip,
         File("风管管材",
              {Entry("e0000000-0000-4000-8000-000000000007", {{"名称", "戊板"}, {"颜色", "红"}})}),
         "", 0, "v:颜色: material type '风管管材' has no property '颜色'", kBefore},
        {"ValueTheEditorRefusesIsRefused", skip,
         File("风管管材",
              {Entry("e0000000-0000-4000-8000-000000000007", {{"名称", "戊板"}, {"密度", "-1"}})}),
         "", 0, std::string("v:密度: ") + kes::testing::kOutOfRangeText, kBefore},
        {"NameTheEditorRefusesIsRefused", rename,
         File("风管管材", {Entry("e0000000-0000-4000-8000-000000000007", {{"名称", "戊 板"}})}), "",
         0, "v:名称: 名字不能包含下列任何字符", kBefore},
        {"RefusedValueOfAReplacementIsRefused", replace,
         File("风管管材", {Entry(kGuidA, {{"密度", "abc"}})}), "", 1, kes::testing::kNotNumericText,
         kBefore},
        {"DuplicateGuidInTheFileIsRefused", skip,
         File("风管管材", {Entry("e0000000-0000-4000-8000-000000000008", {{"名称", "己板"}}),
                           Entry("e0000000-0000-4000-8000-000000000008", {{"名称", "庚板"}})}),
         "", 0,
         "GUID e0000000-0000-4000-8000-000000000008 appears twice in the file (also at "
         "m:e0000000-0000-4000-8000-000000000008)",
         kBefore},
        {"OneRefusalStopsEverything", replace,
         File("风管管材", {Entry("e0000000-0000-4000-8000-000000000009", {{"名称", "辛板"}}),
                           changedA, Entry(kSystemGuid, {{"密度", "1"}})}),
         "", 1, "system material", kBefore},
    };
}

// The fixture brings the store and the catalogue, WithParamInterface brings GetParam() for the
// row.
class MaterialsMergeTest : public ExchangeFixture, public ::testing::WithParamInterface<MergeCase> {
protected:
    // Takes the document as it was before the merge, which the caller has to dump after loading
    // and before merging. A fatal check inside ends only this helper, not the test that calls it.
    void ExpectAsTheTableSays(const MergeReport& report, const std::string& before);
};

TEST_P(MaterialsMergeTest, MergesAsItsTableSays) {
    Load(FixtureDocument());
    const std::string before = Store()->DumpDocument();
    // The row's file is passed as it stands and must not be used up, because the table also serves
    // the other parameterized test.
    ExpectAsTheTableSays(MergeMaterials(m_manage, GetParam().file, GetParam().policy, false),
                         before);
}

// A file the caller gives up is emptied entry by entry as the merge applies it; what the
// merge does is the same.
TEST_P(MaterialsMergeTest, AFileGivenUpMergesAlikeAndIsLeftEmpty) {
    Load(FixtureDocument());
    const std::string before = Store()->DumpDocument();
    // A copy of the row's file, so that moving it away leaves the table intact.
    MaterialsFile file = GetParam().file;
    ExpectAsTheTableSays(MergeMaterials(m_manage, std::move(file), GetParam().policy, false),
                         before);
    // Looking at the file after the move is intended: it has to be empty for refused merges too,
    // as those rows also run here.
    EXPECT_TRUE(file.types.empty());
}

void MaterialsMergeTest::ExpectAsTheTableSays(const MergeReport& report,
                                              const std::string& before) {
    const MergeCase& c = GetParam();
    const bool bRefused = c.summary.empty();
    // Needs the policy because conflicts alone refuse a merge only under Fail. ChangedFails has
    // one conflict and no refusal and is refused; the same conflict under Skip is not.
    EXPECT_EQ(report.IsRefused(c.policy), bRefused);
    EXPECT_EQ(report.bApplied, !bRefused);
    // The counts of a refused merge are not compared, as its row has no summary to compare with.
    if (!bRefused) {
        EXPECT_EQ(report.summary.Line(), c.summary);
    }
    EXPECT_EQ(report.conflicts.size(), c.conflicts);
    for (const MergeConflict& conflict : report.conflicts) {
        EXPECT_EQ(conflict.Describe().find('\n'), std::string::npos);
        // A conflict says what became of it, unless nothing did.
        if (c.policy == ConflictPolicy::Fail || !bRefused) {
            // Under Fail the resolution must be empty, under another policy it must be filled.
            // Conflicts of a merge refused under another policy are left unchecked, as in
            // OneRefusalStopsEverything.
            EXPECT_EQ(conflict.strResolution.IsEmpty(), c.policy == ConflictPolicy::Fail);
        }
    }
    // Each line has its parts beside it, for a caller that words it in its own language.
    ASSERT_EQ(report.refused.size(), report.refusals.size());
    for (std::size_t i = 0; i < report.refused.size(); ++i) {
        EXPECT_EQ(report.refused[i].strLine, report.refusals[i]);
        EXPECT_NE(report.refused[i].eKind, kesmaterial::exchange::Refusal::Kind::Other);
        // The line begins with the place, so a caller can take the place off and word the rest
        // anew.
        EXPECT_EQ(report.refusals[i].rfind(report.refused[i].place, 0), 0U) << report.refusals[i];
    }
    if (!c.refusal.empty()) {
        ASSERT_FALSE(report.refusals.empty());
        // Only the first refusal is searched, and only for a part of its text, so a row need not
        // repeat the place or the full wording.
        EXPECT_NE(report.refusals.front().find(c.refusal), std::string::npos)
            << report.refusals.front();
    } else {
        // front() on an empty list would be undefined, but the streamed part is evaluated only
        // when the check fails, and then the list has an entry.
        EXPECT_TRUE(report.refusals.empty()) << report.refusals.front();
    }

    // Saves even after a refusal: a change left in memory would now reach the store and show up in
    // the dump compared below.
    SaveAndRestart();
    if (bRefused) {
        EXPECT_EQ(Store()->DumpDocument(), before);
    }
    EXPECT_EQ(UserNames(Duct()), c.names);
    // Rows without a check of their own hold an empty function, which must not be called.
    if (c.check) c.check(*Duct());
}

// The row's name becomes part of the test's name, so it may hold only letters, digits and
// underscores and must not occur twice in the table.
INSTANTIATE_TEST_SUITE_P(Table, MaterialsMergeTest, ::testing::ValuesIn(Cases()),
                         [](const auto& test) { return std::string(test.param.name); });

// A fixture without a parameter, for tests that go through steps of their own instead of a row of
// the table.
class MaterialsMergeRunTest : public ExchangeFixture {};

TEST_F(MaterialsMergeRunTest, ADryRunReportsTheMergeAndChangesNothing) {
    Load(FixtureDocument());
    const std::string before = Store()->DumpDocument();
    const MaterialsFile file =
        File("风管管材", {Entry("e0000000-0000-4000-8000-000000000001", {{"名称", "乙板"}}),
                          Entry(kGuidA, {{"密度", "1"}})});
    // The last argument asks for a dry run. The first entry meets the taken name 乙板 and the second
    // differs from 甲板 in its density, so both would be renamed.
    const MergeReport report = MergeMaterials(m_manage, file, ConflictPolicy::Rename, true);
    EXPECT_FALSE(report.bApplied);
    EXPECT_EQ(report.summary.Line(), "added 0, replaced 0, renamed 2, unchanged 0, skipped 0");
    // Looked at before the restart, as this is the catalogue in memory; the dump below then does
    // the same for the store.
    EXPECT_EQ(UserNames(Duct()), kBefore);
    SaveAndRestart();
    EXPECT_EQ(Store()->DumpDocument(), before);
}

TEST_F(MaterialsMergeRunTest, FailListsEveryConflictInFileOrder) {
    Load(FixtureDocument());
    const MaterialsFile file =
        File("风管管材", {Entry("e0000000-0000-4000-8000-000000000001", {{"名称", "乙板"}}),
                          Entry("e0000000-0000-4000-8000-000000000002", {{"名称", "丙板"}}),
                          Entry(kGuidA, {{"密度", "1"}})});
    const MergeReport report = MergeMaterials(m_manage, file, ConflictPolicy::Fail, false);
    // Three entries and two conflicts: 丙板 is new with a free name and is not listed, and the
    // search goes on after the first conflict to reach the third entry.
    ASSERT_EQ(report.conflicts.size(), 2u);
    EXPECT_EQ(report.conflicts[0].eKind, MergeConflict::Kind::NameTaken);
    EXPECT_EQ(report.conflicts[0].Describe(),
              "m:e0000000-0000-4000-8000-000000000001: the name '乙板' is taken in '风管管材'");
    EXPECT_EQ(report.conflicts[1].eKind, MergeConflict::Kind::Changed);
    // The entry gives no name, so the message takes 甲板 from the stored material to say which one
    // is meant.
    EXPECT_EQ(report.conflicts[1].Describe(),
              "m:" + std::string(kGuidA) + ": '甲板' (GUID " + kGuidA +
                  ") of '风管管材' differs from the material of that GUID");
}

TEST_F(MaterialsMergeRunTest, AnImportedMaterialIsEditedLikeAnyOther) {
    // The name index follows the merge: the editor's check sees the imported name as taken.
    Load(FixtureDocument());
    MergeMaterials(
        m_manage,
        File("风管管材", {Entry("e0000000-0000-4000-8000-000000000001", {{"名称", "丙板"}})}),
        ConflictPolicy::Fail, false);
    EXPECT_TRUE(Duct()->IsNameExist(u"丙板", nullptr));
    // Asks whether the first user material, 甲板, could be renamed to the name just imported.
    const auto verdict =
        MaterialValueCheck::Check(u"名称", u"丙板", Duct(), Duct()->GetItemUser(0));
    EXPECT_FALSE(verdict.bAccepted);
    // 丙板 is not one of the numbered default names, so the numbering still starts at 1.
    EXPECT_EQ(Duct()->GetNewName(), CString(u"新建材料1"));
}

// A copy kept beside an older store's material whose name the editor now refuses (a line
// feed in it) is named as the editor names a new material, so that the merge saves.
TEST_F(MaterialsMergeRunTest, ACopyOfANameTheEditorRefusesIsNamedAsANewMaterial) {
    // The document is loaded as an older store would hold it, which gets the line feed past the
    // check that a name typed in the editor has to pass.
    Load(StoreDocument({DuctRecord(kGuidA, "两行\n名称", "7900")}));
    const MergeReport report =
        MergeMaterials(m_manage, File("风管管材", {Entry(kGuidA, {{"密度", "7800"}})}),
                       ConflictPolicy::Rename, false);
    ASSERT_TRUE(report.bApplied);
    // The entry gives no name, so the copy would be named after the original, line feed included,
    // and be refused. It gets the first free default name instead, while the original keeps its
    // name.
    EXPECT_EQ(UserNames(Duct()), (std::vector<std::string>{"两行\n名称", "新建材料1"}));
    EXPECT_EQ(Value(Duct()->GetItemUser(1), u"密度"), "7800");
    // The old name is still in the catalogue, so this also shows that it does not stop the save.
    EXPECT_TRUE(m_manage.Save()) << Store()->GetLastError();
}

}  // namespace
}  // namespace exchange_test
