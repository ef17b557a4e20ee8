// The material library dialog on real windows, used as a user uses it: nodes clicked in the
// tree, toolbar buttons clicked, the nested edit dialog driven, OK and Cancel pressed.

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GuiTesting.h"
#include "LibraryDialogFixture.h"
#include "LibraryTestSupport.h"
#include "StoreDocument.h"
#include "kes/resources/ResourceIds.h"
#include "kesdpm/CKesDPMManager.h"
#include "kes/testing/Sanitizers.h"
#include "kes/testing/StoreProbe.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialLibPropVal.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/ui/CDlgPipeLibManage.h"
#include "kesmaterial/ui/CDlgPipeLibPropEdit.h"
#include "kesmaterial/ui/CPagePipeLibProp.h"
#include "kes/testing/UserTexts.h"
#include "kes/ui/GlobalWinTypes.h"

using namespace librarytest;
using kes::testing::ClientRectOf;
using kes::testing::DriveNextModal;
using kes::testing::MessageBoxes;
using kes::testing::PressButton;
using kes::testing::StoreProbe;
using Buttons = std::array<bool, 3>;

namespace {

// The three flags stand for New, Edit and Delete in that order. A selection leads to one of these
// states: nothing enabled, only New on a user type node, or all three on a user material.
constexpr Buttons kNone{false, false, false};
constexpr Buttons kNewOnly{true, false, false};
constexpr Buttons kAll{true, true, true};

const char16_t* const kSelectUserMaterial = kes::testing::kSelectUserMaterialText16;

class LibraryDialogTest : public LibraryDialogFixture {
protected:
    CMaterialLibItem* User(const CString& strType, const CString& strName) {
        return UserMaterial(m_manage, strType, strName);
    }
    CString FirstSystemDuct() { return Type(kDuct)->GetItemSys(0)->GetMaterialName(); }

