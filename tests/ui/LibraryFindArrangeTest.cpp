// The library dialog's search field, its duplicate, up and down buttons and its keys, used
// as a user uses them, with the tree and the page looked at after each step, and what OK
// saves and Cancel discards.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include "GuiTesting.h"
#include "LibraryDialogFixture.h"
#include "LibraryTestSupport.h"
#include "kes/testing/StoreProbe.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialLibPropVal.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/CMaterialMatch.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/ui/CDlgPipeLibManage.h"
#include "kesmaterial/ui/CDlgPipeLibPropEdit.h"
#include "kesmaterial/ui/CPagePipeLibProp.h"
#include "kes/ui/GlobalWinTypes.h"

using namespace librarytest;
using kes::testing::ClientRectOf;
using kes::testing::DriveNextModal;
using kes::testing::MessageBoxes;
using kes::testing::PressButton;
using kes::testing::PressKey;
using kes::testing::TypeText;
using Dlg = CDlgPipeLibManage;

namespace {

using Texts = std::vector<CString>;
// The types shown under a root, each with the texts of its materials.
using Side = std::vector<std::pair<CString, Texts>>;

// Whether duplicate, up and down are enabled.
std::array<bool, 3> ArrangeState(Dlg& dlg) {
    // Duplicate, up, down is the order of the result, so {true, false, false} in a test reads as
    // "may be copied, cannot be moved". The comparisons with FALSE turn each answer into a bool,
    // as a braced list does not accept a narrowing from int.
    CButtonToolBar& bar = dlg.GetToolBar();
    return {bar.IsButtonEnabled(Dlg::kMsgDuplicateMaterial) != FALSE,
            bar.IsButtonEnabled(Dlg::kMsgMoveUp) != FALSE,
            bar.IsButtonEnabled(Dlg::kMsgMoveDown) != FALSE};
}

// The helpers read one set of names from three places: the store (StoredUserNames), the catalogue
// in memory (UserNames) and the tree (ShownOn). Comparing them tells an edit that is merely
// pending from a saved one, and a hidden material from a deleted one. They return plain vectors,
// so an EXPECT_EQ checks order as well as content.
class LibraryFindArrangeTest : public LibraryDialogFixture {
protected:
    // A catalogue started afresh from the store: what OK wrote, or not.
    static Texts StoredUserNames(const CString& strType) {
        // This is a second catalogue beside m_manage, so pending edits in m_manage do not show up
        // here. It can therefore be called while the dialog is still open.
        CMaterialManage fresh;
        EXPECT_TRUE(fresh.Init());
        Texts names;
        CMaterialTypeItem* pType = fresh.GetItemSetByType(strType);
        // A type that is not found gives an empty list, the same result as a type without user
        // materials.
        for (int i = 0; pType != nullptr && i < pType->GetCountUser(); ++i)
            names.push_back(pType->GetItemUser(i)->GetMaterialName());
        return names;
    }

    // Reads the live catalogue, including edits that OK has not saved yet. The pointer is used
    // unchecked, so pass a type that exists.
    static Texts UserNames(CMaterialTypeItem* pType) {
        Texts names;
        for (int i = 0; i < pType->GetCountUser(); ++i)
            names.push_back(pType->GetItemUser(i)->GetMaterialName());
        return names;
    }

    // Reads the nodes as they stand. A type that the search hides is absent from the result, while
    // a type shown without materials is a pair with an empty list: Side{} and Side{{kWaterPipe,
    // {}}} are different outcomes.
    static Side ShownOn(Dlg& dlg, const CString& strRoot) {
        Side side;
        CTreeCtrl& tree = dlg.GetTree();
        for (HTREEITEM hType : Children(tree, FindNode(tree, {strRoot})))
            side.emplace_back(tree.GetItemText(hType), ChildTexts(tree, hType));
        return side;
    }

    // Walks root, type and material by the tree's own nodes, so it checks whatever types the
    // current search has left on either side.
    static void ExpectExpanded(Dlg& dlg, bool bExpanded) {
        CTreeCtrl& tree = dlg.GetTree();
        for (HTREEITEM hRoot : Children(tree, nullptr)) {
            for (HTREEITEM hType : Children(tree, hRoot)) {
                // A type without materials has nothing to open, so its state says nothing about
                // the search and is passed over.
                if (tree.ItemHasChildren(hType)) {
                    EXPECT_EQ(tree.GetItemState(hType, TVIS_EXPANDED) != 0, bExpanded)
                        << tree.GetItemText(hType).ToUtf8();
                }
            }
        }
    }
};

// -------------------------------------------------------------------------------------------
// Search

TEST_F(LibraryFindArrangeTest, SearchFiltersBothRootsAsTheUserTypes) {
    // Run returns once the dialog has ended, so the lambda may capture locals by reference. An
    // ASSERT in it leaves the lambda alone: the checks after Run are still made.
    const INT_PTR result = Run(true, [&](Dlg& dlg) {
        CEdit& field = dlg.GetFindField();
        ASSERT_NE(field.GetSafeHwnd(), nullptr);
        EXPECT_EQ(field.GetCueBanner(), CString(u"查找名称或缩写"));
        // Above the tree, as wide as it.
        const CRect rcField = ClientRectOf(dlg, field);
        // Both rectangles are asked for against dlg, since edges can be compared only within one
        // coordinate system.
        const CRect rcTree = ClientRectOf(dlg, dlg.GetTree());
        EXPECT_EQ(rcField.left, rcTree.left);
        EXPECT_EQ(rcField.right, rcTree.right);
        EXPECT_LT(rcField.bottom, rcTree.top);
        EXPECT_GT(rcField.Height(), 10);

        // A user material selected before the search stays selected while it matches.
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, kSteelName}));
        // The key is pressed while the tree was the last thing used; the next check shows that it
        // moves the focus to the field.
        PressKey(dlg, 'F', true);
        EXPECT_EQ(CWnd::GetFocus(), &field);

