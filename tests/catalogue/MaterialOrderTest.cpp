// The order of the user list: moves within it, and a save that writes it, also when
// nothing else changed.

#include "CatalogueFixture.h"

namespace catalogue_test {
namespace {

using MaterialOrder = CatalogueFixture;

// The four user records take the same default product, so the list starts in record order a, b, c,
// d. The system record "s" is there to be refused by the move.
json FourUsers() {
    return Catalogue({DuctSystem({DuctRecord("s", "钢")})},
                     {Definition("风管管材", {}, {},
                                 {DuctRecord("a", "甲"), DuctRecord("b", "乙"),
                                  DuctRecord("c", "丙"), DuctRecord("d", "丁")})});
}

// The target is the position in the finished list: moving "a" from 0 to 3 gives b, c, d, a.
// Positions 0 to 3 are accepted, including the present one, and a refused move must leave the
// order as it was.
TEST_F(MaterialOrder, MoveTakesTheMaterialToThePositionAndKeepsTheOthersInOrder) {
    struct Case {
        const char* guid;
        int to;
        bool moved;
        std::vector<CString> expected;
    };
    const std::vector<Case> cases = {
        {"b", 0, true, {u"b", u"a", u"c", u"d"}},  {"a", 3, true, {u"b", u"c", u"d", u"a"}},
        {"d", 1, true, {u"a", u"d", u"b", u"c"}},  {"b", 2, true, {u"a", u"c", u"b", u"d"}},
        {"c", 2, true, {u"a", u"b", u"c", u"d"}},  // where it is already
        {"c", 4, false, {u"a", u"b", u"c", u"d"}}, {"c", -1, false, {u"a", u"b", u"c", u"d"}},
        {"s", 0, false, {u"a", u"b", u"c", u"d"}},  // a system material
    };
    // Each case starts from a fresh store and a new Init, since a move left over from the case
    // before would shift the positions.
    for (const Case& c : cases) {
        LoadStore(FourUsers());
        ASSERT_TRUE(m_manage.Init());
        CMaterialTypeItem* pType = m_manage.GetItem(0);
        EXPECT_EQ(pType->MoveUser(pType->GetItem(CString::FromUtf8(c.guid)), c.to), c.moved)
            << c.guid << " to " << c.to;
        EXPECT_EQ(UserGuids(pType), c.expected) << c.guid << " to " << c.to;
    }
    LoadStore(FourUsers());
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem* pType = m_manage.GetItem(0);
    EXPECT_EQ(pType->GetUserIndex(pType->GetItem(CString(u"c"))), 2);
    EXPECT_EQ(pType->GetUserIndex(pType->GetItemSys(0)), -1);
    EXPECT_FALSE(pType->MoveUser(nullptr, 0));
}

// No property value is touched here, so the save has to notice the changed order by itself and ask
// for a write.
TEST_F(MaterialOrder, AMoveAloneIsPersistedAndANewCatalogueReadsTheNewOrder) {
    LoadStore(FourUsers());
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem* pType = m_manage.GetItem(0);
    ASSERT_TRUE(pType->MoveUser(pType->GetItemUser(3), 0));
    ASSERT_TRUE(m_manage.Save());
    EXPECT_EQ(StoreProbe::WritesAsked(), 1);
    EXPECT_EQ(RecordGuids(u"User", u"风管管材"), (std::vector<CString>{u"d", u"a", u"b", u"c"}));

    // Saved once; a second save with nothing changed does not persist again.
    StoreProbe::Reset();
    ASSERT_TRUE(m_manage.Save());
    EXPECT_EQ(StoreProbe::WritesAsked(), 0);

    CMaterialManage other;
    ASSERT_TRUE(other.Init());
    EXPECT_EQ(UserGuids(other.GetItem(0)), (std::vector<CString>{u"d", u"a", u"b", u"c"}));
}

// A refused write must not count the move as saved, or the next save would find nothing to do and
// the new order would be lost.
TEST_F(MaterialOrder, AMoveWhoseSaveFailedIsWrittenByTheNextSave) {
    LoadStore(FourUsers());
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem* pType = m_manage.GetItem(0);
    ASSERT_TRUE(pType->MoveUser(pType->GetItemUser(0), 3));
    StoreProbe::FailWrites(KES::eIoError);
    EXPECT_FALSE(m_manage.Save());
    // Reset sets the count back to zero, so the 1 expected below is the retry alone and does not
    // include the refused write.
    StoreProbe::Reset();
    ASSERT_TRUE(m_manage.Save());
    EXPECT_EQ(StoreProbe::WritesAsked(), 1);
    EXPECT_EQ(RecordGuids(u"User", u"风管管材"), (std::vector<CString>{u"b", u"c", u"d", u"a"}));
}

// Products 5 and 1 in that order: the load groups the user records 乙 丁 | 甲 丙.
json TwoProductUsers() {
    return Catalogue({Definition("风管管材", DuctProperties(), {5, 1}, {DuctRecord("s", "钢", 1)})},
                     {Definition("风管管材", {}, {},
                                 {DuctRecord("a", "甲", 1), DuctRecord("b", "乙", 5),
                                  DuctRecord("c", "丙", 1), DuctRecord("d", "丁", 5)})});
}

// An order across the products of the type, set by the user, comes back after a save as it
// was set; back in product order no record keeps the mark.
TEST_F(MaterialOrder, AnOrderAcrossProductsSurvivesASaveAndANewCatalogue) {
    LoadStore(TwoProductUsers());
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem* pType = m_manage.GetItem(0);
    ASSERT_EQ(UserGuids(pType), (std::vector<CString>{u"b", u"d", u"a", u"c"}));
    const auto fresh = [] {
        CMaterialManage other;
        EXPECT_TRUE(other.Init());
        return UserGuids(other.GetItem(0));
    };
    const auto marked = [&] {
        std::vector<CString> guids;
        CStoreList<CKesDPM_DPD_Serial*> serials;
        StoreDefinition(u"User", u"风管管材")->GetAllSerial(serials, 0);
        for (int i = 0; i < serials.GetCount(); ++i) {
            if (!serials.GetAt(i)->GetValueSnapshot().GetValueView(-1).empty())
                guids.push_back(serials.GetAt(i)->GetGuid());
        }
        return guids;
    };
    // Unchanged, a save leaves the records as they were.
    ASSERT_TRUE(m_manage.Save());
    EXPECT_TRUE(marked().empty());

    // 甲 (product 1) first, before the products-5 group.
    ASSERT_TRUE(pType->MoveUser(pType->GetItem(CString(u"a")), 0));
    ASSERT_TRUE(m_manage.Save());
    const std::vector<CString> across = {u"a", u"b", u"d", u"c"};
    EXPECT_EQ(RecordGuids(u"User", u"风管管材"), across);
    EXPECT_EQ(fresh(), across);
    StoreProbe::Reset();
    ASSERT_TRUE(m_manage.Save());
    EXPECT_EQ(StoreProbe::WritesAsked(), 0) << "nothing changed since";

    // A new material comes last in a fresh catalogue too.
    CMaterialLibItem* pNew = nullptr;
    pType->New(pNew);
    ASSERT_NE(pNew, nullptr);
    pType->Add(pNew);
    const CString strNewGuid = pNew->GetGUID();
    ASSERT_TRUE(m_manage.Save());
    EXPECT_EQ(fresh(), (std::vector<CString>{u"a", u"b", u"d", u"c", strNewGuid}));

    // Moved back into product order, the mark goes: the list loads grouped as before.
    ASSERT_TRUE(pType->MoveUser(pType->GetItem(CString(u"a")), 2));
    ASSERT_TRUE(m_manage.Save());
    EXPECT_TRUE(marked().empty());
    EXPECT_EQ(fresh(), (std::vector<CString>{u"b", u"d", u"a", u"c", strNewGuid}));
}

// A failed save leaves no mark behind, and the next one writes the order.
TEST_F(MaterialOrder, AnOrderAcrossProductsWhoseSaveFailedIsWrittenByTheNextSave) {
    LoadStore(TwoProductUsers());
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem* pType = m_manage.GetItem(0);
    ASSERT_TRUE(pType->MoveUser(pType->GetItem(CString(u"c")), 0));
    StoreProbe::FailWrites(KES::eIoError);
    EXPECT_FALSE(m_manage.Save());
    StoreProbe::Reset();
    {
        CMaterialManage other;
        ASSERT_TRUE(other.Init());
        EXPECT_EQ(UserGuids(other.GetItem(0)), (std::vector<CString>{u"b", u"d", u"a", u"c"}));
    }
    ASSERT_TRUE(m_manage.Save());
    CMaterialManage other;
    ASSERT_TRUE(other.Init());
    EXPECT_EQ(UserGuids(other.GetItem(0)), (std::vector<CString>{u"c", u"b", u"d", u"a"}));
}

}  // namespace
}  // namespace catalogue_test