    // A catalogue started afresh from the store: what OK wrote, or not.
    int StoredUserCount(const CString& strType) {
        // m_manage cannot answer this, because it also holds changes that were never saved. The
        // result -1 stands for a missing type and so differs from 0, a type without user
        // materials.
        CMaterialManage fresh;
        EXPECT_TRUE(fresh.Init());
        CMaterialTypeItem* pType = fresh.GetItemSetByType(strType);
        return pType != nullptr ? pType->GetCountUser() : -1;
    }
    bool StoredUserMaterial(const CString& strType, const CString& strName) {
        CMaterialManage fresh;
        // If loading fails, the catalogue has nothing to find and the result would be false, which
        // some tests expect. The check makes such a failure visible.
        EXPECT_TRUE(fresh.Init());
        return UserMaterial(fresh, strType, strName) != nullptr;
    }
};

// -------------------------------------------------------------------------------------------
// Opening, tree, filter

TEST_F(LibraryDialogTest, OpensOnTheUserRootWithNothingShownInEitherMode) {
    for (const bool bEdit : {true, false}) {
        SCOPED_TRACE(bEdit ? "manage" : "browse");
        // A start material is replaced by the selection before the user sees anything.
        CMaterialLibItem* pStart = User(kDuct, kSteelName);
        const INT_PTR result = Run(
            bEdit,
            [&](CDlgPipeLibManage& dlg) {
                CTreeCtrl& tree = dlg.GetTree();
                EXPECT_EQ(tree.GetSelectedItem(), dlg.GetUserRoot());
                EXPECT_EQ(tree.GetItemText(dlg.GetUserRoot()), CString(kUserRoot));
                EXPECT_EQ(dlg.GetCurItem(), nullptr);
                EXPECT_EQ(dlg.GetPage().GetMaterial(), nullptr);
                EXPECT_TRUE(Rows(dlg.GetPage()).empty());
                EXPECT_EQ(ToolBarState(dlg), kNone);
                EXPECT_EQ(dlg.GetToolBar().IsWindowVisible() != FALSE, bEdit);
                EXPECT_EQ(dlg.GetToolBar().GetButtonCount(), 8);
                // Nothing done yet, nothing to undo or redo.
                EXPECT_FALSE(dlg.GetToolBar().IsButtonEnabled(CDlgPipeLibManage::kMsgUndo));
                EXPECT_FALSE(dlg.GetToolBar().IsButtonEnabled(CDlgPipeLibManage::kMsgRedo));
                for (HTREEITEM hRoot : Children(tree, nullptr)) {
                    EXPECT_NE(tree.GetItemState(hRoot, TVIS_EXPANDED), 0U);
                    for (HTREEITEM hType : Children(tree, hRoot)) {
                        EXPECT_EQ(tree.GetItemState(hType, TVIS_EXPANDED), 0U);
                    }
                }
                // The page fills the space right of the tree, as high as the tree.
                ASSERT_NE(dlg.GetPage().GetSafeHwnd(), nullptr);
                EXPECT_TRUE(dlg.GetPage().IsWindowVisible());
                const CRect rcTree = ClientRectOf(dlg, tree);
                const CRect rcPage = ClientRectOf(dlg, dlg.GetPage());
                EXPECT_EQ(rcPage.left, rcTree.right + 5);
                EXPECT_EQ(rcPage.top, rcTree.top);
                EXPECT_EQ(rcPage.bottom, rcTree.bottom);
                CRect rcClient;
                dlg.GetClientRect(rcClient);
                EXPECT_LT(rcPage.right, rcClient.right);
                EXPECT_GT(rcPage.right, rcClient.right - 30);
                EXPECT_TRUE(PressButton(dlg, IDCANCEL));
            },
            CString(), pStart);
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(m_dlg->GetCurItem(), nullptr);
    }
}

// Every type under both roots in catalogue order, its materials under it, with the texts,
// images and item data of each level.
TEST_F(LibraryDialogTest, TreeHoldsEveryTypeUnderBothRootsWithItsMaterials) {
    Run(true, [&](CDlgPipeLibManage& dlg) {
        CTreeCtrl& tree = dlg.GetTree();
        const std::vector<HTREEITEM> roots = Children(tree, nullptr);
        ASSERT_EQ(roots.size(), 2U);
        EXPECT_EQ(roots[1], dlg.GetUserRoot());
        const struct {
            const char16_t* text;
            int image;
            bool bSys;
        } rootTable[] = {{kSystemRoot, 4, true}, {kUserRoot, 5, false}};
        for (std::size_t r = 0; r < 2; ++r) {
            SCOPED_TRACE(r);
            int nImage = -1;
            int nSelected = -1;
            EXPECT_EQ(tree.GetItemText(roots[r]), CString(rootTable[r].text));
            EXPECT_TRUE(tree.GetItemImage(roots[r], nImage, nSelected));
            EXPECT_EQ(nImage, rootTable[r].image);
            EXPECT_EQ(nSelected, rootTable[r].image);
            EXPECT_EQ(tree.GetItemData(roots[r]), 0U);

            const std::vector<HTREEITEM> types = Children(tree, roots[r]);
            ASSERT_EQ(static_cast<int>(types.size()), m_manage.GetCount());
            for (int i = 0; i < m_manage.GetCount(); ++i) {
                CMaterialTypeItem* pType = m_manage.GetItem(i);
                const HTREEITEM hType = types[static_cast<std::size_t>(i)];
                EXPECT_EQ(tree.GetItemText(hType), pType->GetTypeName());
                EXPECT_EQ(dlg.TypeOf(hType), pType);
                tree.GetItemImage(hType, nImage, nSelected);
                EXPECT_EQ(nImage, 0);
                EXPECT_EQ(nSelected, 1);

                const std::vector<HTREEITEM> materials = Children(tree, hType);
                const int nCount = pType->GetCount(rootTable[r].bSys);
                ASSERT_EQ(static_cast<int>(materials.size()), nCount)
                    << pType->GetTypeName().ToUtf8();
                for (int j = 0; j < nCount; ++j) {
                    CMaterialLibItem* pItem = pType->GetItem(j, rootTable[r].bSys);
                    const HTREEITEM hItem = materials[static_cast<std::size_t>(j)];
                    EXPECT_EQ(tree.GetItemText(hItem), pItem->GetMaterialName());
                    EXPECT_EQ(dlg.MaterialOf(hItem), pItem);
                    tree.GetItemImage(hItem, nImage, nSelected);
                    EXPECT_EQ(nImage, 2);
                    EXPECT_EQ(nSelected, 3);
                    EXPECT_FALSE(tree.ItemHasChildren(hItem));
                }
            }
        }
        // A type without user materials still has its (empty) node on the user side.
        const HTREEITEM hWater = FindNode(tree, {kUserRoot, kWaterPipe});
        ASSERT_NE(hWater, nullptr);
        EXPECT_TRUE(Children(tree, hWater).empty());
        EXPECT_TRUE(PressButton(dlg, IDCANCEL));
    });
}

// A small catalogue: a type without system materials (the catalogue knows no name for it
// then) and a type "PVC管" with two system materials and one user material.
std::string TwoTypeDocument() {
    using namespace catalogue_test;
    // The last argument holds the system materials. Leaving it empty is what makes this type
    // nameless in the catalogue, although the definition itself gives a name.
    const json empty = Definition("空类型", DuctProperties(), {1}, {});
    // The numbers 12 and 13 are the ids under which the definition below declares name and
    // density. A record using other ids would not fit these properties.
    const auto pvcRecord = [](const std::string& guid, const std::string& name) {
        return Serial(20, guid, {{12, name}, {13, "1400"}});
    };
    const json pvc = Definition(
        "PVC管", {Property(12, "名称", "Name"), Property(13, "密度", "Density", "kg/m3", "1400")},
        {20},
        {pvcRecord("a0000000-0000-4000-8000-000000000001", "硬PVC"),
         pvcRecord("a0000000-0000-4000-8000-000000000002", "软PVC")});
    // The user side repeats the type name, which joins it to the system definition, and adds only
    // records; the properties are declared once, on the system side.
    const json userPvc =
        Definition("PVC管", {}, {}, {pvcRecord("b0000000-0000-4000-8000-000000000001", "我的PVC")});
    return Catalogue({empty, pvc}, {userPvc}).dump();
}

TEST_F(LibraryDialogTest, EmptyTypeNodesAndTheFilterExactAndCaseSensitive) {
    OpenStoreDocument(TwoTypeDocument());
    // SetUp has already filled m_manage from the standard store, so it must be started again after
    // the store document was exchanged.
    StartCatalogue(m_manage);
    ASSERT_EQ(m_manage.GetCount(), 2);
    // Confirms the premise of the cases below: the type without system materials appears under an
    // empty name, not under the one in the document.
    ASSERT_EQ(m_manage.GetItem(0)->GetTypeName(), CString());
    // An empty filter lets both types through. Otherwise the whole name must match: other case, a
    // trailing space or just the first part finds nothing. The name 空类型 finds nothing either,
    // because the catalogue lists that type under an empty name.
    const struct {
        const char16_t* filter;
        std::vector<CString> types;
    } cases[] = {
        {u"", {u"", u"PVC管"}}, {u"PVC管", {u"PVC管"}}, {u"pvc管", {}},
        {u"PVC管 ", {}},        {u"PVC", {}},           {u"空类型", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.filter).ToUtf8());
        Run(
            true,
            [&](CDlgPipeLibManage& dlg) {
                CTreeCtrl& tree = dlg.GetTree();
                // Both roots stay even when the filter leaves no type below them.
                EXPECT_EQ(ChildTexts(tree, nullptr),
                          (std::vector<CString>{kSystemRoot, kUserRoot}));
                const HTREEITEM hSystemRoot = FindNode(tree, {kSystemRoot});
                EXPECT_EQ(ChildTexts(tree, hSystemRoot), c.types);
                EXPECT_EQ(ChildTexts(tree, dlg.GetUserRoot()), c.types);
                // Empty type nodes on both sides, for a type without any material.
                if (HTREEITEM hEmpty = FindChild(tree, hSystemRoot, CString())) {
                    EXPECT_TRUE(Children(tree, hEmpty).empty());
                    EXPECT_TRUE(
                        Children(tree, FindChild(tree, dlg.GetUserRoot(), CString())).empty());
                }
                // Reached only for the filters that let this type through. The filter picks types,
                // so all materials of a type that passes are still listed, on both sides.
                if (FindChild(tree, hSystemRoot, u"PVC管") != nullptr) {
                    EXPECT_EQ(ChildTexts(tree, FindNode(tree, {kSystemRoot, u"PVC管"})),
                              (std::vector<CString>{u"硬PVC", u"软PVC"}));
                    EXPECT_EQ(ChildTexts(tree, FindNode(tree, {kUserRoot, u"PVC管"})),
                              (std::vector<CString>{u"我的PVC"}));
                }
                EXPECT_TRUE(PressButton(dlg, IDCANCEL));
            },
            c.filter);
    }
}

