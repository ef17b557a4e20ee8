// A type's start-up: its id, name and property definitions.

#include "CatalogueFixture.h"

namespace catalogue_test {
namespace {

using MaterialType = CatalogueFixture;

// Two products with one record each go through Init. The type's id and sort number both come out
// as 7, although product 9 is present too.
TEST_F(MaterialType, TakesIdNameAndSchemaFromTheSystemDefinition) {
    // The table maps kg/m3 to kg/m³ and has no entry for 毫米, so one unit is replaced and the other
    // passes through.
    json units = json::array({{{"unit", "kg/m3"}, {"symbol", "kg/m³"}}});
    LoadStore(Catalogue(
        {Definition("风管管材",
                    {Property(2, "名称", "Name"), Property(3, "密度", "Density", "kg/m3", "7850"),
                     Property(4, "厚度", "Thick", "毫米", "0.5"), Property(8, "防火", "IsFire")},
                    {7, 9}, {Serial(7, "a", {{2, "钢"}}), Serial(9, "b", {{2, "铝"}})})},
        {}, {"System"}, units));
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem* pType = m_manage.GetItem(0);
    EXPECT_EQ(pType->GetTypeId(), 7);
    EXPECT_EQ(pType->GetSortNum(), 7);
    EXPECT_EQ(pType->GetTypeName(), CString(u"风管管材"));

    ASSERT_EQ(pType->GetCountProp(), 4);
    // Id, name, unit and default in definition order; a unit or default left out of the definition
    // is expected as an empty string.
    const std::vector<std::tuple<int, CString, CString, CString>> expected = {
        {2, u"名称", u"", u""},
        {3, u"密度", u"kg/m³", u"7850"},
        {4, u"厚度", u"毫米", u"0.5"},
        {8, u"防火", u"", u""}};
    for (int i = 0; i < pType->GetCountProp(); ++i) {
        CMaterialTypeProp* pProp = pType->GetItemProp(i);
        const auto& [id, name, unit, def] = expected[static_cast<std::size_t>(i)];
        EXPECT_EQ(pProp->GetPropId(), id);
        EXPECT_EQ(pProp->GetPropName(), name);
        EXPECT_EQ(pProp->GetUnit(), unit) << "known units show their symbol, others stay";
        EXPECT_EQ(pProp->GetDefaultVal(), def);
        EXPECT_EQ(pProp->GetTypeId(), 7);
        EXPECT_EQ(pProp->GetDataType(), 0);
        EXPECT_EQ(pProp->GetIndexId(), 0);
        EXPECT_EQ(pProp->GetSortNum(), 0);
        EXPECT_FALSE(pProp->IsReadOnly());
    }
    // Valid indexes are 0 to 3; one below and one past them give null.
    EXPECT_EQ(pType->GetItemProp(-1), nullptr);
    EXPECT_EQ(pType->GetItemProp(4), nullptr);

    // Index 1 is the density property, id 3. The assignment reads from the copy, so a value lost
    // in either step shows.
    CMaterialTypeProp copy(*pType->GetItemProp(1));
    EXPECT_EQ(copy.GetUnit(), CString(u"kg/m³"));
    CMaterialTypeProp assigned;
    assigned = copy;
    EXPECT_EQ(assigned.GetPropId(), 3);
    EXPECT_EQ(assigned.GetDefaultVal(), CString(u"7850"));
}

TEST_F(MaterialType, WithoutSystemRecordsKeepsSchemaAndUserMaterials) {
    LoadStore(Catalogue({Definition("风管管材", DuctProperties(), {1}, {})},
                        {Definition("风管管材", {}, {}, {DuctRecord("u1", "我的钢")})}));
    ASSERT_TRUE(m_manage.Init());
    ASSERT_EQ(m_manage.GetCount(), 1);
    CMaterialTypeItem* pType = m_manage.GetItem(0);
    // The definition lists product 1 and the user record has it too, yet id, sort number and name
    // stay unset: they depend on system records, and there are none. The property list does not.
    EXPECT_EQ(pType->GetTypeId(), 0);
    EXPECT_EQ(pType->GetSortNum(), 0);
    EXPECT_EQ(pType->GetTypeName(), CString());
    EXPECT_EQ(pType->GetCountProp(), 4);
    EXPECT_EQ(pType->GetCountSys(), 0);
    EXPECT_EQ(UserNames(pType), std::vector<CString>{u"我的钢"});
}

TEST_F(MaterialType, NullSystemDefinitionFailsAndChangesNothing) {
    LoadStore(Catalogue({}));
    const std::string before = Store()->DumpDocument();
    CMaterialTypeItem type;
    EXPECT_FALSE(type.Init(nullptr, nullptr, Store(), nullptr));
    EXPECT_EQ(Store()->DumpDocument(), before);
    // Save on a type that never loaded succeeds, and the count below shows that it asked for no
    // write.
    EXPECT_TRUE(type.Save());
    EXPECT_EQ(StoreProbe::WritesAsked(), 0);
    EXPECT_EQ(type.GetCountProp(), 0);
}

TEST_F(MaterialType, DestroysDeletedMaterialsThatWereNeverSaved) {
    LoadStore(Catalogue(
        {DuctSystem({DuctRecord("s1", "钢")})},
        {Definition("风管管材", {}, {}, {DuctRecord("u1", "甲"), DuctRecord("u2", "乙")})}));
    {
        // A local manager, not m_manage, so that it is destroyed at the closing brace with the
        // deletion still unsaved.
        CMaterialManage manage;
        ASSERT_TRUE(manage.Init());
        CMaterialTypeItem* pType = manage.GetDuctWindSet();
        pType->Delete(pType->GetItemUser(0));
        EXPECT_EQ(pType->GetCountUser(), 1);
    }  // the sanitizer build reports a deleted material the type failed to destroy
    // Delete changed only the type in memory; without Save the store keeps both records.
    EXPECT_EQ(RecordGuids(u"User", u"风管管材"), (std::vector<CString>{u"u1", u"u2"}));
}

}  // namespace
}  // namespace catalogue_test
