// The manager: finding the libraries, building the types, finding a type.

#include <ostream>

#include "CatalogueFixture.h"

namespace catalogue_test {
namespace {

using MaterialManage = CatalogueFixture;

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
    EXPECT_EQ(m_manage.GetItem(-1), nullptr);
    EXPECT_EQ(m_manage.GetItem(4), nullptr);

    EXPECT_EQ(m_manage.GetDuctWindSet(), m_manage.GetItem(1));
    EXPECT_EQ(m_manage.GetKeepHotSet(), m_manage.GetItem(0));
    EXPECT_EQ(m_manage.GetDuctWaterSet(), m_manage.GetItem(3));
    EXPECT_EQ(m_manage.GetFireProofSet(), m_manage.GetItem(2));
    EXPECT_EQ(m_manage.GetItemSetByType(CMaterialManage::MATERIAL_KEEP_HOT), m_manage.GetItem(0));
    EXPECT_EQ(m_manage.GetItemSetByType(CString(u"风管管材")), m_manage.GetItem(1));
    EXPECT_EQ(m_manage.GetItemSetByType(CString(u"风管管材 ")), nullptr);
    EXPECT_EQ(m_manage.GetItemSetByType(CString(u"")), nullptr);
    EXPECT_EQ(m_manage.GetItemSetByType(static_cast<CMaterialManage::MATERIAL_TYIPE>(0)), nullptr);

    // A second start-up rebuilds rather than appends.
    ASSERT_TRUE(m_manage.Init());
    EXPECT_EQ(m_manage.GetCount(), 4);
}

TEST_F(MaterialManage, KindOutsideTheFourFindsTheTypeWithoutRecords) {
    LoadStore(Catalogue({DuctSystem({DuctRecord("g1", "钢")}), Definition("空", {}, {11}, {})}));
    ASSERT_TRUE(m_manage.Init());
    ASSERT_EQ(m_manage.GetCount(), 2);
    EXPECT_EQ(m_manage.GetItemSetByType(static_cast<CMaterialManage::MATERIAL_TYIPE>(5)),
              m_manage.GetItem(1));
    EXPECT_EQ(m_manage.GetItemSetByType(static_cast<CMaterialManage::MATERIAL_TYIPE>(0)),
              m_manage.GetItem(1));
}

TEST_F(MaterialManage, OnlyTheFirstIncludedLibraryIsRead) {
    json doc = Catalogue({DuctSystem({DuctRecord("g1", "钢")})}, {}, {"Second", "System"});
    doc["libraries"].push_back(
        Library("Second", {Definition("保温材料", {}, {11}, {Serial(11, "g2", {{2, "棉"}})})}));
    LoadStore(doc);
    ASSERT_TRUE(m_manage.Init());
    ASSERT_EQ(m_manage.GetCount(), 1);
    EXPECT_EQ(m_manage.GetItem(0)->GetTypeName(), CString(u"保温材料"));
}

TEST_F(MaterialManage, NoIncludeEntryGivesAnEmptyCatalogue) {
    LoadStore(Catalogue({DuctSystem({DuctRecord("g1", "钢")})}, {}, {}));
    EXPECT_TRUE(m_manage.Init());
    EXPECT_EQ(m_manage.GetCount(), 0);
    EXPECT_EQ(m_manage.GetItem(0), nullptr);
    EXPECT_TRUE(m_manage.Save());
    EXPECT_EQ(StoreProbe::WritesAsked(), 0);
}

struct BrokenStore {
    const char* what;
    json document;
};

void PrintTo(const BrokenStore& s, std::ostream* os) { *os << s.what; }

class MaterialManageBroken : public CatalogueFixture,
                             public ::testing::WithParamInterface<BrokenStore> {};

TEST_P(MaterialManageBroken, StartFailsWithAnEmptyCatalogue) {
    LoadStore(GetParam().document);
    EXPECT_FALSE(m_manage.Init());
    EXPECT_EQ(m_manage.GetCount(), 0);
}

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

TEST_F(MaterialManage, InitWithLibrariesAppendsAndToleratesNulls) {
    LoadStore(Catalogue({DuctSystem({DuctRecord("g1", "钢")})}));
    CKesDPMLibraryManager* pSys = nullptr;
    ASSERT_EQ(Store()->GetLibrary(u"System", pSys), KES::eOk);
    EXPECT_TRUE(m_manage.Init(nullptr, nullptr));
    EXPECT_EQ(m_manage.GetCount(), 0);
    ASSERT_TRUE(m_manage.Init(pSys, nullptr));
    ASSERT_TRUE(m_manage.Init(pSys, nullptr));
    ASSERT_EQ(m_manage.GetCount(), 2);
    EXPECT_EQ(m_manage.GetItem(0)->GetCountUser(), 0);
    EXPECT_EQ(m_manage.GetItem(1)->GetTypeName(), CString(u"风管管材"));
}

TEST_F(MaterialManage, TypeWithoutUserDefinitionHasOnlySystemMaterials) {
    LoadStore(Catalogue({DuctSystem({DuctRecord("g1", "钢")}),
                         Definition("保温材料", {}, {11}, {Serial(11, "g2", {{2, "棉"}})})},
                        {Definition("保温材料", {}, {}, {Serial(11, "u1", {{2, "我的棉"}})})}));
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem* pDuct = m_manage.GetDuctWindSet();
    EXPECT_EQ(pDuct->GetCountSys(), 1);
    EXPECT_EQ(pDuct->GetCountUser(), 0);
    EXPECT_EQ(UserNames(m_manage.GetKeepHotSet()), std::vector<CString>{u"我的棉"});
}

TEST_F(MaterialManage, SaveOfAnEmptyCatalogueWritesNothing) {
    LoadStore(Catalogue({}));
    const std::string before = Store()->DumpDocument();
    EXPECT_TRUE(m_manage.Save());
    EXPECT_EQ(StoreProbe::WritesAsked(), 0);
    EXPECT_EQ(Store()->DumpDocument(), before);
}

}  // namespace
}  // namespace catalogue_test