// -------------------------------------------------------------------------------------------
// Selection: buttons, page, current material

TEST_F(LibraryDialogTest, SelectionSetsTheButtonsThePageAndTheCurrentMaterial) {
    const CString sysDuct = FirstSystemDuct();
    CMaterialLibItem* pSysDuct = Type(kDuct)->GetItemSys(0);
    CMaterialLibItem* pSteel = User(kDuct, kSteelName);
    // The order matters, because the page keeps its last material. After steel, the water pipe
    // node clears the current material while the page still shows steel; the system duct at the
    // end must then replace it and switch the buttons off again.
    const struct {
        std::vector<CString> path;
        Buttons buttons;
        CMaterialLibItem* current;
    } cases[] = {
        {{kSystemRoot}, kNone, nullptr},
        {{kSystemRoot, kDuct}, kNone, nullptr},
        {{kSystemRoot, kDuct, sysDuct}, kNone, pSysDuct},
        {{kUserRoot}, kNone, nullptr},
        {{kUserRoot, kDuct}, kNewOnly, nullptr},
        {{kUserRoot, kDuct, kSteelName}, kAll, pSteel},
        {{kUserRoot, kWaterPipe}, kNewOnly, nullptr},
        {{kSystemRoot, kDuct, sysDuct}, kNone, pSysDuct},
    };
    // The expectations are the same in both modes: the button states follow the selection even
    // when browsing, where the toolbar is hidden.
    for (const bool bEdit : {true, false}) {
        SCOPED_TRACE(bEdit ? "manage" : "browse");
        Run(bEdit, [&](CDlgPipeLibManage& dlg) {
            // What the page should be showing at each step. It starts as null for every dialog,
            // since a new page is empty until the first material is selected.
            CMaterialLibItem* pShown = nullptr;
            for (const auto& c : cases) {
                SCOPED_TRACE(c.path.back().ToUtf8());
                ASSERT_TRUE(ClickNode(dlg, c.path));
                EXPECT_EQ(dlg.GetTree().GetSelectedItem(), FindNode(dlg.GetTree(), c.path));
                EXPECT_EQ(ToolBarState(dlg), c.buttons);
                EXPECT_EQ(dlg.GetCurItem(), c.current);
                // The page changes only when a material is selected, and then shows it
                // read-only, system and user alike.
                if (c.current != nullptr) pShown = c.current;
                EXPECT_EQ(dlg.GetPage().GetMaterial(), pShown);
                if (pShown != nullptr) {
                    EXPECT_TRUE(dlg.GetPage().IsReadOnly());
                    const auto rows = Rows(dlg.GetPage());
                    EXPECT_FALSE(rows.empty());
                    for (CXTPPropertyGridItem* row : rows) EXPECT_TRUE(row->GetReadOnly());
                    // Comparing the name row with the material shows that the rows were really
                    // filled anew, not just that the page holds the right pointer.
                    CXTPPropertyGridItem* nameRow = FindRow(dlg.GetPage(), u"名称");
                    ASSERT_NE(nameRow, nullptr);
                    EXPECT_EQ(nameRow->GetValue(), pShown->GetMaterialName());
                }
            }
            EXPECT_TRUE(PressButton(dlg, IDCANCEL));
        });
    }
}

// Maximising and restoring change the client size; the controls follow by the change and
// come back exactly. Xvfb runs no window manager to maximise a window, so the dialog is
// sized to the screen and back, which is what maximising and restoring do to it.
TEST_F(LibraryDialogTest, MaximiseAndRestoreMoveTheControlsByTheChangeAndBack) {
    Run(true, [&](CDlgPipeLibManage& dlg) {
        struct Control {
            const char* name;
            CWnd* wnd;
            int left, top, right, bottom;  // which edges follow dx (x) or dy (y): 0 or 1
        };
        // Equal flags on opposite edges move a control, different ones stretch it. OK with 1, 1,
        // 1, 1 travels to the new corner at its old size; the tree with 0, 0, 0, 1 keeps its place
        // and only grows downwards.
        const Control controls[] = {
            {"tree", &dlg.GetTree(), 0, 0, 0, 1},
            {"toolbar", &dlg.GetToolBar(), 0, 1, 0, 1},
            {"page", &dlg.GetPage(), 0, 0, 1, 1},
            {"OK", dlg.GetDlgItem(IDOK), 1, 1, 1, 1},
            {"Cancel", dlg.GetDlgItem(IDCANCEL), 1, 1, 1, 1},
            {"toolbar frame", dlg.GetDlgItem(IDC_STATIC_TOOLBAR), 0, 1, 0, 1},
            {"page frame", dlg.GetDlgItem(IDC_STATIC_PAGE), 0, 0, 1, 1},
            {"search field", &dlg.GetFindField(), 0, 0, 0, 0},  // stays above the tree
        };
        // Filled in the order of the controls array, so that both can be read with the same index
        // later.
        std::vector<CRect> before;
        for (const Control& c : controls) {
            ASSERT_NE(c.wnd, nullptr) << c.name;
            before.push_back(ClientRectOf(dlg, *c.wnd));
        }
        CRect rcWindow;
        CRect rcClient;
        dlg.GetWindowRect(rcWindow);
        dlg.GetClientRect(rcClient);

        dlg.MoveWindow(0, 0, 1900, 1150);
        // Lets the pending window events run, so the controls have been laid out for the new size
        // before they are measured.
        kes::testing::ProcessEvents(50);
        CRect rcBig;
        dlg.GetClientRect(rcBig);
        // The change is taken from the client area, not from the window size asked for, because
        // the frame and the title bar take up part of the window.
        const int dx = rcBig.Width() - rcClient.Width();
        const int dy = rcBig.Height() - rcClient.Height();
        // Without a clear change in size every control could stay where it is and the comparisons
        // below would still hold.
        ASSERT_GT(dx, 500);
        ASSERT_GT(dy, 500);
        for (std::size_t i = 0; i < std::size(controls); ++i) {
            const Control& c = controls[i];
            SCOPED_TRACE(c.name);
            const CRect& b = before[i];
            // For example, with dx = 900 and dy = 600 a page of (300, 40, 700, 500) must become
            // (300, 40, 1600, 1100).
            EXPECT_EQ(ClientRectOf(dlg, *c.wnd),
                      CRect(b.left + c.left * dx, b.top + c.top * dy, b.right + c.right * dx,
                            b.bottom + c.bottom * dy));
        }

        dlg.MoveWindow(rcWindow);
        kes::testing::ProcessEvents(50);
        CRect rcBack;
        dlg.GetClientRect(rcBack);
        // The client area has to be back at its old size first; only then can the controls be
        // expected at exactly their old places.
        EXPECT_EQ(rcBack, rcClient);
        for (std::size_t i = 0; i < std::size(controls); ++i) {
            SCOPED_TRACE(controls[i].name);
            // Compared without tolerance, so any offset gathered on the way out and back would
            // show.
            EXPECT_EQ(ClientRectOf(dlg, *controls[i].wnd), before[i]);
        }
        EXPECT_TRUE(PressButton(dlg, IDCANCEL));
    });
}