        ASSERT_TRUE(TypeText(field, u"钢"));
        EXPECT_EQ(ShownOn(dlg, kSystemRoot),
                  (Side{{kDuct, {u"镀锌钢板", u"不锈钢板"}},
                        {kWaterPipe, {u"焊接钢管", u"镀锌钢管", u"无缝钢管"}}}));
        // The aluminium does not contain the character and drops out, and so do the user types
        // left with no match, though each is still in the catalogue.
        EXPECT_EQ(ShownOn(dlg, kUserRoot), (Side{{kDuct, {kSteelName}}}));
        ExpectExpanded(dlg, true);
        // Three things must name the same material after the tree is filtered: the dialog's
        // current item, the selected node and the page. The node is looked up afresh, as a handle
        // from before the search need not be valid.
        EXPECT_EQ(dlg.GetCurItem(), UserMaterial(m_manage, kDuct, kSteelName));
        EXPECT_EQ(dlg.GetTree().GetSelectedItem(),
                  FindNode(dlg.GetTree(), {kUserRoot, kDuct, kSteelName}));
        EXPECT_EQ(dlg.GetPage().GetMaterial(), UserMaterial(m_manage, kDuct, kSteelName));
        EXPECT_EQ(CWnd::GetFocus(), &field) << "typing stays in the field";

        // TypeText adds to what is there, so the field now holds 钢管. The three pipes contain it;
        // the two duct sheets and the user's steel contain 钢 but not 钢管, and go.
        ASSERT_TRUE(TypeText(field, u"管"));
        EXPECT_EQ(ShownOn(dlg, kSystemRoot),
                  (Side{{kWaterPipe, {u"焊接钢管", u"镀锌钢管", u"无缝钢管"}}}));
        EXPECT_EQ(ShownOn(dlg, kUserRoot), Side{});
        // The selected material no longer matches: nothing of it is current.
        EXPECT_EQ(dlg.GetTree().GetSelectedItem(), dlg.GetUserRoot());
        EXPECT_EQ(dlg.GetCurItem(), nullptr);

        // Letter case ignored, the abbreviation too ("GI"), Latin and Chinese alike.
        ASSERT_TRUE(kes::testing::ClearText(field));
        // The field had to be cleared first, or this would search for 钢管gI. The name 镀锌钢板 has no
        // Latin letters, so the hit comes from its abbreviation.
        ASSERT_TRUE(TypeText(field, u"gI"));
        EXPECT_EQ(ShownOn(dlg, kSystemRoot), (Side{{kDuct, {u"镀锌钢板"}}}));
        ASSERT_TRUE(kes::testing::ClearText(field));
        // This text is part of the three user materials' names and of no system name, so one root
        // empties while the other keeps two types.
        ASSERT_TRUE(TypeText(field, u"自定义"));
        EXPECT_EQ(ShownOn(dlg, kSystemRoot), Side{});
        EXPECT_EQ(ShownOn(dlg, kUserRoot),
                  (Side{{kDuct, {kSteelName, kAluminiumName}}, {kInsulation, {kWoolName}}}));

        // The page follows a click on a match as it always does.
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kInsulation, kWoolName}));
        EXPECT_EQ(dlg.GetPage().GetMaterial(), UserMaterial(m_manage, kInsulation, kWoolName));
        EXPECT_EQ(dlg.GetCurItem(), UserMaterial(m_manage, kInsulation, kWoolName));

        // Escape in the field gives the whole tree back, the selection kept; a second Escape
        // cancels the dialog.
        field.SetFocus();
        // What Escape does depends on the field: with text in it the text is cleared and the
        // dialog stays open; with the field empty the same key ends the dialog.
        kes::testing::PressEscape(dlg);
        CString strText;
        field.GetWindowText(strText);
        EXPECT_TRUE(strText.IsEmpty());
        EXPECT_FALSE(dlg.HasEnded());
        EXPECT_EQ(ShownOn(dlg, kSystemRoot).size(), 4U);
        // With no search text the types without user materials return too, as pairs with empty
        // lists. They were hidden while there was a text.
        EXPECT_EQ(ShownOn(dlg, kUserRoot), (Side{{kDuct, {kSteelName, kAluminiumName}},
                                                 {kInsulation, {kWoolName}},
                                                 {kWaterPipe, {}},
                                                 {kFireWrap, {}}}));
        EXPECT_EQ(dlg.GetCurItem(), UserMaterial(m_manage, kInsulation, kWoolName));
        kes::testing::PressEscape(dlg);
        EXPECT_TRUE(dlg.HasEnded());
    });
    EXPECT_EQ(result, IDCANCEL);
    // Neither searching nor cancelling may even ask for a write to the store.
    EXPECT_EQ(kes::testing::StoreProbe::WritesAsked(), 0);
}

