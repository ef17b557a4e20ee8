// The library dialog's history of a user material: 历史… on its context menu lists the
// entries newest first, and 恢复 puts the chosen revision back into the dialog, which OK
// saves as a restore and Cancel drops.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GuiTesting.h"
#include "LibraryDialogFixture.h"
#include "LibraryTestSupport.h"
#include "kes/resources/ResourceIds.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialLibPropVal.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/ui/CDlgPipeLibHistory.h"
#include "kesmaterial/ui/CDlgPipeLibManage.h"
#include "kes/ui/GlobalWinTypes.h"

using namespace librarytest;
using kes::testing::ChooseInNextMenu;
using kes::testing::DriveNextModal;
using kes::testing::MessageBoxes;
using kes::testing::PressButton;

namespace {

const char16_t* const kMenuHistory = u"历史…";

// Entries come back oldest first: for the steel after SetUp, [0] is its creation and [1] the
// density change, and back() is the latest. A failed query is only an EXPECT, so the caller still
// gets whatever the vector holds and its own size check has to stop the test.
std::vector<CKesDPMHistoryEntry> HistoryOf(const CString& guid) {
    CKesDPMHistoryQuery query;
    query.guid = guid;
    std::vector<CKesDPMHistoryEntry> entries;
    EXPECT_EQ(CKesDPMManager::GetKesDPMManager()->GetHistory(query, entries), KES::eOk);
    return entries;
}

// A material without the property gives an empty string, so a comparison with a number fails as an
// ordinary expectation and no null pointer is followed.
CString Density(CMaterialLibItem& item) {
    CMaterialLibPropVal* pVal = item.GetPropW(CString(u"密度"));
    return pVal != nullptr ? pVal->GetPropVal() : CString();
}

class LibraryHistoryTest : public LibraryDialogFixture {
protected:
    void SetUp() override {
        LibraryDialogFixture::SetUp();
        // A second entry of the steel: its density changed from 7900 to 8000, saved.
        CMaterialLibItem* pSteel = UserMaterial(m_manage, kDuct, kSteelName);
        ASSERT_NE(pSteel, nullptr);
        pSteel->GetPropW(CString(u"密度"))->SetPropVal(u"8000");
        // The save is what adds the second history entry; setting the value alone changes only the
        // catalogue in memory.
        ASSERT_TRUE(m_manage.Save());
        m_guid = pSteel->GetGUID();
        // The tests index entries[0] and entries[1] and later expect a third entry, so they all
        // rest on exactly two being here.
        ASSERT_EQ(HistoryOf(m_guid).size(), 2u);
    }

    // In the library dialog: 历史… on the steel, and in the history dialog `step`.
    void OpenHistory(CDlgPipeLibManage& dlg, std::function<void(CDlgPipeLibHistory&)> step) {
        // The driver and the menu choice are both queued before the right click, because the click
        // is what brings up the menu and then the dialog. The step is moved into the driver, which
        // owns it until the dialog appears.
        DriveNextModal([step = std::move(step)](CDialog& d) {
            // A different dialog gives null here; the assertion then leaves only this callback,
            // not the test that queued it.
            auto* pHistory = dynamic_cast<CDlgPipeLibHistory*>(&d);
            ASSERT_NE(pHistory, nullptr);
            step(*pHistory);
        });
        ChooseInNextMenu(kMenuHistory);
        ASSERT_TRUE(kes::testing::RightClickTreeItem(
            dlg.GetTree(), FindNode(dlg.GetTree(), {kUserRoot, kDuct, kSteelName})));
    }