// -------------------------------------------------------------------------------------------
// New

TEST_F(LibraryDialogTest, NewConfirmedBecomesTheLastChildOfItsTypeAndIsSelected) {
    Run(true, [&](CDlgPipeLibManage& dlg) {
        CTreeCtrl& tree = dlg.GetTree();
        // On a type node of the user side.
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kWaterPipe}));
        DriveEditDialog([](CDlgPipeLibPropEdit& edit) {
            EXPECT_TRUE(ChangeRow(edit, u"名称", u"新水管"));
            EXPECT_TRUE(ChangeRow(edit, u"密度", u"7000"));
            EXPECT_TRUE(PressButton(edit, IDOK));
        });
        ASSERT_TRUE(ClickButton(dlg, CDlgPipeLibManage::kMsgNewMaterial));
        const HTREEITEM hWater = FindNode(tree, {kUserRoot, kWaterPipe});
        ASSERT_EQ(Type(kWaterPipe)->GetCountUser(), 1);
        CMaterialLibItem* pNew = Type(kWaterPipe)->GetItemUser(0);
        EXPECT_EQ(pNew->GetMaterialName(), CString(u"新水管"));
        EXPECT_EQ(pNew->GetPropW(CString(u"密度"))->GetPropVal(), CString(u"7000"));
        const std::vector<HTREEITEM> children = Children(tree, hWater);
        ASSERT_EQ(children.size(), 1U);
        EXPECT_EQ(tree.GetItemText(children[0]), CString(u"新水管"));
        EXPECT_EQ(dlg.MaterialOf(children[0]), pNew);
        int nImage = -1;
        int nSelected = -1;
        tree.GetItemImage(children[0], nImage, nSelected);
        EXPECT_EQ(nImage, 2);
        EXPECT_EQ(nSelected, 3);
        EXPECT_EQ(tree.GetSelectedItem(), children[0]);
        EXPECT_EQ(ToolBarState(dlg), kAll);
        EXPECT_EQ(dlg.GetCurItem(), pNew);
        EXPECT_EQ(dlg.GetPage().GetMaterial(), pNew);

        // With a user material selected the new one goes into that material's type, last.
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, kSteelName}));
        DriveEditDialog([](CDlgPipeLibPropEdit& edit) { EXPECT_TRUE(PressButton(edit, IDOK)); });
        ASSERT_TRUE(ClickButton(dlg, CDlgPipeLibManage::kMsgNewMaterial));
        ASSERT_EQ(Type(kDuct)->GetCountUser(), 3);
        CMaterialLibItem* pDefault = Type(kDuct)->GetItemUser(2);
        const std::vector<HTREEITEM> ducts = Children(tree, FindNode(tree, {kUserRoot, kDuct}));
        ASSERT_EQ(ducts.size(), 3U);
        EXPECT_EQ(tree.GetItemText(ducts[2]), pDefault->GetMaterialName());
        EXPECT_EQ(tree.GetSelectedItem(), ducts[2]);
        EXPECT_EQ(dlg.GetCurItem(), pDefault);
        EXPECT_TRUE(MessageBoxes().empty());
        EXPECT_TRUE(PressButton(dlg, IDOK));
    });
    EXPECT_TRUE(StoredUserMaterial(kWaterPipe, u"新水管"));
    EXPECT_EQ(StoredUserCount(kDuct), 3);
}

TEST_F(LibraryDialogTest, NewCancelledLeavesTheTypeAndTheTreeAsBefore) {
    Run(true, [&](CDlgPipeLibManage& dlg) {
        CTreeCtrl& tree = dlg.GetTree();
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct}));
        // The handle is kept to show afterwards that the same node is still selected, not merely
        // one with the same text.
        const HTREEITEM hDuct = tree.GetSelectedItem();
        const std::vector<CString> texts = ChildTexts(tree, hDuct);
        DriveEditDialog([&](CDlgPipeLibPropEdit& edit) {
            // While it is edited the new material is one of the type's user materials.
            EXPECT_EQ(Type(kDuct)->GetCountUser(), 3);
            EXPECT_TRUE(ChangeRow(edit, u"名称", u"取消的材料"));
            EXPECT_TRUE(PressButton(edit, IDCANCEL));
        });
        ASSERT_TRUE(ClickButton(dlg, CDlgPipeLibManage::kMsgNewMaterial));
        EXPECT_EQ(Type(kDuct)->GetCountUser(), 2);
        EXPECT_EQ(User(kDuct, u"取消的材料"), nullptr);
        EXPECT_EQ(ChildTexts(tree, hDuct), texts);
        EXPECT_EQ(tree.GetSelectedItem(), hDuct);
        EXPECT_EQ(ToolBarState(dlg), kNewOnly);
        EXPECT_EQ(dlg.GetCurItem(), nullptr);
        // Ends with OK on purpose: the catalogue is saved, so a cancelled material still hiding in
        // it would turn up in the stored count.
        EXPECT_TRUE(PressButton(dlg, IDOK));
    });
    EXPECT_EQ(StoredUserCount(kDuct), 2);
}

