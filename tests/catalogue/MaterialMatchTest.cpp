// The search of the library dialog and of `kesmaterial find`: a part of the name or of the
// abbreviation, letter case ignored as the catalogue's CompareNoCase ignores it.

#include "CatalogueFixture.h"
#include "kesmaterial/CMaterialLibPropVal.h"
#include "kesmaterial/CMaterialMatch.h"

namespace catalogue_test {
namespace {

using MaterialMatch = CatalogueFixture;

json Record(const std::string& guid, const std::string& name, const std::string& abbreviation) {
    return Serial(1, guid, {{2, name}, {3, "7850"}, {4, abbreviation}, {8, "0"}});
}

TEST_F(MaterialMatch, NameOrAbbreviationContainsTheTextInAnyLetterCase) {
    struct Case {
        std::string name;
        std::string abbreviation;
        std::string text;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"镀锌钢板", "GI", "钢", true},
        {"镀锌钢板", "GI", "锌钢", true},
        {"镀锌钢板", "GI", "钢锌", false},
        {"镀锌钢板", "GI", "gi", true},  // the abbreviation, lower case
        {"Galvanised", "X", "VANI", true},
        {"板-项目0042-03", "P", "0042", true},
        {"板-项目0042-03", "P", "0043", false},
        {"Ärmel", "Ä", "äR", true},        // Latin-1 letters fold as CompareNoCase folds them
        {"СТАЛЬ", "C", "сталь", true},     // Cyrillic too
        {"钢板钢管", "", "钢管", true},    // a first character met twice, matched the second time
        {"钢Ab", "", "钢aB", true},        // the letters after a Chinese one fold as well
        {"型-STEEL", "", "-steel", true},  // after a dash too
        {"型-STEEL", "", "-steem", false},
        {"Steel", "ST", "steel ", false},  // no trimming
        {"Steel", "ST", "Steel-", false},  // longer than the name
        {"钢", "", "", true},              // an empty text matches everything
        {"钢", "", "x", false},            // an empty abbreviation matches nothing
    };
    for (const Case& c : cases) {
        LoadStore(Catalogue({DuctSystem({Record("s", c.name, c.abbreviation)})}));
        ASSERT_TRUE(m_manage.Init());
        CMaterialMatch match(CString::FromUtf8(c.text));
        EXPECT_EQ(match.Matches(m_manage.GetItem(0)->GetItemSys(0)), c.expected)
            << c.name << " / " << c.abbreviation << " searched for '" << c.text << "'";
    }
}

TEST_F(MaterialMatch, ReadsTheValuesAsTheyAreNowAndSkipsATypeWithoutAbbreviation) {
    // The water type has no "缩写" definition: its column 4 text must not be read as one.
    json water =
        Definition("水管管材", {Property(22, "名称", "Name"), Property(23, "密度", "Density")}, {9},
                   {Serial(9, "w", {{22, "铸铁管"}, {4, "ZZ"}})});
    LoadStore(Catalogue({DuctSystem({Record("s1", "甲", "ST"), Record("s2", "乙", "ST")}), water},
                        {Definition("风管管材", {}, {}, {Record("u", "丙", "UU")})}));
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem* pDuct = m_manage.GetItem(0);
    CMaterialLibItem* pUser = pDuct->GetItemUser(0);

    // An edit of the name and of the abbreviation in the catalogue, not yet saved.
    pUser->SetMaterialName(u"新名");
    pUser->GetPropW(CString(u"缩写"))->SetPropVal(u"AB");
    CMaterialMatch byOldName(u"丙");
    CMaterialMatch byNewName(u"新");
    CMaterialMatch byOldAbbreviation(u"uu");
    CMaterialMatch byNewAbbreviation(u"ab");
    EXPECT_FALSE(byOldName.Matches(pUser));
    EXPECT_TRUE(byNewName.Matches(pUser));
    EXPECT_FALSE(byOldAbbreviation.Matches(pUser));
    EXPECT_TRUE(byNewAbbreviation.Matches(pUser));

    // One match object over materials of several types, as a search of the whole tree uses
    // it: each type's own abbreviation column, never the previous type's.
    CMaterialMatch zz(u"zz");
    CMaterialMatch st(u"st");
    EXPECT_FALSE(zz.Matches(pDuct->GetItemSys(0)));
    EXPECT_FALSE(zz.Matches(m_manage.GetItem(1)->GetItemSys(0)));
    EXPECT_TRUE(st.Matches(pDuct->GetItemSys(1)));
    EXPECT_FALSE(st.Matches(nullptr));
}

// A whole list at once, as the first keystroke of a search looks at every material: longer
// than the distance it reads ahead, with a gap, the same answers as one material at a time.
TEST_F(MaterialMatch, AListGivesWhatEachMaterialGives) {
    std::vector<json> records;
    for (int i = 0; i < 50; ++i) {
        const std::string n = std::to_string(i);
        records.push_back(
            Record("s" + n, (i % 3 == 0 ? "钢板" : "铝板") + n, i % 7 == 0 ? "GX" : "A"));
    }
    LoadStore(Catalogue({DuctSystem(records)}));
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem* pDuct = m_manage.GetItem(0);
    std::vector<CMaterialLibItem*> items;
    for (int i = 0; i < pDuct->GetCountSys(); ++i) items.push_back(pDuct->GetItemSys(i));
    ASSERT_EQ(items.size(), 50U);
    items.insert(items.begin() + 20, nullptr);
    for (const char16_t* text : {u"钢", u"gx", u"板4", u"zz"}) {
        CMaterialMatch list(text);
        CMaterialMatch single(text);
        std::vector<char> matched;
        bool bAny = false;
        const bool bListAny = list.MatchList(items, matched);
        ASSERT_EQ(matched.size(), items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            const bool bExpected = single.Matches(items[i]);
            EXPECT_EQ(matched[i] != 0, bExpected) << "material " << i;
            bAny = bAny || bExpected;
        }
        EXPECT_EQ(bListAny, bAny);
    }
    std::vector<char> matched{1};
    EXPECT_FALSE(CMaterialMatch(u"钢").MatchList({}, matched));
    EXPECT_TRUE(matched.empty());
}

}  // namespace
}  // namespace catalogue_test