// However many materials match, they are shown open; giving up the search closes the types
// again, but the one that holds the selection.
TEST_F(LibraryFindArrangeTest, ManyMatchesAreShownOpen) {
    CMaterialTypeItem* pDuct = Type(kDuct);
    ASSERT_NE(pDuct, nullptr);
    constexpr int kMany = 1500;
    // The materials go straight into m_manage before the dialog is built, so its tree has them
    // from the start. They are named 批量风管-0 to 批量风管-1499.
    for (int i = 0; i < kMany; ++i) {
        CMaterialLibItem* pItem = nullptr;
        pDuct->New(pItem);
        ASSERT_NE(pItem, nullptr);
        pDuct->Add(pItem);
        pItem->SetMaterialName(CString(u"批量风管-") + CString::FromUtf8(std::to_string(i)));
    }
    const INT_PTR result = Run(true, [&](Dlg& dlg) {
        CTreeCtrl& tree = dlg.GetTree();
        const std::vector<CString> duct = {kUserRoot, kDuct};
        // Taken before the first keystroke and compared once the field is cleared, to show that
        // hiding and restoring neither loses nor doubles a node.
        const UINT nAll = tree.GetCount();
        ASSERT_TRUE(TypeText(dlg.GetFindField(), u"批量"));
        EXPECT_EQ(ShownOn(dlg, kSystemRoot), Side{});
        ASSERT_EQ(ShownOn(dlg, kUserRoot).size(), 1U);
        EXPECT_EQ(ChildTexts(tree, FindNode(tree, duct)).size(), std::size_t{kMany});
        ExpectExpanded(dlg, true);
        // The roots, the type and its matches.
        EXPECT_EQ(tree.GetCount(), 2U + 1U + kMany);
        // The last match is drawn where the tree scrolls to.
        const CString strLast =
            CString(u"批量风管-") + CString::FromUtf8(std::to_string(kMany - 1));
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, strLast}));
        EXPECT_EQ(dlg.GetCurItem(), UserMaterial(m_manage, kDuct, strLast));

        // Added to what is there, this makes 批量风管-149. It finds number 149 and 1490 to 1499,
        // eleven in all; 1149 is not among them, because the hyphen must come right before the
        // 149. The last material, 1499, is the eleventh, which is why the selection survives the
        // narrower text.
        ASSERT_TRUE(TypeText(dlg.GetFindField(), u"风管-149"));
        EXPECT_EQ(ChildTexts(tree, FindNode(tree, duct)),
                  (Texts{u"批量风管-149", u"批量风管-1490", u"批量风管-1491", u"批量风管-1492",
                         u"批量风管-1493", u"批量风管-1494", u"批量风管-1495", u"批量风管-1496",
                         u"批量风管-1497", u"批量风管-1498", strLast}));
        EXPECT_EQ(dlg.GetCurItem(), UserMaterial(m_manage, kDuct, strLast));

        ASSERT_TRUE(kes::testing::ClearText(dlg.GetFindField()));
        EXPECT_EQ(tree.GetCount(), nAll);
        EXPECT_EQ(dlg.GetCurItem(), UserMaterial(m_manage, kDuct, strLast));
        for (HTREEITEM hRoot : Children(tree, nullptr)) {
            for (HTREEITEM hType : Children(tree, hRoot)) {
                // Handles are compared, not texts, because the system root has a type of the same
                // name that must be closed. Unlike ExpectExpanded, this loop also looks at types
                // without materials.
                const bool bHoldsSelection = hType == FindNode(tree, duct);
                EXPECT_EQ(tree.GetItemState(hType, TVIS_EXPANDED) != 0, bHoldsSelection)
                    << tree.GetItemText(hType).ToUtf8();
            }
        }
        EXPECT_TRUE(PressButton(dlg, IDCANCEL));
    });
    EXPECT_EQ(result, IDCANCEL);
}

// The third root of the edit commands, the mode, is what differs here: a user material is selected
// and the tree has the focus, just as when Delete and F2 work in edit mode.
TEST_F(LibraryFindArrangeTest, SearchWorksInBrowseModeWhereTheKeysDoNothing) {
    // Counted before the run, so that the check at the end covers the catalogue and not just the
    // tree, where a search might hide a change.
    const int nUsers = Type(kDuct)->GetCountUser();
    const INT_PTR result = Run(false, [&](Dlg& dlg) {
        PressKey(dlg, 'F', true);
        ASSERT_TRUE(TypeText(dlg.GetFindField(), u"铝"));
        EXPECT_EQ(ShownOn(dlg, kSystemRoot), (Side{{kDuct, {u"铝板"}}}));
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, kAluminiumName}));
        dlg.GetTree().SetFocus();
        PressKey(dlg, WXK_DELETE);
        PressKey(dlg, 'D', true);
        PressKey(dlg, WXK_F2);  // an edit dialog would fail the test: none is expected
        EXPECT_EQ(ShownOn(dlg, kUserRoot), (Side{{kDuct, {kAluminiumName}}}));
        EXPECT_TRUE(MessageBoxes().empty());
        EXPECT_TRUE(PressButton(dlg, IDOK));
    });
    EXPECT_EQ(result, IDOK);
    // The dialog object outlives DoModal in the fixture, so the material chosen with OK can still
    // be asked for here.
    EXPECT_EQ(m_dlg->GetCurItem(), UserMaterial(m_manage, kDuct, kAluminiumName));
    EXPECT_EQ(Type(kDuct)->GetCountUser(), nUsers);
}