// -------------------------------------------------------------------------------------------
// Edit

// Each page row refers to one of the material's present value objects.
void ExpectRowsOnValuesOf(CPagePipeLibProp& page, CMaterialLibItem* pItem) {
    ASSERT_EQ(page.GetMaterial(), pItem);
    const auto rows = Rows(page);
    ASSERT_FALSE(rows.empty());
    for (CXTPPropertyGridItem* row : rows) {
        SCOPED_TRACE(row->GetCaption().ToUtf8());
        // This pointer may refer to an object that is already gone, so it is only compared by
        // address at first.
        auto* pVal = reinterpret_cast<CMaterialLibPropVal*>(row->GetItemData());
        bool bOwned = false;
        // Searches all values the material holds now. The page must have been refilled if the
        // material replaced its value objects since.
        for (int j = 0; j < pItem->GetCount(); ++j) bOwned = bOwned || pItem->GetItem(j) == pVal;
        EXPECT_TRUE(bOwned) << "the row points at a value the material no longer holds";
        // The value is read through the pointer only after the search has found it among the
        // living ones; following a stale one would be undefined behaviour.
        if (bOwned) {
            EXPECT_EQ(row->GetValue(), pVal->GetPropVal());
        }
    }
}

TEST_F(LibraryDialogTest, EditConfirmedAndCancelledWithTheNameLists) {
    // The test relies on edits keeping this object, both when confirmed and when cancelled; only
    // the values inside it may be exchanged.
    CMaterialLibItem* pSteel = User(kDuct, kSteelName);
    Run(true, [&](CDlgPipeLibManage& dlg) {
        CTreeCtrl& tree = dlg.GetTree();
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, kSteelName}));
        const HTREEITEM hSteel = tree.GetSelectedItem();

        // Confirmed: the node takes the new name and keeps its place; the page shows it.
        DriveEditDialog([](CDlgPipeLibPropEdit& edit) {
            EXPECT_TRUE(ChangeRow(edit, u"名称", u"改名钢板"));
            EXPECT_TRUE(ChangeRow(edit, u"密度", u"7950"));
            EXPECT_TRUE(PressButton(edit, IDOK));
        });
        ASSERT_TRUE(ClickButton(dlg, CDlgPipeLibManage::kMsgEditMaterial));
        EXPECT_EQ(tree.GetItemText(hSteel), CString(u"改名钢板"));
        // Steel was the first child of its type, and the very same node must still be the first
        // after the renaming.
        EXPECT_EQ(Children(tree, tree.GetParentItem(hSteel)).front(), hSteel);
        EXPECT_EQ(tree.GetSelectedItem(), hSteel);
        EXPECT_EQ(pSteel->GetPropW(CString(u"密度"))->GetPropVal(), CString(u"7950"));
        ExpectRowsOnValuesOf(dlg.GetPage(), pSteel);
        EXPECT_EQ(FindRow(dlg.GetPage(), u"名称")->GetValue(), CString(u"改名钢板"));

        // Cancelled: the material is put back from its copy, which replaces its value
        // objects; the page is filled again so that no row points at the old ones.
        DriveEditDialog([](CDlgPipeLibPropEdit& edit) {
            EXPECT_TRUE(ChangeRow(edit, u"名称", u"再改名"));
            EXPECT_TRUE(ChangeRow(edit, u"密度", u"1000"));
            EXPECT_TRUE(PressButton(edit, IDCANCEL));
        });
        ASSERT_TRUE(ClickButton(dlg, CDlgPipeLibManage::kMsgEditMaterial));
        EXPECT_EQ(tree.GetItemText(hSteel), CString(u"改名钢板"));
        EXPECT_EQ(pSteel->GetMaterialName(), CString(u"改名钢板"));
        // This is where a page left unfilled after the cancelled edit would be found out, as its
        // rows would still refer to the replaced values.
        ExpectRowsOnValuesOf(dlg.GetPage(), pSteel);
        // The density goes back to 7950, the value of the confirmed edit before, not to the one in
        // the store.
        EXPECT_EQ(FindRow(dlg.GetPage(), u"密度")->GetValue(), CString(u"7950"));

        // Confirmed without a change: the same name once more in both lists.
        DriveEditDialog([](CDlgPipeLibPropEdit& edit) { EXPECT_TRUE(PressButton(edit, IDOK)); });
        ASSERT_TRUE(ClickButton(dlg, CDlgPipeLibManage::kMsgEditMaterial));
        EXPECT_EQ(ToolBarState(dlg), kAll);
        EXPECT_TRUE(MessageBoxes().empty());
        EXPECT_TRUE(PressButton(dlg, IDOK));
    });
    // Copies the array into a vector, which compares as a whole and which the test framework can
    // print when it differs.
    const auto list = [](const CStringArray& a) {
        return std::vector<CString>(a.begin(), a.end());
    };
    // Every edit that is opened adds the name it started with here, but only a confirmed one adds
    // to the new names. Three edits with one cancelled give three old and two new names, so after
    // a cancelled edit equal indexes no longer belong to the same edit.
    EXPECT_EQ(list(m_dlg->m_arrOldName),
              (std::vector<CString>{kSteelName, u"改名钢板", u"改名钢板"}));
    EXPECT_EQ(list(m_dlg->m_arrNewName), (std::vector<CString>{u"改名钢板", u"改名钢板"}));
    EXPECT_TRUE(StoredUserMaterial(kDuct, u"改名钢板"));
    EXPECT_FALSE(StoredUserMaterial(kDuct, kSteelName));
}

// -------------------------------------------------------------------------------------------
// Delete

