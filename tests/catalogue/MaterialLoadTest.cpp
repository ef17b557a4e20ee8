// Loading a type's system and user lists from the store.

#include "CatalogueFixture.h"

namespace catalogue_test {
namespace {

using MaterialLoad = CatalogueFixture;

// The system definition's product list gives the order of the groups, and the records keep their
// stored order within a group. With the list {5, 1}, records b and d come first, then a and c.
// Record x is left out because product 6 is not in the list.
TEST_F(MaterialLoad, ListsComeInProductOrderThenRecordOrder) {
    LoadStore(Catalogue({Definition("风管管材", DuctProperties(), {5, 1},
                                    {DuctRecord("a", "一1", 1), DuctRecord("b", "五1", 5),
                                     DuctRecord("c", "一2", 1), DuctRecord("x", "无", 6),
                                     DuctRecord("d", "五2", 5)})},
                        {Definition("风管管材", {}, {},
                                    {DuctRecord("u1", "用一", 1), DuctRecord("u2", "外", 99),
                                     DuctRecord("u3", "用五", 5)})}));
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem* pType = m_manage.GetItem(0);
    // Record a comes first in the store and belongs to product 1, so the type id is 1 although the
    // product list starts with 5.
    EXPECT_EQ(pType->GetTypeId(), 1) << "the first record's product";
    EXPECT_EQ(SysNames(pType), (std::vector<CString>{u"五1", u"五2", u"一1", u"一2"}));
    // The user definition has no product list of its own, so the system's list sorts and filters
    // here too: u3 with product 5 comes before u1.
    EXPECT_EQ(UserNames(pType), (std::vector<CString>{u"用五", u"用一"}))
        << "product 99 is no system product";

    // The range runs one step past both ends, so the two ways of access are also compared where
    // there is no material.
    for (int i = -1; i <= pType->GetCountSys(); ++i)
        EXPECT_EQ(pType->GetItem(i, true), pType->GetItemSys(i));
    for (int i = -1; i <= pType->GetCountUser(); ++i)
        EXPECT_EQ(pType->GetItem(i, false), pType->GetItemUser(i));
    EXPECT_EQ(pType->GetItemSys(-1), nullptr);
    EXPECT_EQ(pType->GetItemUser(pType->GetCountUser()), nullptr);
    EXPECT_EQ(pType->GetCount(true), 4);
    EXPECT_EQ(pType->GetCount(false), 2);

    CMaterialLibItem* pSys = pType->GetItemSys(0);
    EXPECT_TRUE(pSys->IsSys());
    // A loaded material starts with its record's product as its id, here 5, while its type id is
    // the one shared by the whole type, here 1.
    EXPECT_EQ(pSys->GetMaterialId(), 5);
    EXPECT_EQ(pSys->GetTypeId(), 1);
    EXPECT_EQ(pSys->GetGUID(), CString(u"b"));
    EXPECT_EQ(pSys->GetTypeItem(), pType);
    EXPECT_FALSE(pSys->IsModified());
    ASSERT_EQ(pSys->GetCount(), 4);
    for (int i = 0; i < pSys->GetCount(); ++i) {
        EXPECT_EQ(pSys->GetItem(i)->GetPropId(), pType->GetItemProp(i)->GetPropId());
        EXPECT_EQ(pSys->GetItem(i)->GetMaterialId(), 5);
        EXPECT_EQ(pSys->GetItem(i)->GetMaterialItem(), pSys);
        EXPECT_FALSE(pSys->GetItem(i)->IsModified());
    }
    EXPECT_EQ(pSys->GetPropW(3)->GetPropVal(), CString(u"7850"));
    EXPECT_FALSE(pType->GetItemUser(0)->IsSys());
    EXPECT_FALSE(pType->GetItemUser(0)->IsModified());
}

// The name and fire columns are found by alias, with columns 2 and 8 as the fallback. In the
// second type both "name" and "NAME" match, so column 16 replaces 15, and "isfire" leads to column
// 17, so the 0 in column 8 is not read.
TEST_F(MaterialLoad, NameAndFireColumnsByParameterAlias) {
    // No properties: columns 2 and 8. Aliases ignore case and the later match wins.
    LoadStore(Catalogue(
        {Definition("风管管材", {}, {1},
                    {Serial(1, "a", {{2, "二"}, {8, "1"}, {5, "五"}, {6, "0"}})}),
         Definition(
             "保温材料",
             {Property(15, "甲", "name"), Property(16, "乙", "NAME"), Property(17, "丙", "isfire")},
             {11}, {Serial(11, "b", {{15, "十五"}, {16, "十六"}, {17, "1"}, {8, "0"}})})}));
    ASSERT_TRUE(m_manage.Init());
    CMaterialLibItem* pA = m_manage.GetItem(0)->GetItemSys(0);
    EXPECT_EQ(pA->GetMaterialName(), CString(u"二"));
    EXPECT_TRUE(pA->IsFire());
    // Values are made from property definitions only. Without any, the name and the flag are still
    // read from the record, but the material has no values.
    EXPECT_EQ(pA->GetCount(), 0);
    CMaterialLibItem* pB = m_manage.GetItem(1)->GetItemSys(0);
    EXPECT_EQ(pB->GetMaterialName(), CString(u"十六"));
    EXPECT_TRUE(pB->IsFire());
}

// Leading blanks and a sign are accepted, then digits are read up to the first other character,
// and any result but zero means fire-proof. So "\t7x" reads as 7 and "0.5" as 0.
TEST_F(MaterialLoad, FireColumnReadsAsALenientInteger) {
    // 4294967296 is 2^32 and would become 0 if it were cut to 32 bits. It must count as fire-proof
    // all the same, as must the number too long for 64 bits.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"1", true},          {"2", true},    {"-1", true},
        {" 3", true},         {"\t7x", true}, {"99999999999999999999", true},
        {"4294967296", true}, {"0", false},   {"", false},
        {"abc", false},       {"0.5", false}, {"+0", false},
        {"-0", false},        {"000", false}, {" ", false},
        {"+", false},         {"x1", false}};
    std::vector<json> serials;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The same text goes into the name column, and the guid carries the index. All records
        // share product 1, so they keep their order and position i below belongs to case i.
        serials.push_back(
            Serial(1, "g" + std::to_string(i), {{2, cases[i].first}, {8, cases[i].first}}));
    }
    LoadStore(Catalogue({Definition("风管管材", {}, {1}, serials)}));
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem* pType = m_manage.GetItem(0);
    // No record may be dropped for its odd texts, otherwise the positions would no longer match
    // the cases.
    ASSERT_EQ(pType->GetCountSys(), static_cast<int>(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(pType->GetItemSys(static_cast<int>(i))->IsFire(), cases[i].second)
            << '"' << cases[i].first << '"';
    }
}

// The lookup by guid searches the system list before the user list and compares with case.
TEST_F(MaterialLoad, FindsByGuidSystemFirstAndExactly) {
    LoadStore(Catalogue(
        {DuctSystem(
            {DuctRecord("same", "系统"), DuctRecord("", "无号"), DuctRecord("Ab", "大小")})},
        {Definition("风管管材", {}, {}, {DuctRecord("same", "用户"), DuctRecord("u1", "用")})}));
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem* pType = m_manage.GetItem(0);
    EXPECT_EQ(pType->GetItem(CString(u"same")), pType->GetItemSys(0));
    // The user record with the guid "same" takes position 0 of the user list, so "u1" is at
    // position 1.
    EXPECT_EQ(pType->GetItem(CString(u"u1")), pType->GetItemUser(1));
    EXPECT_EQ(pType->GetItem(CString(u"")), nullptr);
    EXPECT_EQ(pType->GetItem(CString(u"ab")), nullptr);
    EXPECT_EQ(pType->GetItem(CString(u"Ab")), pType->GetItemSys(2));
    EXPECT_EQ(pType->GetItem(CString(u"nowhere")), nullptr);
}

// Starting a second manager on the same store repeats the load with the same names, guids and
// order.
TEST_F(MaterialLoad, AStartedAgainCatalogueHoldsTheSameMaterials) {
    LoadStore(Catalogue({DuctSystem({DuctRecord("a", "甲"), DuctRecord("b", "乙")})},
                        {Definition("风管管材", {}, {}, {DuctRecord("u", "丙")})}));
    ASSERT_TRUE(m_manage.Init());
    CMaterialManage other;
    ASSERT_TRUE(other.Init());
    EXPECT_EQ(SysNames(other.GetItem(0)), SysNames(m_manage.GetItem(0)));
    EXPECT_EQ(UserGuids(other.GetItem(0)), UserGuids(m_manage.GetItem(0)));
    // Each manager builds its own objects, so a material pointer from one does not belong to the
    // lists of the other.
    EXPECT_NE(other.GetItem(0)->GetItemSys(0), m_manage.GetItem(0)->GetItemSys(0));
}

}  // namespace
}  // namespace catalogue_test
