// The manager: finding the libraries, building the types, finding a type.

#include <ostream>

#include "CatalogueFixture.h"

namespace catalogue_test {
namespace {

using MaterialManage = CatalogueFixture;

// Small store documents are loaded and the manager is started from them in its three ways: Init
// reads the libraries from the store, Init with two libraries takes them from the caller, and
// InitOnly builds the type at one position. The tests check which types come out, how they are
// found by kind or name, and what a broken or empty document gives. Documents are built in code,
// so a case can leave out a single link, such as the User library or an included one. LoadStore
// has to come before the manager starts, since the manager reads what the store then holds.
json FourKinds() {
    return Catalogue({Definition("保温材料", {Property(12, "名称", "Name")}, {11},
                                 {Serial(11, "g1", {{12, "岩棉"}})}),
                      DuctSystem({DuctRecord("g2", "镀锌钢板", 1)}),
                      Definition("防火包覆材料", {}, {21}, {Serial(21, "g3", {})}),
                      Definition("水管管材", {}, {31}, {Serial(31, "g4", {})})});
}

TEST_F(MaterialManage, BuildsOneTypePerSystemDefinitionInStoreOrder) {
    LoadStore(FourKinds());
    ASSERT_TRUE(m_manage.Init());
    ASSERT_EQ(m_manage.GetCount(), 4);
    EXPECT_EQ(m_manage.GetItem(0)->GetTypeName(), CString(u"保温材料"));
    EXPECT_EQ(m_manage.GetItem(1)->GetTypeName(), CString(u"风管管材"));
    EXPECT_EQ(m_manage.GetItem(2)->GetTypeName(), CString(u"防火包覆材料"));
    EXPECT_EQ(m_manage.GetItem(3)->GetTypeName(), CString(u"水管管材"));
    // Positions outside the list give null on both sides, so callers can probe without checking
    // the count first.
    EXPECT_EQ(m_manage.GetItem(-1), nullptr);
    EXPECT_EQ(m_manage.GetItem(4), nullptr);

    // The duct type stands second in the document and the insulation type first, so these pass
    // only if types are found by name and not by position.
    EXPECT_EQ(m_manage.GetDuctWindSet(), m_manage.GetItem(1));
    EXPECT_EQ(m_manage.GetKeepHotSet(), m_manage.GetItem(0));
    EXPECT_EQ(m_manage.GetDuctWaterSet(), m_manage.GetItem(3));
    EXPECT_EQ(m_manage.GetFireProofSet(), m_manage.GetItem(2));
    EXPECT_EQ(m_manage.GetItemSetByType(CMaterialManage::MATERIAL_KEEP_HOT), m_manage.GetItem(0));
    EXPECT_EQ(m_manage.GetItemSetByType(CString(u"风管管材")), m_manage.GetItem(1));
    EXPECT_EQ(m_manage.GetItemSetByType(CString(u"风管管材 ")), nullptr);
    // Every type here has a name, so the empty one finds nothing. A type without system records
    // changes that, as the next test shows.
    EXPECT_EQ(m_manage.GetItemSetByType(CString(u"")), nullptr);
    EXPECT_EQ(m_manage.GetItemSetByType(static_cast<CMaterialManage::MATERIAL_TYIPE>(0)), nullptr);

    // A second start-up rebuilds rather than appends.
    ASSERT_TRUE(m_manage.Init());
    EXPECT_EQ(m_manage.GetCount(), 4);
}

TEST_F(MaterialManage, KindOutsideTheFourFindsTheTypeWithoutRecords) {
    // A type gets its name from its system records. 空 has none, so its type has an empty name
    // whatever the definition is called.
    LoadStore(Catalogue({DuctSystem({DuctRecord("g1", "钢")}), Definition("空", {}, {11}, {})}));
    ASSERT_TRUE(m_manage.Init());
    ASSERT_EQ(m_manage.GetCount(), 2);
    // A kind outside the four stands for an empty name, which matches the unnamed type. In a
    // catalogue where each type has a name the same call gives null.
    EXPECT_EQ(m_manage.GetItemSetByType(static_cast<CMaterialManage::MATERIAL_TYIPE>(5)),
              m_manage.GetItem(1));
    EXPECT_EQ(m_manage.GetItemSetByType(static_cast<CMaterialManage::MATERIAL_TYIPE>(0)),
              m_manage.GetItem(1));
}

TEST_F(MaterialManage, OnlyTheFirstIncludedLibraryIsRead) {
    // The include list names Second before System.
    json doc = Catalogue({DuctSystem({DuctRecord("g1", "钢")})}, {}, {"Second", "System"});
    // Second is appended after the other libraries in the document, so finding its type proves
    // that the order of the include list decides, not the order of the libraries.
    doc["libraries"].push_back(
        Library("Second", {Definition("保温材料", {}, {11}, {Serial(11, "g2", {{2, "棉"}})})}));
    LoadStore(doc);
    ASSERT_TRUE(m_manage.Init());
    ASSERT_EQ(m_manage.GetCount(), 1);
    EXPECT_EQ(m_manage.GetItem(0)->GetTypeName(), CString(u"保温材料"));
}

TEST_F(MaterialManage, NoIncludeEntryGivesAnEmptyCatalogue) {
    LoadStore(Catalogue({DuctSystem({DuctRecord("g1", "钢")})}, {}, {}));
    // An empty include list is not an error: Init succeeds with no types, unlike an include that
    // names a missing library.
    EXPECT_TRUE(m_manage.Init());
    EXPECT_EQ(m_manage.GetCount(), 0);
    EXPECT_EQ(m_manage.GetItem(0), nullptr);
    EXPECT_TRUE(m_manage.Save());
    EXPECT_EQ(StoreProbe::WritesAsked(), 0);
}

// The text also becomes the test's name in the suite below, so it may hold only letters and
// digits.
struct BrokenStore {
    const char* what;
    json document;
};

// GoogleTest finds this by its name and parameter type and prints the short text instead of the
// raw bytes of the struct.
void PrintTo(const BrokenStore& s, std::ostream* os) { *os << s.what; }

class MaterialManageBroken : public CatalogueFixture,
                             public ::testing::WithParamInterface<BrokenStore> {};

TEST_P(MaterialManageBroken, StartFailsWithAnEmptyCatalogue) {
    LoadStore(GetParam().document);
    EXPECT_FALSE(m_manage.Init());
    // A failed start must leave no half-built types behind for a caller that goes on regardless.
    EXPECT_EQ(m_manage.GetCount(), 0);
}

// Each document breaks one link of the chain Init follows: the User library, the material entry in
// it, and the library that entry includes. In the second one an entry exists, but under another
// name.
INSTANTIATE_TEST_SUITE_P(
    MaterialStores, MaterialManageBroken,
    ::testing::Values(
        BrokenStore{"NoUserLibrary",
                    Document({Library("System", {DuctSystem({DuctRecord("g1", "钢")})})})},
        BrokenStore{"NoMaterialDpc",
                    Document({Library("User", {},
                                      json::array({{{"name", "其他"}, {"includes", {"System"}}}})),
                              Library("System", {DuctSystem({DuctRecord("g1", "钢")})})})},
        BrokenStore{"IncludedLibraryMissing",
                    Catalogue({DuctSystem({DuctRecord("g1", "钢")})}, {}, {"Nowhere"})}),
    [](const auto& param) { return std::string(param.param.what); });

// What a type holds, to compare a type built alone with the same one of a whole catalogue.
std::string Described(CMaterialTypeItem* pType) {
    // Null gets a text of its own, so a missing type shows up as a failed comparison and not as a
    // crash.
    if (pType == nullptr) return "none";
    std::string text = pType->GetTypeName().ToUtf8() + " id " + std::to_string(pType->GetTypeId());
    for (int i = 0; i < pType->GetCountProp(); ++i)
        text += " prop " + std::to_string(pType->GetItemProp(i)->GetPropId());
    // System materials come first, then user materials, each in list order, so a difference in
    // order alone also makes the texts differ.
    for (const bool bSys : {true, false}) {
        for (int i = 0; i < pType->GetCount(bSys); ++i) {
            CMaterialLibItem* pItem = pType->GetItem(i, bSys);
            text += (bSys ? " sys " : " user ") + pItem->GetGUID().ToUtf8() + " " +
                    pItem->GetMaterialName().ToUtf8();
            for (int v = 0; v < pItem->GetCount(); ++v)
                text += "|" + pItem->GetItem(v)->GetPropVal().ToUtf8();
        }
    }
    return text;
}

TEST_F(MaterialManage, InitOnlyBuildsTheTypeAtThatPositionAsInitDoes) {
    // A type named by no system record (its name is empty) with user materials, and a type
    // of two products whose records interleave, the user list naming an unknown product.
    LoadStore(Catalogue(
        {Definition("保温材料", {Property(12, "名称", "Name")}, {11},
                    {Serial(11, "g1", {{12, "岩棉"}})}),
         Definition("空", {Property(40, "名称", "Name")}, {41}, {}),
         Definition("风管管材", DuctProperties(), {1, 5},
                    {DuctRecord("g2", "镀锌钢板", 5), DuctRecord("g3", "不锈钢", 1)})},
        {Definition("空", {}, {}, {Serial(41, "u1", {{40, "空甲"}})}),
         Definition(
             "风管管材", {}, {},
             {DuctRecord("u2", "乙", 5), DuctRecord("u3", "甲", 1), DuctRecord("u4", "无", 9)})}));
    // A separate manager holds the full catalogue as the reference while m_manage is rebuilt for
    // each position.
    CMaterialManage whole;
    ASSERT_TRUE(whole.Init());
    ASSERT_EQ(whole.GetCount(), 3);
    for (int i = 0; i < whole.GetCount(); ++i) {
        ASSERT_TRUE(m_manage.InitOnly(i)) << i;
        ASSERT_EQ(m_manage.GetCount(), 1) << i;
        // The single type stands at index 0 whatever position was asked for, and each call
        // replaces the type of the call before.
        EXPECT_EQ(Described(m_manage.GetItem(0)), Described(whole.GetItem(i))) << i;
    }
    // A position without a type is not a failure: the call returns true, leaves the catalogue
    // empty and sets the status to eOk.
    for (const int past : {3, 100, -1}) {
        EXPECT_TRUE(m_manage.InitOnly(past)) << past;
        EXPECT_EQ(m_manage.GetCount(), 0) << past << ": no type stands there";
        EXPECT_EQ(Store()->GetLastStatus(), KES::eOk) << past;
    }
}

TEST_F(MaterialManage, InitOnlyFailsAsInitFails) {
    struct Case {
        const char* what;
        json document;
    };
    // The last case is not a failure, since Init accepts an empty include list. The expected
    // result is therefore taken from a real Init and not assumed to be false.
    const std::vector<Case> cases = {
        {"no User library", Document({Library("System", {DuctSystem({DuctRecord("s1", "钢")})})})},
        {"no 材质 DPC", Document({Library("User", {}),
                                  Library("System", {DuctSystem({DuctRecord("s1", "钢")})})})},
        {"an include naming no library",
         Catalogue({DuctSystem({DuctRecord("s1", "钢")})}, {}, {"Missing"})},
        {"no include", Catalogue({DuctSystem({DuctRecord("s1", "钢")})}, {}, {})},
    };
    for (const Case& c : cases) {
        LoadStore(c.document);
        CMaterialManage whole;
        const bool bWhole = whole.Init();
        const KES::ErrorStatus wholeStatus = Store()->GetLastStatus();
        // Overwrites the status left by the full Init, so that InitOnly has to set it itself and
        // cannot pass on a leftover value.
        Store()->SetLastStatus(KES::eInvalid);
        EXPECT_EQ(m_manage.InitOnly(0), bWhole) << c.what;
        EXPECT_EQ(Store()->GetLastStatus(), wholeStatus) << c.what;
        EXPECT_EQ(m_manage.GetCount(), 0) << c.what;
    }
    // With no store open the call must fail with a status of its own, distinct from those of an
    // incomplete catalogue.
    Store()->Close();
    EXPECT_FALSE(m_manage.InitOnly(0));
    EXPECT_EQ(Store()->GetLastStatus(), KES::eNoStore);
}

TEST_F(MaterialManage, InitWithLibrariesAppendsAndToleratesNulls) {
    LoadStore(Catalogue({DuctSystem({DuctRecord("g1", "钢")})}));
    CKesDPMLibraryManager* pSys = nullptr;
    ASSERT_EQ(Store()->GetLibrary(u"System", pSys), KES::eOk);
    // Null libraries count as empty ones, so the call succeeds and adds nothing.
    EXPECT_TRUE(m_manage.Init(nullptr, nullptr));
    EXPECT_EQ(m_manage.GetCount(), 0);
    ASSERT_TRUE(m_manage.Init(pSys, nullptr));
    // Unlike the Init without arguments, this form does not clear the list first, so the same
    // library read twice gives two types.
    ASSERT_TRUE(m_manage.Init(pSys, nullptr));
    ASSERT_EQ(m_manage.GetCount(), 2);
    EXPECT_EQ(m_manage.GetItem(0)->GetCountUser(), 0);
    EXPECT_EQ(m_manage.GetItem(1)->GetTypeName(), CString(u"风管管材"));
}

TEST_F(MaterialManage, TypeWithoutUserDefinitionHasOnlySystemMaterials) {
    // Only the insulation type has a definition in the User library; the duct type has none.
    LoadStore(Catalogue({DuctSystem({DuctRecord("g1", "钢")}),
                         Definition("保温材料", {}, {11}, {Serial(11, "g2", {{2, "棉"}})})},
                        {Definition("保温材料", {}, {}, {Serial(11, "u1", {{2, "我的棉"}})})}));
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem* pDuct = m_manage.GetDuctWindSet();
    EXPECT_EQ(pDuct->GetCountSys(), 1);
    // A missing user definition means an empty user list, not a type that fails to load.
    EXPECT_EQ(pDuct->GetCountUser(), 0);
    EXPECT_EQ(UserNames(m_manage.GetKeepHotSet()), std::vector<CString>{u"我的棉"});
}

TEST_F(MaterialManage, SaveOfAnEmptyCatalogueWritesNothing) {
    LoadStore(Catalogue({}));
    // The whole document is compared as well as the write count, so a change that the count misses
    // would still be seen.
    const std::string before = Store()->DumpDocument();
    EXPECT_TRUE(m_manage.Save());
    EXPECT_EQ(StoreProbe::WritesAsked(), 0);
    EXPECT_EQ(Store()->DumpDocument(), before);
}

}  // namespace
}  // namespace catalogue_test