// Whichever way the text changed since the last keystroke (a character more, one deleted
// back, the field emptied) and whatever changed in the catalogue meanwhile (a material
// renamed, an abbreviation edited, a material added), each keystroke shows just the
// materials that a match of the catalogue as it is now finds, in its order, with their types.
TEST_F(LibraryFindArrangeTest, EachKeystrokeShowsWhatTheCatalogueMatchesNow) {
    using Shown = std::vector<std::pair<CMaterialTypeItem*, std::vector<CMaterialLibItem*>>>;
    // Gives the objects behind the nodes instead of their texts, so a node that shows the right
    // name but stands for the wrong material is caught.
    const auto shown = [](Dlg& dlg, const CString& strRoot) {
        Shown side;
        CTreeCtrl& tree = dlg.GetTree();
        for (HTREEITEM hType : Children(tree, FindNode(tree, {strRoot}))) {
            side.emplace_back(dlg.TypeOf(hType), std::vector<CMaterialLibItem*>{});
            for (HTREEITEM h : Children(tree, hType))
                side.back().second.push_back(dlg.MaterialOf(h));
        }
        return side;
    };
    // Works out the same structure from the catalogue alone, without the tree. It walks types and
    // materials in catalogue order, so the comparison with shown() also checks the order of the
    // nodes.
    const auto expected = [this](const CString& strText, bool bSys) {
        Shown side;
        for (int i = 0; i < m_manage.GetCount(); ++i) {
            CMaterialTypeItem* pType = m_manage.GetItem(i);
            CMaterialMatch match(strText);
            std::vector<CMaterialLibItem*> found;
            for (int j = 0; j < pType->GetCount(bSys); ++j) {
                if (match.Matches(pType->GetItem(j, bSys)))
                    found.push_back(pType->GetItem(j, bSys));
            }
            // With no search text a type is listed even when it has no materials; with a text it
            // needs at least one match.
            if (strText.IsEmpty() || !found.empty()) side.emplace_back(pType, found);
        }
        return side;
    };
    // Removes the last character through the wx control behind the field. It returns false when
    // the field is empty or is no text control, which stops the test at that step instead of
    // letting it pass without a change.
    const auto deleteBack = [](CEdit& field) {
        auto* entry = dynamic_cast<wxTextCtrl*>(field.m_hWnd);
        if (entry == nullptr || entry->GetLastPosition() == 0) return false;
        // The range leaves out its end: for a text of two characters it is 1 to 2, the second one.
        entry->Remove(entry->GetLastPosition() - 1, entry->GetLastPosition());  // as Backspace
        return true;
    };
    struct Step {
        const char* what;
        std::function<bool(CEdit& field)> act;
    };
    // Each step starts from the text the one before it left, so their order matters. The field
    // holds in turn 钢, 钢板, 钢, nothing, 钢, 钢管, 钢, nothing, GI, G and Gx.
    const std::vector<Step> steps = {
        {"a first key", [](CEdit& f) { return TypeText(f, u"钢"); }},
        {"a narrower text", [](CEdit& f) { return TypeText(f, u"板"); }},
        {"a key deleted back", deleteBack},
        {"the field emptied by keys", deleteBack},
        {"a key again", [](CEdit& f) { return TypeText(f, u"钢"); }},
        {"a hidden material renamed to match, then a narrower text",
         [this, &deleteBack](CEdit& f) {
             // The wool was hidden under 钢 and now contains 钢管. A search that narrows by looking
             // only through the materials still shown would miss it.
             UserMaterial(m_manage, kInsulation, kWoolName)->SetMaterialName(u"岩棉钢管");
             return TypeText(f, u"管");
         }},
        {"a shown material renamed away, then a key deleted back",
         [this, &deleteBack](CEdit& f) {
             // The opposite case: the text widens from 钢管 to 钢 while a shown material stops
             // matching. Keeping what was shown and adding to it would leave the wool in the tree.
             UserMaterial(m_manage, kInsulation, u"岩棉钢管")->SetMaterialName(u"岩棉");
             return deleteBack(f);
         }},
        {"the field emptied", [](CEdit& f) { return kes::testing::ClearText(f); }},
        {"an abbreviation", [](CEdit& f) { return TypeText(f, u"GI"); }},
        {"an abbreviation edited, then a key deleted back",
         [this, &deleteBack](CEdit& f) {
             // The text goes from GI to G, and the new abbreviation gA matches that with letter
             // case ignored. An abbreviation remembered from before the edit would not be the one
             // to search.
             UserMaterial(m_manage, kDuct, kAluminiumName)
                 ->GetPropW(CString(u"缩写"))
                 ->SetPropVal(u"gA");
             return deleteBack(f);
         }},
        {"a material added, then a narrower text",
         [this, &deleteBack](CEdit& f) {
             CMaterialLibItem* pNew = nullptr;
             Type(kDuct)->New(pNew);
             if (pNew == nullptr) return false;
             // The text becomes Gx, which GX板 matches with letter case ignored. The material did
             // not exist when G was searched, so it cannot be among the results of that keystroke.
             pNew->SetMaterialName(u"GX板");
             Type(kDuct)->Add(pNew);
             return TypeText(f, u"x");
         }},
    };
    const INT_PTR result = Run(true, [&](Dlg& dlg) {
        CEdit& field = dlg.GetFindField();
        // The steps change the catalogue directly and not through a command of the dialog, so the
        // keystroke is what has to bring the tree up to date.
        for (const Step& step : steps) {
            // A step that fails ends the run, since the later ones build on its text.
            ASSERT_TRUE(step.act(field)) << step.what;
            // Read back from the field and not kept track of here, so the expected side follows
            // the text that is really there.
            CString strText;
            field.GetWindowText(strText);
            EXPECT_EQ(shown(dlg, kSystemRoot), expected(strText, true))
                << step.what << ": '" << strText.ToUtf8() << "', system";
            EXPECT_EQ(shown(dlg, kUserRoot), expected(strText, false))
                << step.what << ": '" << strText.ToUtf8() << "', user";
        }
        EXPECT_TRUE(PressButton(dlg, IDCANCEL));
    });
    EXPECT_EQ(result, IDCANCEL);
}

// -------------------------------------------------------------------------------------------
// Duplicate