    // The GUID finds the same material's history even after the catalogue objects have been built
    // again.
    CString m_guid;
};

TEST_F(LibraryHistoryTest, TheListIsNewestFirstAndRestoreBringsARevisionBackSavedWithOk) {
    const std::vector<CKesDPMHistoryEntry> entries = HistoryOf(m_guid);
    Run(true, [&](CDlgPipeLibManage& dlg) {
        OpenHistory(dlg, [&](CDlgPipeLibHistory& history) {
            CTreeCtrl& list = history.GetList();
            const std::vector<CString> texts = ChildTexts(list, nullptr);
            ASSERT_EQ(texts.size(), 2u);
            // The list runs opposite to the query: row 0 is entries[1] (7900 → 8000) and row 1 is
            // entries[0], the creation.
            EXPECT_EQ(texts[0], CDlgPipeLibHistory::EntryText(entries[1]));
            EXPECT_EQ(texts[1], CDlgPipeLibHistory::EntryText(entries[0]));
            EXPECT_NE(texts[0].Find(u"修改  密度: 7900 → 8000"), -1) << texts[0].ToUtf8();
            EXPECT_NE(texts[1].Find(u"新建"), -1) << texts[1].ToUtf8();
            EXPECT_EQ(list.GetSelectedItem(), Children(list, nullptr)[0]) << "the newest";
            kes::testing::SaveScreenshot(history, "library_history");
            // The first entry, as the material was made.
            ASSERT_TRUE(list.SelectItem(Children(list, nullptr)[1]));
            EXPECT_TRUE(PressButton(history, IDC_BUTTON_RESTORE));
        });
        // In the dialog, not yet in the store.
        CMaterialLibItem* pSteel = UserMaterial(m_manage, kDuct, kSteelName);
        ASSERT_NE(pSteel, nullptr);
        EXPECT_EQ(Density(*pSteel), CString(u"7900"));
        // The density already reads 7900 in the catalogue while the history still has two entries,
        // which shows that the restore waits for OK.
        EXPECT_EQ(HistoryOf(m_guid).size(), 2u);
        EXPECT_TRUE(PressButton(dlg, IDOK));
    });
    const auto after = HistoryOf(m_guid);
    ASSERT_EQ(after.size(), 3u);
    // A restore adds to the history and cuts nothing off: the third entry records the step from
    // 8000 back to 7900 as its single change.
    EXPECT_EQ(after[2].action, CKesDPMHistoryAction::eRestore);
    ASSERT_EQ(after[2].changes.size(), 1u);
    EXPECT_EQ(after[2].changes[0].oldValue, CString(u"8000"));
    EXPECT_EQ(after[2].changes[0].newValue, CString(u"7900"));
    // A second catalogue is read so that the check doesn't see the objects the dialog worked on in
    // m_manage.
    CMaterialManage fresh;
    ASSERT_TRUE(fresh.Init());
    EXPECT_EQ(Density(*UserMaterial(fresh, kDuct, kSteelName)), CString(u"7900"));
    EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(LibraryHistoryTest, ARestoreThatCancelGoesWithAndOneThatUndoTakesBackSaveNothing) {
    for (const bool bUndo : {false, true}) {
        SCOPED_TRACE(bUndo ? "undo, then OK" : "Cancel");
        Run(true, [&](CDlgPipeLibManage& dlg) {
            OpenHistory(dlg, [&](CDlgPipeLibHistory& history) {
                CTreeCtrl& list = history.GetList();
                ASSERT_TRUE(list.SelectItem(Children(list, nullptr)[1]));
                EXPECT_TRUE(PressButton(history, IDC_BUTTON_RESTORE));
            });
            // Checked before either way out, so that the 8000 found afterwards proves the restore
            // was dropped and not that it never took place.
            EXPECT_EQ(Density(*UserMaterial(m_manage, kDuct, kSteelName)), CString(u"7900"));
            if (bUndo) {
                // SendMessage returns only after the dialog has handled the command, so the next
                // line can read the result at once.
                dlg.SendMessage(CDlgPipeLibManage::kMsgUndo, 0, 0);
                EXPECT_EQ(Density(*UserMaterial(m_manage, kDuct, kSteelName)), CString(u"8000"));
                EXPECT_TRUE(PressButton(dlg, IDOK));
            } else {
                EXPECT_TRUE(PressButton(dlg, IDCANCEL));
            }
        });
        // Holds for both passes: OK after an undo leaves no entry either, though it goes through
        // the saving button.
        EXPECT_EQ(HistoryOf(m_guid).size(), 2u);
        CMaterialManage fresh;
        ASSERT_TRUE(fresh.Init());
        EXPECT_EQ(Density(*UserMaterial(fresh, kDuct, kSteelName)), CString(u"8000"));
        StartCatalogue(m_manage);
    }
    // Nothing of the dropped restores is left to name a later save of the material.
    CMaterialManage later;
    ASSERT_TRUE(later.Init());
    UserMaterial(later, kDuct, kSteelName)->GetPropW(CString(u"密度"))->SetPropVal(u"8100");
    ASSERT_TRUE(later.Save());
    const auto entries = HistoryOf(m_guid);
    ASSERT_EQ(entries.size(), 3u);
    // The edit from 8000 to 8100 has to be recorded as a plain set; a restore mark left over from
    // the loop would show here as eRestore.
    EXPECT_EQ(entries.back().action, CKesDPMHistoryAction::eSet);
}

// Two neighbours swapped read either way: the history names the one the user moved.
TEST_F(LibraryHistoryTest, AMoveIsRecordedForTheMaterialTheUserMoved) {
    // The cases run in order and build on each other. From steel, aluminium the first gives
    // aluminium, steel; the second puts it back; the third gives aluminium, steel again. The first
    // and third thus end in the same order from the same start, and only the recorded material
    // tells them apart.
    const struct {
        const char16_t* moved;
        kes::win::UINT button;
        const char16_t* other;
    } cases[] = {
        {kAluminiumName, CDlgPipeLibManage::kMsgMoveUp, kSteelName},
        {kAluminiumName, CDlgPipeLibManage::kMsgMoveDown, kSteelName},  // back
        {kSteelName, CDlgPipeLibManage::kMsgMoveDown, kAluminiumName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.moved).ToUtf8());
        const CString moved = UserMaterial(m_manage, kDuct, c.moved)->GetGUID();
        const CString other = UserMaterial(m_manage, kDuct, c.other)->GetGUID();
        // Counted anew in each pass, since earlier moves and the density change from SetUp already
        // stand in these histories.
        const std::size_t movedBefore = HistoryOf(moved).size();
        const std::size_t otherBefore = HistoryOf(other).size();
        Run(true, [&](CDlgPipeLibManage& dlg) {
            ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, c.moved}));
            ASSERT_TRUE(ClickButton(dlg, c.button));
            EXPECT_TRUE(PressButton(dlg, IDOK));
        });
        const auto entries = HistoryOf(moved);
        ASSERT_EQ(entries.size(), movedBefore + 1);
        EXPECT_EQ(entries.back().action, CKesDPMHistoryAction::eMove);
        EXPECT_EQ(HistoryOf(other).size(), otherBefore);
        StartCatalogue(m_manage);
    }
}