TEST_F(LibraryDialogTest, DeleteSelectsTheNextSiblingOrNothingAndThePageLetsGo) {
    // Fetched before anything is deleted, to show that the selection moves on to this same object
    // and not to a copy.
    CMaterialLibItem* pAluminium = User(kDuct, kAluminiumName);
    Run(true, [&](CDlgPipeLibManage& dlg) {
        CTreeCtrl& tree = dlg.GetTree();
        // With a sibling after it: the sibling is selected and shown.
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, kSteelName}));
        ASSERT_TRUE(ClickButton(dlg, CDlgPipeLibManage::kMsgDeleteMaterial));
        EXPECT_EQ(User(kDuct, kSteelName), nullptr);
        EXPECT_EQ(ChildTexts(tree, FindNode(tree, {kUserRoot, kDuct})),
                  (std::vector<CString>{kAluminiumName}));
        EXPECT_EQ(tree.GetSelectedItem(), FindNode(tree, {kUserRoot, kDuct, kAluminiumName}));
        EXPECT_EQ(dlg.GetCurItem(), pAluminium);
        EXPECT_EQ(dlg.GetPage().GetMaterial(), pAluminium);
        EXPECT_EQ(ToolBarState(dlg), kAll);

        // The last material of its type: nothing is selected and the page shows nothing.
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kInsulation, kWoolName}));
        ASSERT_TRUE(ClickButton(dlg, CDlgPipeLibManage::kMsgDeleteMaterial));
        EXPECT_EQ(Type(kInsulation)->GetCountUser(), 0);
        EXPECT_TRUE(Children(tree, FindNode(tree, {kUserRoot, kInsulation})).empty());
        // The selection does not fall back to the type node. With no node selected, New is
        // disabled as well, until the user clicks on a type or a material again.
        EXPECT_EQ(tree.GetSelectedItem(), nullptr);
        EXPECT_EQ(ToolBarState(dlg), kNone);
        EXPECT_EQ(dlg.GetCurItem(), nullptr);
        EXPECT_EQ(dlg.GetPage().GetMaterial(), nullptr);
        EXPECT_TRUE(Rows(dlg.GetPage()).empty());

        // A material never saved is destroyed by the delete at once: the page must not
        // keep it.
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kWaterPipe}));
        DriveEditDialog([](CDlgPipeLibPropEdit& edit) { EXPECT_TRUE(PressButton(edit, IDOK)); });
        ASSERT_TRUE(ClickButton(dlg, CDlgPipeLibManage::kMsgNewMaterial));
        // The page must really hold the new material at this point, otherwise finding it empty
        // after the delete would prove nothing.
        ASSERT_NE(dlg.GetPage().GetMaterial(), nullptr);
        ASSERT_TRUE(ClickButton(dlg, CDlgPipeLibManage::kMsgDeleteMaterial));
        EXPECT_EQ(Type(kWaterPipe)->GetCountUser(), 0);
        EXPECT_EQ(dlg.GetPage().GetMaterial(), nullptr);
        EXPECT_TRUE(Rows(dlg.GetPage()).empty());
        kes::testing::ProcessEvents(50);  // paint the page and the tree after the deletes

        // No question was asked.
        EXPECT_TRUE(MessageBoxes().empty());
        EXPECT_TRUE(PressButton(dlg, IDCANCEL));
    });
    // Cancel saved nothing.
    EXPECT_TRUE(StoredUserMaterial(kDuct, kSteelName));
    // Steel and wool were both deleted in the catalogue, yet a fresh one still finds them.
    EXPECT_TRUE(StoredUserMaterial(kInsulation, kWoolName));
}

// A material destroyed behind the tree's back, its node kept (no path does that today; one
// that did must fail safely): the next material made takes the destroyed one's block, since
// the pool hands the last freed block out first. The node then names nothing: selecting it
// shows and picks no material, and edit and delete on it leave the newcomer alone.
TEST_F(LibraryDialogTest, ANodeWhoseMaterialIsGoneNamesNoOtherMaterial) {
    const CString strGone = u"将被销毁";
    const CString strNext = u"后来者";
    CMaterialTypeItem* pType = Type(kInsulation);
    CMaterialLibItem* pGone = nullptr;
    pType->New(pGone);
    ASSERT_NE(pGone, nullptr);
    pGone->SetMaterialName(strGone);
    ASSERT_TRUE(pType->Add(pGone));  // never saved: Delete destroys it at once
    Run(true, [&](CDlgPipeLibManage& dlg) {
        CTreeCtrl& tree = dlg.GetTree();
        const HTREEITEM hGone = FindNode(tree, {kUserRoot, kInsulation, strGone});
        ASSERT_NE(hGone, nullptr);
        ASSERT_EQ(dlg.MaterialOf(hGone), pGone);
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kInsulation, kWoolName}));
        CMaterialLibItem* pWool = dlg.GetCurItem();
        ASSERT_NE(pWool, nullptr);

        const void* const pBlock = pGone;
        pType->Delete(pGone);
        CMaterialLibItem* pNext = nullptr;
        pType->New(pNext);
        ASSERT_NE(pNext, nullptr);
        pNext->SetMaterialName(strNext);
        ASSERT_TRUE(pType->Add(pNext));
        if (!kes::testing::kUnderAddressSanitizer) {
            ASSERT_EQ(static_cast<const void*>(pNext), pBlock)
                << "the newcomer got a block of its own: this run shows nothing";
        }
        // The newcomer named too, as the tree names a material it shows.
        EXPECT_NE(pType->HandleOf(pNext), 0U);
        EXPECT_EQ(dlg.MaterialOf(hGone), nullptr);

        ASSERT_TRUE(kes::testing::ClickTreeItem(tree, hGone));
        ASSERT_EQ(tree.GetSelectedItem(), hGone);
        EXPECT_EQ(dlg.GetCurItem(), nullptr);
        EXPECT_NE(dlg.GetPage().GetMaterial(), pNext);
        for (CXTPPropertyGridItem* row : Rows(dlg.GetPage()))
            EXPECT_NE(row->GetValue(), strNext) << "the page shows the newcomer";
        // No edit dialog opens (one would fail the test), and nothing is deleted.
        ClickButton(dlg, CDlgPipeLibManage::kMsgEditMaterial);
        ClickButton(dlg, CDlgPipeLibManage::kMsgDeleteMaterial);
        EXPECT_EQ(pType->GetUserIndex(pNext), pType->GetCountUser() - 1);
        EXPECT_EQ(pNext->GetMaterialName(), strNext);
        EXPECT_EQ(pType->GetUserIndex(pWool), 0);
        EXPECT_TRUE(PressButton(dlg, IDCANCEL));
    });
}

// -------------------------------------------------------------------------------------------
// Commands where they do not apply

