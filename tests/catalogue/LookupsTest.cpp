// The host's lookups: density and short name of an air-duct material by display name, and
// the display names of one material kind.

#include <memory>

#include "CatalogueFixture.h"
#include "kesmaterial/MaterialTool.h"

namespace catalogue_test {
namespace {

using Lookups = CatalogueFixture;

// Loads small documents into the store and asks for materials by display name, which is the name
// followed by (系统) for a system material or (用户) for a user one. Density and short name are
// answered by m_manage from its own items, so Init has to follow LoadStore.
// MaterialTool::GetMaterialName takes no catalogue: it reads the open store and appends to the
// caller's array. Names and Texts turn both sides of a comparison into vectors of CString.
json DuctValues(const std::string& guid, const std::string& name, const std::string& density,
                const std::string& shortName) {
    return Serial(1, guid, {{2, name}, {3, density}, {4, shortName}});
}

std::vector<CString> Names(const CStringArray& array) { return {array.begin(), array.end()}; }

std::vector<CString> Texts(const std::vector<std::string>& utf8) {
    std::vector<CString> texts;
    for (const std::string& text : utf8) texts.push_back(CString::FromUtf8(text));
    return texts;
}

TEST_F(Lookups, DensityAndShortNameFollowTheSuffixAndIgnoreLetterCase) {
    LoadStore(Catalogue(
        {DuctSystem({DuctValues("s1", "镀锌钢板", "7850", "GI"),
                     DuctValues("s2", "Steel", "7900", "ST"), DuctValues("s3", "Twin", "100", "T1"),
                     DuctValues("s4", "twin", "200", "T2")})},
        {Definition(
            "风管管材", {}, {},
            {DuctValues("u1", "镀锌钢板", "1.2.3", "U1"), DuctValues("u2", "Alu", "abc", "")})}));
    ASSERT_TRUE(m_manage.Init());

    struct Case {
        const char* name;
        double density;
        const char* shortName;
    };
    const Case cases[] = {
        {"镀锌钢板(系统)", 7850, "GI"},
        {"镀锌钢板(用户)", 1.2, "U1"},  // the leading number of "1.2.3"
        {"镀锌钢板", 1.2, "U1"},        // no suffix: user materials only
        {"STEEL(系统)", 7900, "ST"},
        {"steel(系统)", 7900, "ST"},
        {"Steel", 0, "Steel"},  // a system material's bare name is not found
        {"Steel(用户)", 0, "Steel"},
        {"(系统)Steel(系统)", 7900, "ST"},  // every occurrence goes, wherever it stands
        {"TWIN(系统)", 100, "T1"},          // the first match answers
        {"twin(系统)", 200, "T2"},          // an exact name before one in other letter case
        {"Twin(系统)", 100, "T1"},
        {"alu(用户)", 0, ""},  // not a number; an empty short name as it is
        {"铝板(系统)", 0, "铝板"},
        {"镀锌钢板(用户)(系统)", 0, "镀锌钢板(用户)"},  // "(系统)" wins; the rest is the name
        {"镀锌钢板 (系统)", 0, "镀锌钢板 "},            // no trimming
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        const CString name = CString::FromUtf8(c.name);
        EXPECT_DOUBLE_EQ(m_manage.GetDuctMaterialDensity(name), c.density) << c.name;
        EXPECT_EQ(m_manage.GetDuctMaterialShort(name), CString::FromUtf8(c.shortName)) << c.name;
    }
}

TEST_F(Lookups, AMatchWithoutTheValueLetsTheNextMatchAnswer) {
    LoadStore(Catalogue({DuctSystem({DuctValues("s1", "钢", "7850", "GI")})}));
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem* pDuct = m_manage.GetDuctWindSet();
    ASSERT_NE(pDuct, nullptr);

    // A user material made by hand holds no values at all: the type refuses it, so that no
    // lookup ever meets it.
    auto pBare = std::make_unique<CMaterialLibItem>();
    pBare->SetTypeItem(pDuct);
    pBare->SetIsSys(false);
    pBare->SetMaterialName(u"Twin");
    EXPECT_FALSE(pDuct->Add(pBare.get()));
    CMaterialLibItem* pFull = nullptr;
    pDuct->New(pFull);
    ASSERT_NE(pFull, nullptr);
    pDuct->Add(pFull);
    pFull->SetMaterialName(u"TWIN");
    pFull->GetPropW(CString(u"密度"))->SetPropVal(u"65");
    pFull->GetPropW(CString(u"缩写"))->SetPropVal(u"TW");

    EXPECT_DOUBLE_EQ(m_manage.GetDuctMaterialDensity(u"twin(用户)"), 65);
    EXPECT_EQ(m_manage.GetDuctMaterialShort(u"twin"), CString(u"TW"));
}

TEST_F(Lookups, WithoutAnAirDuctTypeNothingIsFound) {
    // The insulation type holds the very record asked for, so a lookup that strayed into other
    // types would find 7850.
    const json withoutDuct = Catalogue(
        {Definition("保温材料", DuctProperties(), {1}, {DuctValues("s1", "钢", "7850", "GI")})});
    const json withoutUser =
        Document({Library("System", {DuctSystem({DuctValues("s1", "钢", "7850", "GI")})})});
    for (const json& document : {withoutDuct, withoutUser}) {
        LoadStore(document);
        // The result is not asserted, since the lookups must give their fallback answers whatever
        // Init returns.
        m_manage.Init();
        EXPECT_EQ(m_manage.GetDuctWindSet(), nullptr);
        EXPECT_DOUBLE_EQ(m_manage.GetDuctMaterialDensity(u"钢(系统)"), 0.0);
        EXPECT_EQ(m_manage.GetDuctMaterialShort(u"钢(系统)"), CString(u"钢"));
        EXPECT_EQ(m_manage.GetDuctMaterialShort(u"钢(用户)"), CString(u"钢"));
    }
}

// One store with the four kinds, names chosen to show the filter.
json FourKinds() {
    // Product p's name property has the id 10 p, so that ids stay unique in the store.
    auto records = [](int product, const std::vector<std::string>& names,
                      const std::string& prefix) {
        std::vector<json> serials;
        for (std::size_t i = 0; i < names.size(); ++i) {
            // For example, records(3, {"焊接钢管", "风冷管"}, "p") gives the serials p0 and p1 of product
            // 3, each with its name under property 30. The prefixes differ per list, which keeps
            // the GUIDs unique too.
            serials.push_back(
                Serial(product, prefix + std::to_string(i), {{10 * product, names[i]}}));
        }
        return serials;
    };
    auto props = [](int product) {
        return std::vector<json>{Property(10 * product, "名称", "Name")};
    };
    // The insulation and fire types each have a system name for air ducts, one for water pipes and
    // one or more neutral, while their user names carry the same words to show that these are not
    // filtered.
    return Catalogue(
        {Definition("风管管材", props(1), {1}, records(1, {"镀锌钢板", "风管钢板"}, "w")),
         Definition("水管管材", props(3), {3}, records(3, {"焊接钢管", "风冷管"}, "p")),
         Definition("保温材料", props(2), {2},
                    records(2, {"风管用玻璃棉", "水管用橡塑", "岩棉"}, "k")),
         Definition("防火包覆材料", props(4), {4},
                    records(4, {"风管用防火毯", "水管用防火毯", "硅酸钙板"}, "f"))},
        {Definition("风管管材", {}, {}, records(1, {"风甲"}, "uw")),
         Definition("水管管材", {}, {}, records(3, {"水甲"}, "up")),
         Definition("保温材料", {}, {}, records(2, {"风管用自制", "水管用自制"}, "uk")),
         Definition("防火包覆材料", {}, {}, records(4, {"风防", "水防"}, "uf"))});
}

TEST_F(Lookups, DisplayNamesOfAKindComeFromTheKindTable) {
    LoadStore(FourKinds());
    const std::vector<std::string> water = {"焊接钢管(系统)", "风冷管(系统)", "水甲(用户)"};
    struct Case {
        const char* kind;
        bool bWater;
        std::vector<std::string> expected;
    };
    // System names come first, then user names, each in store order. For 保温层 with bWater true,
    // 风管用玻璃棉 drops out while 水管用橡塑 and the neutral 岩棉 stay; with false it is 水管用橡塑 that drops out.
    const std::vector<Case> cases = {
        {"管材", true, water},  // no filter, even for "风" in a water pipe's name
        {"管材", false, {"镀锌钢板(系统)", "风管钢板(系统)", "风甲(用户)"}},
        // The filter leaves out system materials only.
        {"保温层",
         true,
         {"水管用橡塑(系统)", "岩棉(系统)", "风管用自制(用户)", "水管用自制(用户)"}},
        {"保温层",
         false,
         {"风管用玻璃棉(系统)", "岩棉(系统)", "风管用自制(用户)", "水管用自制(用户)"}},
        {"防火包覆", true, {"水管用防火毯(系统)", "硅酸钙板(系统)", "风防(用户)", "水防(用户)"}},
        {"防火包覆", false, {"风管用防火毯(系统)", "硅酸钙板(系统)", "风防(用户)", "水防(用户)"}},
        // Any other text lists the water pipes.
        {"保温材料", false, water},
        {"管材 ", false, water},
        {"", true, water},
    };
    for (const Case& c : cases) {
        // The array is new for each case, as names from the case before would otherwise stay in
        // front.
        CStringArray names;
        MaterialTool::GetMaterialName(CString::FromUtf8(c.kind), names, c.bWater);
        EXPECT_EQ(Names(names), Texts(c.expected)) << c.kind << " " << c.bWater;
    }
}

TEST_F(Lookups, DisplayNamesAreAppendedAfterWhatTheArrayHolds) {
    LoadStore(FourKinds());
    CStringArray names;
    names.Add(u"甲");
    names.Add(u"焊接钢管(系统)");
    MaterialTool::GetMaterialName(u"管材", names, true);
    // The second call adds its three names again, making 2 + 3 + 3 = 8 entries: neither earlier
    // results nor the caller's own 焊接钢管(系统) are merged.
    MaterialTool::GetMaterialName(u"管材", names, true);
    EXPECT_EQ(Names(names), Texts({"甲", "焊接钢管(系统)", "焊接钢管(系统)", "风冷管(系统)",
                                   "水甲(用户)", "焊接钢管(系统)", "风冷管(系统)", "水甲(用户)"}));
}

TEST_F(Lookups, NoTypeOrNoCatalogueAppendsNothing) {
    struct Case {
        const char* what;
        json document;
        const char* kind;
    };
    const std::vector<Case> cases = {
        {"no insulation type", Catalogue({DuctSystem({DuctRecord("s1", "钢")})}), "保温层"},
        {"no water-pipe type", Catalogue({DuctSystem({DuctRecord("s1", "钢")})}), "其他"},
        {"no User library", Document({Library("System", {DuctSystem({DuctRecord("s1", "钢")})})}),
         "管材"},
        {"no 材质 DPC",
         Document({Library("User", {}), Library("System", {DuctSystem({DuctRecord("s1", "钢")})})}),
         "管材"},
        // A type is named by its first system record: without one the catalogue has no
        // air-duct type, though the definition and user materials of that name are there.
        {"an air-duct definition without system records",
         Catalogue({Definition("保温材料", {Property(20, "名称", "Name")}, {5},
                               {Serial(5, "k1", {{20, "岩棉"}})}),
                    Definition("风管管材", DuctProperties(), {1}, {})},
                   {Definition("风管管材", {}, {}, {DuctRecord("u1", "风甲")})}),
         "管材"},
        {"an include naming no library",
         Catalogue({DuctSystem({DuctRecord("s1", "钢")})}, {}, {"Missing"}), "管材"},
    };
    for (const Case& c : cases) {
        LoadStore(c.document);
        CMaterialManage whole;
        whole.Init();
        const KES::ErrorStatus initStatus = Store()->GetLastStatus();
        Store()->SetLastStatus(KES::eInvalid);
        CStringArray names;
        names.Add(u"甲");
        MaterialTool::GetMaterialName(CString::FromUtf8(c.kind), names, false);
        EXPECT_EQ(Names(names), Texts({"甲"})) << c.what;
        EXPECT_EQ(Store()->GetLastStatus(), initStatus)
            << c.what << ": the lookup reports its start-up as a whole catalogue's Init does";
    }
    Store()->Close();
    CStringArray names;
    MaterialTool::GetMaterialName(u"管材", names, false);
    EXPECT_TRUE(names.IsEmpty()) << "no store open";
}

TEST_F(Lookups, EveryCallReadsTheStoreAfresh) {
    LoadStore(Catalogue({DuctSystem({DuctRecord("s1", "钢")})}));
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem* pDuct = m_manage.GetDuctWindSet();
    CMaterialLibItem* pNew = nullptr;
    pDuct->New(pNew);
    ASSERT_NE(pNew, nullptr);
    // The material keeps the name New gave it, which is the 新建材料1 expected after the save.
    pDuct->Add(pNew);

    // The host's own unsaved material is not in the store yet.
    CStringArray before;
    MaterialTool::GetMaterialName(u"管材", before, false);
    EXPECT_EQ(Names(before), Texts({"钢(系统)"}));

    ASSERT_TRUE(m_manage.Save());
    CStringArray after;
    MaterialTool::GetMaterialName(u"管材", after, false);
    EXPECT_EQ(Names(after), Texts({"钢(系统)", "新建材料1(用户)"}));
    // The same pointer as before shows that GetMaterialName did not rebuild m_manage, so a host
    // may keep its item pointers across the call.
    EXPECT_EQ(m_manage.GetDuctWindSet(), pDuct) << "the caller's catalogue is left alone";
}

}  // namespace
}  // namespace catalogue_test
