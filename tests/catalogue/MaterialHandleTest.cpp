// Handles that name a type's materials without their addresses: the pool gives a destroyed
// material's block to the next material made, and a handle kept past its material must then
// find nothing, not the newcomer.

#include <set>
#include <vector>

#include "CatalogueFixture.h"
#include "kes/testing/Sanitizers.h"

namespace catalogue_test {
namespace {

class MaterialHandle : public CatalogueFixture {
protected:
    void SetUp() override {
        CatalogueFixture::SetUp();
        LoadStore(
            Catalogue({DuctSystem({DuctRecord("g1", "镀锌钢板"), DuctRecord("g2", "不锈钢板")}),
                       Definition("保温材料", {Property(12, "名称", "Name")}, {11},
                                  {Serial(11, "g3", {{12, "岩棉"}})})}));
        ASSERT_TRUE(m_manage.Init());
        m_pDuct = m_manage.GetItemSetByType(u"风管管材");
        m_pWool = m_manage.GetItemSetByType(u"保温材料");
        ASSERT_NE(m_pDuct, nullptr);
        ASSERT_NE(m_pWool, nullptr);
    }

    // A user material of the duct type, added and never saved (Delete destroys it).
    CMaterialLibItem* NewUser(const CString& strName) {
        CMaterialLibItem* pItem = nullptr;
        m_pDuct->New(pItem);
        EXPECT_NE(pItem, nullptr);
        if (pItem == nullptr) return nullptr;
        pItem->SetMaterialName(strName);
        EXPECT_TRUE(m_pDuct->Add(pItem));
        return pItem;
    }

    CMaterialTypeItem* m_pDuct = nullptr;
    CMaterialTypeItem* m_pWool = nullptr;
};

TEST_F(MaterialHandle, NamesEachMaterialOfTheTypeTheSameWayAtEveryCall) {
    std::set<std::uint64_t> handles;
    for (CMaterialLibItem* pItem : {m_pDuct->GetItemSys(0), m_pDuct->GetItemSys(1)}) {
        const std::uint64_t nHandle = m_pDuct->HandleOf(pItem);
        EXPECT_NE(nHandle, 0U);
        EXPECT_EQ(m_pDuct->HandleOf(pItem), nHandle);
        EXPECT_EQ(m_pDuct->MaterialOf(nHandle), pItem);
        handles.insert(nHandle);
    }
    CMaterialLibItem* pUser = NewUser(u"自定义钢板");
    ASSERT_NE(pUser, nullptr);
    handles.insert(m_pDuct->HandleOf(pUser));
    EXPECT_EQ(handles.size(), 3U);
    EXPECT_EQ(m_pDuct->MaterialOf(m_pDuct->HandleOf(pUser)), pUser);

    // Nothing for nothing, nor for a material the type did not make.
    EXPECT_EQ(m_pDuct->HandleOf(nullptr), 0U);
    EXPECT_EQ(m_pDuct->MaterialOf(0), nullptr);
    EXPECT_EQ(m_pDuct->HandleOf(m_pWool->GetItemSys(0)), 0U);
    CMaterialLibItem loose;
    EXPECT_EQ(m_pDuct->HandleOf(&loose), 0U);
    // A type that never gave a handle knows none.
    EXPECT_EQ(m_pWool->MaterialOf(*handles.begin()), nullptr);
}

TEST_F(MaterialHandle, AHandleKeptPastItsMaterialFindsNothingWhenTheBlockIsTakenAgain) {
    // Round after round a material is named, destroyed, and another one made in its place.
    std::set<std::uint64_t> given;
    std::vector<std::uint64_t> gone;
    int nReused = 0;
    for (int round = 0; round < 20; ++round) {
        CString name;
        name.Format(u"材料%d", round);
        CMaterialLibItem* pItem = NewUser(name);
        ASSERT_NE(pItem, nullptr);
        const std::uint64_t nHandle = m_pDuct->HandleOf(pItem);
        EXPECT_TRUE(given.insert(nHandle).second) << "handle given twice in round " << round;
        const void* const pBlock = pItem;
        m_pDuct->Delete(pItem);  // never saved: destroyed at once
        CMaterialLibItem* pNext = NewUser(name + u"-后");
        ASSERT_NE(pNext, nullptr);
        if (static_cast<const void*>(pNext) == pBlock) ++nReused;
        gone.push_back(nHandle);
        for (const std::uint64_t nGone : gone) EXPECT_EQ(m_pDuct->MaterialOf(nGone), nullptr);
        const std::uint64_t nNext = m_pDuct->HandleOf(pNext);
        EXPECT_TRUE(given.insert(nNext).second) << "handle given twice in round " << round;
        EXPECT_EQ(m_pDuct->MaterialOf(nNext), pNext);
        m_pDuct->Delete(pNext);
        gone.push_back(nNext);
    }
    // The pool hands the last freed block out first: without that the rounds show nothing.
    if (!kes::testing::kUnderAddressSanitizer) {
        EXPECT_EQ(nReused, 20);
    }
    for (const std::uint64_t nGone : gone) EXPECT_EQ(m_pDuct->MaterialOf(nGone), nullptr);
}

// The deleted material the type keeps for the next Save, and one set aside for undo, are
// still alive: their handles find them, and find them again after Undelete.
TEST_F(MaterialHandle, AKeptDeletedMaterialKeepsItsHandle) {
    CMaterialLibItem* pSaved = NewUser(u"已保存");
    ASSERT_NE(pSaved, nullptr);
    ASSERT_TRUE(m_pDuct->Save());
    CMaterialLibItem* pUnsaved = NewUser(u"未保存");
    ASSERT_NE(pUnsaved, nullptr);
    const std::uint64_t nSaved = m_pDuct->HandleOf(pSaved);
    const std::uint64_t nUnsaved = m_pDuct->HandleOf(pUnsaved);
    m_pDuct->Delete(pSaved);
    m_pDuct->DeleteUndoable(pUnsaved);
    EXPECT_EQ(m_pDuct->MaterialOf(nSaved), pSaved);
    EXPECT_EQ(m_pDuct->MaterialOf(nUnsaved), pUnsaved);
    ASSERT_TRUE(m_pDuct->Undelete(pUnsaved, 0));
    EXPECT_EQ(m_pDuct->HandleOf(pUnsaved), nUnsaved);
    EXPECT_EQ(m_pDuct->MaterialOf(nUnsaved), pUnsaved);
}

}  // namespace
}  // namespace catalogue_test
