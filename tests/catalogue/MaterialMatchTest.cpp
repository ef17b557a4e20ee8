// The search of the library dialog and of `kesmaterial find`: a part of the name or of the
// abbreviation, letter case ignored as the catalogue's CompareNoCase ignores it.

#include <functional>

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

// A list searched through the texts its type keeps, search after search, with each kind of
// change in between: every answer is what the materials as they are now give, never what
// the texts kept from before the change would give.
TEST_F(MaterialMatch, AListSearchedAgainAfterAChangeGivesWhatEachMaterialGivesNow) {
    struct Change {
        const char* what;
        std::function<void(CMaterialTypeItem& duct, CMaterialTypeItem& water)> apply;
    };
    const auto user = [](CMaterialTypeItem& duct, int i) { return duct.GetItemUser(i); };
    const std::vector<Change> changes = {
        {"a name",
         [&](CMaterialTypeItem& d, CMaterialTypeItem&) { user(d, 1)->SetMaterialName(u"新钢"); }},
        {"an abbreviation",
         [&](CMaterialTypeItem& d, CMaterialTypeItem&) {
             user(d, 2)->GetPropW(CString(u"缩写"))->SetPropVal(u"GX");
         }},
        {"a value through a pointer kept from before the search",
         [&](CMaterialTypeItem&, CMaterialTypeItem&) {}},
        {"a material deleted and a new one added, maybe in its memory",
         [&](CMaterialTypeItem& d, CMaterialTypeItem&) {
             d.Delete(user(d, 0));
             CMaterialLibItem* pNew = nullptr;
             d.New(pNew);
             ASSERT_NE(pNew, nullptr);
             pNew->SetMaterialName(u"新钢板");
             d.Add(pNew);
         }},
        {"a material moved",
         [&](CMaterialTypeItem& d, CMaterialTypeItem&) { d.MoveUser(user(d, 3), 0); }},
        {"a material read again from another record",
         [&](CMaterialTypeItem& d, CMaterialTypeItem&) {
             user(d, 0)->Init(user(d, 4)->GetSerial(), d.GetTypeId());
         }},
        {"a material copied over another",
         [&](CMaterialTypeItem& d, CMaterialTypeItem&) { *user(d, 1) = *user(d, 4); }},
        {"a material of a type without abbreviation",
         [&](CMaterialTypeItem& d, CMaterialTypeItem& w) { user(d, 4)->SetTypeItem(&w); }},
        {"the type read again after its records changed",
         [&](CMaterialTypeItem& d, CMaterialTypeItem&) {
             CKesDPMLibraryManager* pUserLib = nullptr;
             ASSERT_EQ(Store()->GetLibrary(u"User", pUserLib), KES::eOk);
             CKesDPMDPD* pUserDPD = StoreDefinition(u"User", u"风管管材");
             ASSERT_NE(pUserDPD, nullptr);
             CStoreList<CKesDPM_DPD_Serial*> serials;
             pUserDPD->GetAllSerial(serials, 0);
             serials.GetAt(1)->SetValue(u"新钢", 2);
             // The materials go and new ones, in the same order, may take their memory.
             ASSERT_TRUE(
                 d.Init(StoreDefinition(u"System", u"风管管材"), pUserDPD, Store(), pUserLib));
         }},
        {"a value moved to another property",
         [&](CMaterialTypeItem& d, CMaterialTypeItem&) {
             user(d, 4)->GetPropW(CString(u"缩写"))->SetPropId(3);
         }},
    };
    json water = Definition("水管管材", {Property(22, "名称", "Name")}, {9}, {});
    for (std::size_t c = 0; c < changes.size(); ++c) {
        LoadStore(Catalogue(
            {DuctSystem({Record("s1", "镀锌钢板", "GI"), Record("s2", "铝板", "AL")}), water},
            {Definition("风管管材", {}, {},
                        {Record("u0", "钢板-项目1", "A"), Record("u1", "铝板-项目2", "B"),
                         Record("u2", "铜板-项目3", "C"), Record("u3", "钢管-项目4", "D"),
                         Record("u4", "塑料板", "GX")})}));
        ASSERT_TRUE(m_manage.Init());
        CMaterialTypeItem& duct = *m_manage.GetItem(0);
        CMaterialTypeItem& waterType = *m_manage.GetItem(1);
        CMaterialLibPropVal* pKept = user(duct, 3)->GetPropW(CString(u"缩写"));
        ASSERT_NE(pKept, nullptr);
        const std::vector<const char16_t*> texts = {u"钢", u"gx", u"项目", u"新", u"板"};
        std::vector<char> matched;
        for (const char16_t* text : texts) {
            CMaterialMatch(text).MatchList(duct, false, matched);
            CMaterialMatch(text).MatchList(duct, true, matched);
        }
        changes[c].apply(duct, waterType);
        if (c == 2) pKept->SetPropVal(u"GX");
        for (const char16_t* text : texts) {
            for (const bool bSys : {false, true}) {
                CMaterialMatch list(text);
                CMaterialMatch single(text);
                const bool bAny = list.MatchList(duct, bSys, matched);
                ASSERT_EQ(matched.size(), static_cast<std::size_t>(duct.GetCount(bSys)));
                bool bExpectedAny = false;
                for (int i = 0; i < duct.GetCount(bSys); ++i) {
                    const bool bExpected = single.Matches(duct.GetItem(i, bSys));
                    EXPECT_EQ(matched[static_cast<std::size_t>(i)] != 0, bExpected)
                        << changes[c].what << ": '" << CString(text).ToUtf8() << "', "
                        << (bSys ? "system" : "user") << " material " << i;
                    bExpectedAny = bExpectedAny || bExpected;
                }
                EXPECT_EQ(bAny, bExpectedAny) << changes[c].what;
            }
        }
    }
    // An empty text matches every material without reading any.
    std::vector<char> matched;
    EXPECT_TRUE(CMaterialMatch(u"").MatchList(*m_manage.GetItem(0), false, matched));
    EXPECT_EQ(matched, std::vector<char>(5, 1));
}

}  // namespace
}  // namespace catalogue_test