TEST_F(LibraryHistoryTest, TheEntryOfADeleteIsNoStateToRestore) {
    // The dialog itself refuses the entry of a delete (the state it holds is the material
    // before it went), whichever material it lists.
    std::vector<CKesDPMHistoryEntry> entries = HistoryOf(m_guid);
    // Only this local copy is altered; the store has no delete entry. Being the last, it becomes
    // the top row, which the dialog selects by itself.
    entries.back().action = CKesDPMHistoryAction::eDelete;
    CDlgPipeLibHistory history;
    history.SetEntries(entries);
    DriveNextModal([&](CDialog&) {
        // The answer is queued first because the box opens while the button press is still being
        // handled.
        kes::testing::AnswerNextMessageBox(IDOK);
        EXPECT_TRUE(PressButton(history, IDC_BUTTON_RESTORE));  // the newest: the delete
        ASSERT_EQ(MessageBoxes().size(), 1u);
        EXPECT_NE(MessageBoxes()[0].text.Find(u"删除了该材料"), -1);
        // The refusal leaves the dialog open, so it takes this Cancel to end DoModal.
        EXPECT_TRUE(PressButton(history, IDCANCEL));
    });
    EXPECT_EQ(history.DoModal(), IDCANCEL);
    // Zero is what the dialog reports when no revision was chosen.
    EXPECT_EQ(history.GetChosenRevision(), 0);
}

}  // namespace
