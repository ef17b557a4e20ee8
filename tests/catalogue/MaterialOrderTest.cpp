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

}  // namespace
}  // namespace catalogue_test