TEST_F(LibraryFindArrangeTest, DuplicateMakesTheCopyTheLastUserMaterialAndOkSavesIt) {
    // This points into m_manage, and its values are read again after the dialog has ended.
    CMaterialLibItem* pSource = Type(kDuct)->GetItemSys(0);  // 镀锌钢板
    const INT_PTR result = Run(true, [&](Dlg& dlg) {
        // Only a material can be duplicated.
        ASSERT_TRUE(ClickNode(dlg, {kSystemRoot, kDuct}));
        EXPECT_EQ(ArrangeState(dlg), (std::array<bool, 3>{false, false, false}));
        // The answer has to be in place before the message goes out, as the box is shown while the
        // command is being handled.
        kes::testing::AnswerNextMessageBox(IDOK);
        // The button is disabled, so the command is sent directly to reach the dialog's own check.
        EXPECT_EQ(dlg.SendMessage(Dlg::kMsgDuplicateMaterial), 0);
        ASSERT_EQ(MessageBoxes().size(), 1U);
        EXPECT_EQ(MessageBoxes()[0].text, CString(u"请选择材料"));
        EXPECT_EQ(MessageBoxes()[0].type, MB_OK);
        EXPECT_EQ(Type(kDuct)->GetCountUser(), 2);

        ASSERT_TRUE(ClickNode(dlg, {kSystemRoot, kDuct, u"镀锌钢板"}));
        // A system material can be copied but not moved.
        EXPECT_EQ(ArrangeState(dlg), (std::array<bool, 3>{true, false, false}));
        ASSERT_TRUE(ClickButton(dlg, Dlg::kMsgDuplicateMaterial));
        ASSERT_TRUE(ClickButton(dlg, Dlg::kMsgDuplicateMaterial));  // of the copy, now selected
        ASSERT_TRUE(ClickNode(dlg, {kSystemRoot, kDuct, u"镀锌钢板"}));
        dlg.GetTree().SetFocus();
        PressKey(dlg, 'D', true);

        // New copies go to the end, in the order they were made. The first click gives 镀锌钢板-副本,
        // the second copies that copy and adds the suffix again, and the key copies the original,
        // whose first copy name is taken, so it gets -副本2.
        const Texts expected = {kSteelName, kAluminiumName, u"镀锌钢板-副本", u"镀锌钢板-副本-副本",
                                u"镀锌钢板-副本2"};
        EXPECT_EQ(ChildTexts(dlg.GetTree(), FindNode(dlg.GetTree(), {kUserRoot, kDuct})), expected);
        EXPECT_EQ(UserNames(Type(kDuct)), expected);
        // Two materials from the store and three copies put the latest one at index 4.
        CMaterialLibItem* pCopy = Type(kDuct)->GetItemUser(4);
        EXPECT_EQ(dlg.GetTree().GetSelectedItem(),
                  FindNode(dlg.GetTree(), {kUserRoot, kDuct, u"镀锌钢板-副本2"}));
        EXPECT_EQ(dlg.GetCurItem(), pCopy);
        EXPECT_EQ(dlg.GetPage().GetMaterial(), pCopy);
        EXPECT_EQ(ToolBarState(dlg), (std::array<bool, 3>{true, true, true}));
        // Being the last of its siblings, the copy can go up but not down.
        EXPECT_EQ(ArrangeState(dlg), (std::array<bool, 3>{true, true, false}));
        // Still the single box from the refused command: the three copies were made without a
        // message.
        EXPECT_EQ(MessageBoxes().size(), 1U);
        EXPECT_EQ(StoredUserNames(kDuct), (Texts{kSteelName, kAluminiumName}))
            << "nothing saved before OK";
        EXPECT_TRUE(PressButton(dlg, IDOK));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(StoredUserNames(kDuct), (Texts{kSteelName, kAluminiumName, u"镀锌钢板-副本",
                                             u"镀锌钢板-副本-副本", u"镀锌钢板-副本2"}));
    // The copy's values are the original's, under its own name.
    CMaterialManage fresh;
    ASSERT_TRUE(fresh.Init());
    CMaterialLibItem* pStored = UserMaterial(fresh, kDuct, u"镀锌钢板-副本2");
    ASSERT_NE(pStored, nullptr);
    // The copy is a material in its own right and must not share the identity of its source.
    EXPECT_NE(pStored->GetGUID(), pSource->GetGUID());
    // Has to hold before the loop, which uses one index for both materials.
    ASSERT_EQ(pStored->GetCount(), pSource->GetCount());
    for (int i = 0; i < pSource->GetCount(); ++i) {
        // The property that carries the name is recognised by its value, as the copy has a name of
        // its own there. The others must be equal.
        if (pSource->GetItem(i)->GetPropVal() == pSource->GetMaterialName()) continue;
        EXPECT_EQ(pStored->GetItem(i)->GetPropVal(), pSource->GetItem(i)->GetPropVal()) << i;
    }
}

TEST_F(LibraryFindArrangeTest, ACopyHiddenByTheSearchIsShownAndCancelDiscardsIt) {
    const INT_PTR result = Run(true, [&](Dlg& dlg) {
        // The fire-wrap type has no user materials: its user node is hidden by any search.
        ASSERT_TRUE(TypeText(dlg.GetFindField(), u"石膏"));
        EXPECT_EQ(ShownOn(dlg, kUserRoot), Side{});
        // A copy of the texts, so the name can still be read from it after the duplicate has
        // changed the tree. The size is checked before the first entry is used, and a type shown
        // under a search has at least one material.
        const Side system = ShownOn(dlg, kSystemRoot);
        ASSERT_EQ(system.size(), 1U);
        ASSERT_TRUE(ClickNode(dlg, {kSystemRoot, kFireWrap, system[0].second[0]}));
        ASSERT_TRUE(ClickButton(dlg, Dlg::kMsgDuplicateMaterial));
        const CString strCopy = system[0].second[0] + u"-副本";
        EXPECT_EQ(ShownOn(dlg, kUserRoot), (Side{{kFireWrap, {strCopy}}}));
        EXPECT_EQ(dlg.GetTree().GetSelectedItem(),
                  FindNode(dlg.GetTree(), {kUserRoot, kFireWrap, strCopy}));
        EXPECT_TRUE(PressButton(dlg, IDCANCEL));
    });
    EXPECT_EQ(result, IDCANCEL);
    // The cancelled copy never reached the store, where the type still has no user materials.
    EXPECT_EQ(StoredUserNames(kFireWrap), Texts{});
}

// Under a search, each command leaves the tree showing what the search finds: a material that
// does not match is hidden, a type left without a match too. The one exception is the
// material the command made, renamed or copied: it stays, selected, until the search text
// changes, then it goes the filter's way like any other.
TEST_F(LibraryFindArrangeTest, TheSearchStaysTrueAfterEachCommand) {
    using Step = std::function<void(Dlg&)>;
    // Each of these helpers returns a step to be run later, inside the dialog. The names are
    // captured by value because the step outlives the call that made it.
    const auto newMaterial = [](const CString& strName) {
        return Step([strName](Dlg& dlg) {
            ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct}));
            // Must be set up before the click: the button opens the edit dialog and does not
            // return until that has ended. For the same reason the inner lambda may capture by
            // reference.
            DriveEditDialog([&](CDlgPipeLibPropEdit& edit) {
                EXPECT_TRUE(ChangeRow(edit, u"名称", strName));
                EXPECT_TRUE(PressButton(edit, IDOK));
            });
            ASSERT_TRUE(ClickButton(dlg, Dlg::kMsgNewMaterial));
        });
    };
    const auto rename = [](const CString& strFrom, const CString& strTo) {
        return Step([strFrom, strTo](Dlg& dlg) {
            ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, strFrom}));
            DriveEditDialog([&](CDlgPipeLibPropEdit& edit) {
                EXPECT_TRUE(ChangeRow(edit, u"名称", strTo));
                EXPECT_TRUE(PressButton(edit, IDOK));
            });
            ASSERT_TRUE(ClickButton(dlg, Dlg::kMsgEditMaterial));
        });
    };
    // No dialog is prepared here, since deleting does not ask first.
    const auto remove = [](const CString& strName) {
        return Step([strName](Dlg& dlg) {
            ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, strName}));
            ASSERT_TRUE(ClickButton(dlg, Dlg::kMsgDeleteMaterial));
        });
    };
    // Takes the whole path, because the source may be under either root.
    const auto duplicate = [](const std::vector<CString>& path) {
        return Step([path](Dlg& dlg) {
            ASSERT_TRUE(ClickNode(dlg, path));
            ASSERT_TRUE(ClickButton(dlg, Dlg::kMsgDuplicateMaterial));
        });
    };
    const CString steel(kSteelName);
    struct Case {
        const char* what;
        std::vector<Step> steps;
        Side shown;            // the user side after the commands, under 钢板
        CString selected;      // the material then selected; empty: the user root
        Side shownAfterwards;  // once the search is 钢
    };
    // The field holds 钢板 during the commands. 新材料 does not contain it and stays visible just
    // because it was the last one made; a second new material takes over that place and the first
    // goes. Deleting the steel afterwards does not cost 新材料 its place, although the steel had to
    // be selected for that. Under 钢 the names alone decide: 钢板二 stays, while 自定义铜板 goes and takes
    // its type with it.
    const Case cases[] = {
        {"new, not matching",
         {newMaterial(u"新材料")},
         {{kDuct, {steel, u"新材料"}}},
         u"新材料",
         {{kDuct, {steel}}}},
        {"new, matching",
         {newMaterial(u"新钢板")},
         {{kDuct, {steel, u"新钢板"}}},
         u"新钢板",
         {{kDuct, {steel, u"新钢板"}}}},
        {"renamed out of the search",
         {rename(steel, u"自定义铜板")},
         {{kDuct, {u"自定义铜板"}}},
         u"自定义铜板",
         {}},
        {"renamed within the search",
         {rename(steel, u"钢板二")},
         {{kDuct, {u"钢板二"}}},
         u"钢板二",
         {{kDuct, {u"钢板二"}}}},
        {"a copy of a system material",
         {duplicate({kSystemRoot, kDuct, u"镀锌钢板"})},
         {{kDuct, {steel, u"镀锌钢板-副本"}}},
         u"镀锌钢板-副本",
         {{kDuct, {steel, u"镀锌钢板-副本"}}}},
        {"the last match deleted", {remove(steel)}, {}, u"", {}},
        {"a new one, then the last match deleted",
         {newMaterial(u"新材料"), remove(steel)},
         {{kDuct, {u"新材料"}}},
         u"新材料",
         {}},
        {"two new ones: only the last stays",
         {newMaterial(u"新材料"), newMaterial(u"另一个")},
         {{kDuct, {steel, u"另一个"}}},
         u"另一个",
         {{kDuct, {steel}}}},
    };
    // The commands change m_manage, so each case opens the store and starts the catalogue again,
    // in the order SetUp does. Otherwise a steel renamed in one case would be missing in the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenStandardStore();
        StartCatalogue(m_manage);
        const INT_PTR result = Run(true, [&](Dlg& dlg) {
            ASSERT_TRUE(TypeText(dlg.GetFindField(), u"钢板"));
            ASSERT_EQ(ShownOn(dlg, kUserRoot), (Side{{kDuct, {steel}}}));
            // An ASSERT that fails inside a step leaves that step only; the checks below still
            // run, and the trace names the case.
            for (const Step& step : c.steps) step(dlg);
            EXPECT_EQ(ShownOn(dlg, kUserRoot), c.shown);
            CTreeCtrl& tree = dlg.GetTree();
            HTREEITEM hSelected = tree.GetSelectedItem();
            // With nothing left to select, the selection falls back to the user root.
            if (c.selected.IsEmpty()) {
                EXPECT_EQ(hSelected, FindNode(tree, {kUserRoot}));
            } else {
                EXPECT_EQ(hSelected, FindNode(tree, {kUserRoot, kDuct, c.selected}));
                EXPECT_EQ(dlg.GetPage().GetMaterial(), UserMaterial(m_manage, kDuct, c.selected));
            }
            // The system side follows the search as before.
            EXPECT_EQ(ShownOn(dlg, kSystemRoot).size(), 1U);
            // A wider text: the filter alone decides.
            ASSERT_TRUE(kes::testing::ClearText(dlg.GetFindField()));
            // The field passes through the empty text on the way to 钢, so the material kept by the
            // last command has lost its exception by now.
            ASSERT_TRUE(TypeText(dlg.GetFindField(), u"钢"));
            EXPECT_EQ(ShownOn(dlg, kUserRoot), c.shownAfterwards);
            EXPECT_TRUE(PressButton(dlg, IDCANCEL));
        });
        EXPECT_EQ(result, IDCANCEL);
    }
}