TEST_F(LibraryDialogTest, CommandsDoNothingWhenBrowsing) {
    Run(false, [&](CDlgPipeLibManage& dlg) {
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, kSteelName}));
        for (const UINT msg :
             {CDlgPipeLibManage::kMsgNewMaterial, CDlgPipeLibManage::kMsgEditMaterial,
              CDlgPipeLibManage::kMsgDeleteMaterial}) {
            // No edit dialog may open: none is driven.
            EXPECT_EQ(dlg.SendMessage(msg, 1, 2), 0);
        }
        EXPECT_TRUE(MessageBoxes().empty());
        EXPECT_EQ(Type(kDuct)->GetCountUser(), 2);
        EXPECT_EQ(ChildTexts(dlg.GetTree(), FindNode(dlg.GetTree(), {kUserRoot, kDuct})),
                  (std::vector<CString>{kSteelName, kAluminiumName}));
        // An edit notes the old name as soon as it is opened, so an empty list shows that none was
        // begun.
        EXPECT_TRUE(dlg.m_arrOldName.IsEmpty());
        EXPECT_TRUE(PressButton(dlg, IDCANCEL));
    });
}

TEST_F(LibraryDialogTest, CommandsOutsideTheUserSideOnlyAskForAUserMaterial) {
    const CString sysDuct = FirstSystemDuct();
    const std::vector<CString> outside[] = {
        {kSystemRoot}, {kUserRoot}, {kSystemRoot, kDuct}, {kSystemRoot, kDuct, sysDuct}};
    Run(true, [&](CDlgPipeLibManage& dlg) {
        for (const auto& path : outside) {
            SCOPED_TRACE(path.back().ToUtf8());
            ASSERT_TRUE(ClickNode(dlg, path));
            for (const UINT msg :
                 {CDlgPipeLibManage::kMsgNewMaterial, CDlgPipeLibManage::kMsgEditMaterial,
                  CDlgPipeLibManage::kMsgDeleteMaterial}) {
                // A click on the disabled button delivers nothing; the message itself is
                // answered with the request.
                kes::testing::ClearMessageBoxes();
                ClickButton(dlg, msg);
                EXPECT_TRUE(MessageBoxes().empty());
                kes::testing::AnswerNextMessageBox(IDOK);
                EXPECT_EQ(dlg.SendMessage(msg), 0);
                ASSERT_EQ(MessageBoxes().size(), 1U);
                EXPECT_EQ(MessageBoxes()[0].text, CString(kSelectUserMaterial));
                EXPECT_EQ(MessageBoxes()[0].type, MB_OK);
            }
        }
        // Edit and delete on a type node of the user side do nothing, silently.
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct}));
        kes::testing::ClearMessageBoxes();
        dlg.SendMessage(CDlgPipeLibManage::kMsgEditMaterial);
        dlg.SendMessage(CDlgPipeLibManage::kMsgDeleteMaterial);
        EXPECT_TRUE(MessageBoxes().empty());
        EXPECT_TRUE(dlg.m_arrOldName.IsEmpty());
        EXPECT_EQ(Type(kDuct)->GetCountUser(), 2);
        EXPECT_EQ(Type(kDuct)->GetCountSys(), m_manage.GetItemSetByType(kDuct)->GetCountSys());
        EXPECT_TRUE(PressButton(dlg, IDCANCEL));
    });
}

// Shown for real, each message box carries the title of the dialog it speaks for, the
// library dialog's or the nested edit dialog's, and one button labelled in the interface's
// language.
TEST_F(LibraryDialogTest, MessageBoxesCarryTheirDialogsTitleAndAChineseOkButton) {
    kes::testing::RealMessageBoxes boxes;
    Run(true, [&](CDlgPipeLibManage& dlg) {
        ASSERT_TRUE(ClickNode(dlg, {kSystemRoot}));
        dlg.SendMessage(CDlgPipeLibManage::kMsgNewMaterial);
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, kSteelName}));
        DriveEditDialog([](CDlgPipeLibPropEdit& edit) {
            EXPECT_TRUE(ChangeRow(edit, u"密度", u"abc"));
            EXPECT_TRUE(PressButton(edit, IDCANCEL));
        });
        EXPECT_TRUE(ClickButton(dlg, CDlgPipeLibManage::kMsgEditMaterial));
        EXPECT_TRUE(PressButton(dlg, IDCANCEL));
    });
    EXPECT_TRUE(MessageBoxes().empty());  // none went to the recording hook
    ASSERT_EQ(boxes.Boxes().size(), 2U);
    const struct {
        const char16_t* title;
        const char16_t* text;
    } expected[] = {{u"材料库", kSelectUserMaterial},
                    {u"材料编辑", kes::testing::kNotNumericText16}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(boxes.Boxes()[i].title, CString(expected[i].title));
        EXPECT_EQ(boxes.Boxes()[i].text, CString(expected[i].text));
        EXPECT_EQ(boxes.Boxes()[i].buttons, std::vector<CString>{CString(u"确定")});
    }
}

// -------------------------------------------------------------------------------------------
// OK