// -------------------------------------------------------------------------------------------
// Order

TEST_F(LibraryFindArrangeTest, UpAndDownMoveAmongTheShownSiblingsAndOkKeepsTheOrder) {
    const INT_PTR result = Run(true, [&](Dlg& dlg) {
        CTreeCtrl& tree = dlg.GetTree();
        const std::vector<CString> duct = {kUserRoot, kDuct};
        // System materials do not move.
        ASSERT_TRUE(ClickNode(dlg, {kSystemRoot, kDuct, u"铝板"}));
        EXPECT_EQ(ArrangeState(dlg), (std::array<bool, 3>{true, false, false}));

        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, kAluminiumName}));
        EXPECT_EQ(ArrangeState(dlg), (std::array<bool, 3>{true, true, false}));
        // Passes when the disabled button refuses the click, and also when a click goes through
        // without moving anything. It fails only if the click is accepted and the aluminium is no
        // longer second; && keeps the tree from being read when the click was refused.
        EXPECT_FALSE(ClickButton(dlg, Dlg::kMsgMoveDown) &&
                     ChildTexts(tree, FindNode(tree, duct))[1] != kAluminiumName);
        ASSERT_TRUE(ClickButton(dlg, Dlg::kMsgMoveUp));
        EXPECT_EQ(ChildTexts(tree, FindNode(tree, duct)), (Texts{kAluminiumName, kSteelName}));
        EXPECT_EQ(UserNames(Type(kDuct)), (Texts{kAluminiumName, kSteelName}));
        EXPECT_EQ(tree.GetSelectedItem(), FindNode(tree, {kUserRoot, kDuct, kAluminiumName}));
        EXPECT_EQ(dlg.GetCurItem(), UserMaterial(m_manage, kDuct, kAluminiumName));
        EXPECT_EQ(dlg.GetPage().GetMaterial(), UserMaterial(m_manage, kDuct, kAluminiumName));
        // Now first of two, the aluminium can go down but not up: the buttons follow the new place
        // at once.
        EXPECT_EQ(ArrangeState(dlg), (std::array<bool, 3>{true, false, true}));

        // With a search, among the materials it shows: a copy of the steel goes past the
        // steel, over the aluminium that the search hides.
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, kSteelName}));
        ASSERT_TRUE(ClickButton(dlg, Dlg::kMsgDuplicateMaterial));
        ASSERT_TRUE(TypeText(dlg.GetFindField(), u"钢板"));
        const CString strCopy = CString(kSteelName) + u"-副本";
        EXPECT_EQ(ChildTexts(tree, FindNode(tree, duct)), (Texts{kSteelName, strCopy}));
        EXPECT_EQ(dlg.GetCurItem(), UserMaterial(m_manage, kDuct, strCopy));
        // Before the move the list is aluminium, steel, copy. The copy changes places with the
        // steel, its nearest shown neighbour, and the hidden aluminium stays first.
        ASSERT_TRUE(ClickButton(dlg, Dlg::kMsgMoveUp));
        EXPECT_EQ(ChildTexts(tree, FindNode(tree, duct)), (Texts{strCopy, kSteelName}));
        EXPECT_EQ(UserNames(Type(kDuct)), (Texts{kAluminiumName, strCopy, kSteelName}));
        // The search given up, the aluminium it hid is back where the list has it.
        ASSERT_TRUE(kes::testing::ClearText(dlg.GetFindField()));
        EXPECT_EQ(ChildTexts(tree, FindNode(tree, duct)),
                  (Texts{kAluminiumName, strCopy, kSteelName}));
        EXPECT_EQ(dlg.GetCurItem(), UserMaterial(m_manage, kDuct, strCopy));
        // Under the search the copy was the first one shown. With the aluminium back it is in the
        // middle, so it can move both ways.
        EXPECT_EQ(ArrangeState(dlg), (std::array<bool, 3>{true, true, true}));
        EXPECT_TRUE(PressButton(dlg, IDOK));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(StoredUserNames(kDuct),
              (Texts{kAluminiumName, CString(kSteelName) + u"-副本", kSteelName}));
}

TEST_F(LibraryFindArrangeTest, CancelDiscardsAMove) {
    const INT_PTR result = Run(true, [&](Dlg& dlg) {
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, kSteelName}));
        ASSERT_TRUE(ClickButton(dlg, Dlg::kMsgMoveDown));
        // A move changes the catalogue at once, before OK or Cancel; the store is what keeps the
        // old order.
        EXPECT_EQ(UserNames(Type(kDuct)), (Texts{kAluminiumName, kSteelName}));
        EXPECT_TRUE(PressButton(dlg, IDCANCEL));
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(StoredUserNames(kDuct), (Texts{kSteelName, kAluminiumName}));
}

// -------------------------------------------------------------------------------------------
// Keys and tooltips

TEST_F(LibraryFindArrangeTest, DeleteAndF2WorkInTheTreeOnUserMaterialsOnly) {
    const INT_PTR result = Run(true, [&](Dlg& dlg) {
        CTreeCtrl& tree = dlg.GetTree();
        // On the system side the keys do nothing, not even the message.
        ASSERT_TRUE(ClickNode(dlg, {kSystemRoot, kDuct, u"铝板"}));
        tree.SetFocus();
        // A key on a system material is ignored in silence, unlike the duplicate command sent
        // without a material, which answers with a message box.
        PressKey(dlg, WXK_DELETE);
        PressKey(dlg, WXK_F2);
        EXPECT_TRUE(MessageBoxes().empty());
        EXPECT_EQ(Type(kDuct)->GetCountSys(), 7);

        // F2 edits the selected user material.
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, kAluminiumName}));
        tree.SetFocus();
        // Set up before F2 is pressed, as the key opens the edit dialog and waits for it.
        DriveEditDialog([](CDlgPipeLibPropEdit& edit) {
            EXPECT_TRUE(ChangeRow(edit, u"名称", u"改名铝板"));
            EXPECT_TRUE(PressButton(edit, IDOK));
        });
        PressKey(dlg, WXK_F2);
        EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), CString(u"改名铝板"));

        // Delete in the search field edits the text, not the tree.
        dlg.GetFindField().SetFocus();
        // The focus decides who gets the key. The material is still selected in the tree, so a
        // dialog that looked at the selection alone would delete it here.
        PressKey(dlg, WXK_DELETE);
        EXPECT_EQ(Type(kDuct)->GetCountUser(), 2);

        // Delete in the tree deletes at once, as the button does.
        tree.SetFocus();
        // The selection has outlasted the visit to the search field, so the key removes the
        // renamed material and the steel is left.
        PressKey(dlg, WXK_DELETE);
        EXPECT_EQ(UserNames(Type(kDuct)), (Texts{kSteelName}));
        EXPECT_EQ(ChildTexts(tree, FindNode(tree, {kUserRoot, kDuct})), (Texts{kSteelName}));
        EXPECT_TRUE(MessageBoxes().empty());
        EXPECT_TRUE(PressButton(dlg, IDOK));
    });
    EXPECT_EQ(result, IDOK);
    // The run made one rename and one deletion. The list is read from the dialog after DoModal has
    // returned, while the fixture still holds it.
    EXPECT_EQ(m_dlg->m_arrNewName.GetSize(), 1);
    EXPECT_EQ(StoredUserNames(kDuct), (Texts{kSteelName}));
}