TEST_F(LibraryDialogTest, OkSavesWhenManagingOrWhenAMaterialIsChosen) {
    const CString sysDuct = FirstSystemDuct();
    const struct {
        const char* name;
        bool bEdit;
        std::vector<CString> path;
        bool bSaved;
        bool bMaterial;
    } cases[] = {
        {"browse, root", false, {kUserRoot}, false, false},
        {"browse, type", false, {kUserRoot, kDuct}, false, false},
        {"browse, system material", false, {kSystemRoot, kDuct, sysDuct}, true, true},
        {"browse, user material", false, {kUserRoot, kDuct, kSteelName}, true, true},
        {"manage, root", true, {kSystemRoot}, true, false},
        {"manage, type", true, {kUserRoot, kWaterPipe}, true, false},
        {"manage, user material", true, {kUserRoot, kInsulation, kWoolName}, true, true},
    };
    int nCase = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A change the catalogue holds shows whether OK saved it (a name Save takes: no
        // blank in it).
        CMaterialLibItem* pWool = UserMaterial(m_manage, kInsulation, kWoolName);
        ASSERT_NE(pWool, nullptr);
        const CString strMark = CString(u"标记") + CString::FromUtf8(std::to_string(++nCase));
        pWool->GetPropW(CString(u"名称"))->SetPropVal(strMark);
        CMaterialLibItem* pExpected = nullptr;
        const INT_PTR result = Run(c.bEdit, [&](CDlgPipeLibManage& dlg) {
            ASSERT_TRUE(ClickNode(dlg, c.path));
            if (c.bMaterial) pExpected = dlg.MaterialOf(dlg.GetTree().GetSelectedItem());
            EXPECT_TRUE(PressButton(dlg, IDOK));
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(StoredUserMaterial(kInsulation, strMark), c.bSaved);
        pWool->GetPropW(CString(u"名称"))->SetPropVal(kWoolName);
        ASSERT_TRUE(m_manage.Save());
        EXPECT_EQ(m_dlg->GetCurItem(), pExpected);
        EXPECT_TRUE(MessageBoxes().empty());
    }
}

// A save the store refuses keeps the dialog open with the user's changes: OK can be pressed
// again, or the dialog cancelled. A file another program changed meanwhile says so.
TEST_F(LibraryDialogTest, FailedSaveKeepsTheDialogOpenWithTheChanges) {
    // A conflict also offers to bring the changes over (LibraryMergeTest); the recorded box
    // answers OK, which is no Yes.
    const char16_t* const kConflictOffer = kes::testing::kMergeOfferText16;
    const struct {
        const char* name;
        KES::ErrorStatus status;
        const char16_t* message;
        UINT type;
        bool bRetry;
    } cases[] = {
        {"unwritable, retried", KES::eReadOnly, kes::testing::kSaveFailedText16, MB_OK, true},
        {"I/O error, cancelled", KES::eIoError, kes::testing::kIoErrorText16, MB_OK, false},
        {"no right, cancelled", KES::eNoRight, kes::testing::kNoRightText16, MB_OK, false},
        {"server gone, retried", KES::eUnreachable, kes::testing::kUnreachableText16, MB_OK, true},
        {"no space, retried", KES::eNoSpace, kes::testing::kNoSpaceText16, MB_OK, true},
        {"file removed, cancelled", KES::eRemoved, kes::testing::kRemovedText16, MB_OK, false},
        {"locked, retried", KES::eBusy, kes::testing::kBusyText16, MB_OK, true},
        {"no cause given, cancelled", KES::eFailed, kes::testing::kSaveFailedText16, MB_OK, false},
        {"changed by another program, retried", KES::eConflict, kConflictOffer,
         MB_YESNO | MB_ICONQUESTION, true},
        {"changed by another program, cancelled", KES::eConflict, kConflictOffer,
         MB_YESNO | MB_ICONQUESTION, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenStandardStore();
        StartCatalogue(m_manage);
        kes::testing::ClearMessageBoxes();
        const INT_PTR result = Run(true, [&](CDlgPipeLibManage& dlg) {
            ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, kSteelName}));
            ASSERT_TRUE(ClickButton(dlg, CDlgPipeLibManage::kMsgDeleteMaterial));
            StoreProbe::FailWrites(c.status);
            kes::testing::AnswerNextMessageBox(IDOK);
            EXPECT_TRUE(PressButton(dlg, IDOK));
            ASSERT_EQ(MessageBoxes().size(), 1U);
            EXPECT_EQ(MessageBoxes()[0].text, CString(c.message));
            EXPECT_EQ(MessageBoxes()[0].type, c.type);
            EXPECT_FALSE(dlg.HasEnded());
            // The changes are still there.
            EXPECT_EQ(FindNode(dlg.GetTree(), {kUserRoot, kDuct, kSteelName}), nullptr);
            EXPECT_EQ(dlg.GetCurItem(), User(kDuct, kAluminiumName));
            EXPECT_TRUE(PressButton(dlg, c.bRetry ? IDOK : IDCANCEL));
        });
        EXPECT_EQ(result, c.bRetry ? IDOK : IDCANCEL);
        EXPECT_EQ(MessageBoxes().size(), 1U);
        // The refused save and, when OK was pressed again, the one that went through.
        EXPECT_EQ(StoreProbe::WritesAsked(), c.bRetry ? 2 : 1);
        StoreProbe::Reset();
        if (c.bRetry) {
            EXPECT_FALSE(StoredUserMaterial(kDuct, kSteelName));
            EXPECT_TRUE(StoredUserMaterial(kDuct, kAluminiumName));
        } else {
            // The host's next save, of another catalogue and another type, writes nothing of
            // the cancelled dialog.
            CMaterialManage other;
            ASSERT_TRUE(other.Init());
            CMaterialLibItem* pWool = UserMaterial(other, kInsulation, kWoolName);
            ASSERT_NE(pWool, nullptr);
            pWool->GetPropW(CString(u"名称"))->SetPropVal(u"另一种棉");
            ASSERT_TRUE(other.Save());
            EXPECT_TRUE(StoredUserMaterial(kDuct, kSteelName));
        }
    }
}

// -------------------------------------------------------------------------------------------
// Pictures of the dialog on the standard catalogue, a user material selected, both modes.

TEST_F(LibraryDialogTest, Screenshots) {
    const struct {
        const char* name;
        bool bEdit;
    } shots[] = {{"library_dialog_manage", true}, {"library_dialog_browse", false}};
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.name);
        // Declared outside the step to be checked after the dialog has closed. It stays empty if
        // the step stops before the picture is taken.
        std::string path;
        Run(shot.bEdit, [&](CDlgPipeLibManage& dlg) {
            ASSERT_TRUE(ClickNode(dlg, {kSystemRoot, kDuct}));
            // Opens the duct type on the system side, so that the picture shows system materials
            // as well as the selected user material.
            dlg.GetTree().Expand(dlg.GetTree().GetSelectedItem(), TVE_EXPAND);
            ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, kSteelName}));
            path = kes::testing::SaveScreenshot(dlg, shot.name);
            EXPECT_TRUE(PressButton(dlg, IDCANCEL));
        });
        ASSERT_FALSE(path.empty());
        // Only shows that a picture of some size was written; what it looks like is left to the
        // person viewing it.
        EXPECT_GT(std::filesystem::file_size(path), 1000U);
    }
}

}  // namespace