TEST_F(LibraryFindArrangeTest, EveryButtonHasItsTooltip) {
    Run(true, [&](Dlg& dlg) {
        CButtonToolBar& bar = dlg.GetToolBar();
        // Adding a button to the bar means adding a row here, as the count below must agree with
        // the table.
        const std::pair<UINT, const char16_t*> tips[] = {
            {Dlg::kMsgNewMaterial, u"新建"},  {Dlg::kMsgDuplicateMaterial, u"复制"},
            {Dlg::kMsgEditMaterial, u"编辑"}, {Dlg::kMsgDeleteMaterial, u"删除"},
            {Dlg::kMsgMoveUp, u"上移"},       {Dlg::kMsgMoveDown, u"下移"},
            {Dlg::kMsgUndo, u"撤销"},         {Dlg::kMsgRedo, u"重做"}};
        ASSERT_EQ(bar.GetButtonCount(), 8);
        for (const auto& [nID, text] : tips) {
            EXPECT_EQ(bar.GetButtonToolTip(nID), CString(text));
            // The mouse resting on the button shows it.
            CRect rc;
            ASSERT_TRUE(bar.GetButtonRect(nID, rc));
            wxMouseEvent motion(wxEVT_MOTION);
            motion.m_x = rc.left + rc.Width() / 2;
            // The middle of the button, half its size in from the left and top edges, so that the
            // point lies inside it whatever the layout.
            motion.m_y = rc.top + rc.Height() / 2;
            motion.SetEventObject(bar.m_hWnd);
            // The event is handled before this call returns, so the tooltip can be read straight
            // away. The text is asked of the bar's window, which all the buttons share, and must
            // therefore change from button to button.
            bar.m_hWnd->ProcessWindowEvent(motion);
            EXPECT_EQ(bar.m_hWnd->GetToolTipText().ToStdWstring(), CString(text).ToWide());
        }
        EXPECT_TRUE(PressButton(dlg, IDCANCEL));
    });
}

// -------------------------------------------------------------------------------------------
// A picture of a search under way, a copy selected, with the six buttons.

TEST_F(LibraryFindArrangeTest, ScreenshotOfASearch) {
    // Declared outside the lambda so that it can be checked after the run. It stays empty if an
    // ASSERT ends the step before the picture is taken.
    std::string path;
    Run(true, [&](Dlg& dlg) {
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, kSteelName}));
        ASSERT_TRUE(ClickButton(dlg, Dlg::kMsgDuplicateMaterial));
        PressKey(dlg, 'F', true);
        ASSERT_TRUE(TypeText(dlg.GetFindField(), u"钢"));
        // The picture has to be taken before Cancel, while the dialog is still on screen.
        path = kes::testing::SaveScreenshot(dlg, "library_dialog_search");
        EXPECT_TRUE(PressButton(dlg, IDCANCEL));
    });
    ASSERT_FALSE(path.empty());
}

}  // namespace
