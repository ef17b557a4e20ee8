// The tree control and the image list on a real dialog: items, navigation, and the
// TVN_SELCHANGED notifications that user and code selections send to the parent.

#include <vector>

#include <gtest/gtest.h>
#include <wx/event.h>
#include <wx/imaglist.h>
#include <wx/window.h>

#include "GuiTesting.h"
#include "TestResources.h"
#include "kes/resources/ModuleResources.h"
#include "kes/resources/ResourceIds.h"
#include "kes/ui/Dialog.h"
#include "kes/ui/ImageList.h"
#include "kes/ui/ModuleState.h"
#include "kes/ui/TreeCtrl.h"
#include "kes/ui/GlobalWinTypes.h"

using kes::testing::DriveNextModal;
using kes::testing::PressButton;

namespace {

// What one TVN_SELCHANGED said, copied out because the structure it came in is only good during
// the call. selectedThen is asked from the tree inside the handler, to show that the selection had
// already moved when the parent was told.
struct Notification {
    HTREEITEM oldItem;
    HTREEITEM newItem;
    LPARAM newData;
    HTREEITEM selectedThen;
};

class CTreeDialog : public CDialog {
public:
    CTreeDialog() : CDialog(IDD_PIPELIB_MANAGE) {}

    CTreeCtrl m_tree;
    CImageList m_images;
    std::vector<Notification> m_notes;

protected:
    // Attaches m_tree to the control of the template, so the tests work on the same control whose
    // notifications the message map sends to OnSelchangedTree.
    void DoDataExchange(CDataExchange* pDX) override {
        CDialog::DoDataExchange(pDX);
        DDX_Control(pDX, IDC_TREE_PIPELIB, m_tree);
    }
    // The general header is the first member of NMTREEVIEW, which is why the pointer can be cast
    // for this notification code.
    afx_msg void OnSelchangedTree(NMHDR* pNMHDR, LRESULT* pResult) {
        auto* nm = reinterpret_cast<NMTREEVIEW*>(pNMHDR);
        m_notes.push_back(Notification{nm->itemOld.hItem, nm->itemNew.hItem, nm->itemNew.lParam,
                                       m_tree.GetSelectedItem()});
        *pResult = 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTreeDialog, CDialog)
ON_NOTIFY(TVN_SELCHANGED, IDC_TREE_PIPELIB, &CTreeDialog::OnSelchangedTree)
END_MESSAGE_MAP()

class TreeCtrlTest : public kes::testing::GuiTest {
protected:
    // Comes before the dialog so that the resources are selected while the dialog is built, shown
    // and destroyed.
    CScopedResourceHandle m_resources{&kes::resources::ModuleResources()};
    CTreeDialog m_dlg;

    // Runs the step on the open dialog, then closes it.
    void WithTree(const std::function<void(CTreeDialog&)>& step) {
        DriveNextModal([&](CDialog& d) {
            step(m_dlg);
            EXPECT_TRUE(PressButton(d, IDCANCEL));
        });
        EXPECT_EQ(m_dlg.DoModal(), IDCANCEL);
    }
};

TEST_F(TreeCtrlTest, ItemsKeepTextImagesDataAndOrder) {
    WithTree([](CTreeDialog& dlg) {
        CTreeCtrl& tree = dlg.m_tree;
        ASSERT_NE(tree.m_hWnd, nullptr);
        EXPECT_EQ(tree.GetRootItem(), nullptr);
        // Parent and position are spelled out here and left to their defaults in the next line.
        // Both calls append at the top level, as the sibling checks below show.
        HTREEITEM sys = tree.InsertItem(u"系统材料", 4, 4, TVI_ROOT, TVI_LAST);
        HTREEITEM user = tree.InsertItem(u"用户材料", 5, 5);
        HTREEITEM type = tree.InsertItem(u"风管管材", 0, 1, user);
        HTREEITEM a = tree.InsertItem(u"镀锌钢板", 2, 3, type);
        HTREEITEM b = tree.InsertItem(u"不锈钢板", 2, 3, type);
        ASSERT_TRUE(sys && user && type && a && b);
        int data = 0;
        EXPECT_TRUE(tree.SetItemData(a, reinterpret_cast<DWORD_PTR>(&data)));

        // The root item is the first top-level item; the others are reached as its siblings. Null
        // marks the end in every direction: no next sibling, no parent, no child.
        EXPECT_EQ(tree.GetRootItem(), sys);
        EXPECT_EQ(tree.GetNextSiblingItem(sys), user);
        EXPECT_EQ(tree.GetNextSiblingItem(user), nullptr);
        EXPECT_EQ(tree.GetParentItem(sys), nullptr);
        EXPECT_EQ(tree.GetChildItem(user), type);
        EXPECT_EQ(tree.GetChildItem(sys), nullptr);
        EXPECT_EQ(tree.GetParentItem(a), type);
        EXPECT_EQ(tree.GetParentItem(tree.GetParentItem(a)), user);
        EXPECT_EQ(tree.GetNextSiblingItem(a), b);
        EXPECT_EQ(tree.GetPrevSiblingItem(b), a);
        EXPECT_EQ(tree.GetItemText(type), CString(u"风管管材"));
        EXPECT_EQ(tree.GetItemData(a), reinterpret_cast<DWORD_PTR>(&data));
        EXPECT_EQ(tree.GetItemData(b), 0U);
        EXPECT_EQ(tree.GetItemData(sys), 0U);
        // Both start at -1, which is not an image index, so outputs that were not written would
        // fail the checks.
        int image = -1, selected = -1;
        EXPECT_TRUE(tree.GetItemImage(a, image, selected));
        EXPECT_EQ(image, 2);
        EXPECT_EQ(selected, 3);
        EXPECT_EQ(tree.GetCount(), 5U);

        EXPECT_TRUE(tree.SetItemText(a, u"铝板"));
        EXPECT_EQ(tree.GetItemText(a), CString(u"铝板"));
        // An item that has children still starts closed until it is expanded.
        EXPECT_EQ(tree.GetItemState(user, TVIS_EXPANDED), 0U);
        tree.Expand(user, TVE_EXPAND);
        EXPECT_EQ(tree.GetItemState(user, TVIS_EXPANDED), TVIS_EXPANDED);

        // Deleting an item takes its children along: of the five items, the type and its two
        // materials go and two remain. The handles type, a and b are not used after this.
        EXPECT_TRUE(tree.DeleteItem(type));
        EXPECT_EQ(tree.GetChildItem(user), nullptr);
        EXPECT_EQ(tree.GetCount(), 2U);
        // Nothing was ever selected here, so inserting, renaming, expanding and deleting must all
        // have been silent.
        EXPECT_TRUE(dlg.m_notes.empty());
    });
}

TEST_F(TreeCtrlTest, CodeSelectionsNotifyTheParent) {
    WithTree([](CTreeDialog& dlg) {
        CTreeCtrl& tree = dlg.m_tree;
        HTREEITEM root = tree.InsertItem(u"用户材料", 5, 5);
        HTREEITEM type = tree.InsertItem(u"保温材料", 0, 1, root);
        HTREEITEM a = tree.InsertItem(u"岩棉", 2, 3, type);
        HTREEITEM b = tree.InsertItem(u"玻璃棉", 2, 3, type);
        tree.SetItemData(b, 77);
        tree.Expand(root, TVE_EXPAND);
        tree.Expand(type, TVE_EXPAND);
        // Gives the toolkit the chance to select an item on its own account before the checks say
        // that it did not.
        kes::testing::ProcessEvents();
        // Nothing gets selected by itself.
        EXPECT_EQ(tree.GetSelectedItem(), nullptr);
        EXPECT_TRUE(dlg.m_notes.empty());

        // Unlike a value set by code in the property grid, a selection made by code is notified,
        // and the tree already reports the new item while the parent is being told.
        tree.SelectItem(a);
        ASSERT_EQ(dlg.m_notes.size(), 1U);
        EXPECT_EQ(dlg.m_notes[0].oldItem, nullptr);
        EXPECT_EQ(dlg.m_notes[0].newItem, a);
        EXPECT_EQ(dlg.m_notes[0].selectedThen, a);

        tree.SelectItem(a);  // already selected
        EXPECT_EQ(dlg.m_notes.size(), 1U);

        tree.SelectItem(b);
        ASSERT_EQ(dlg.m_notes.size(), 2U);
        // The note names both ends of the move and carries the data of the new item, the 77 set
        // above.
        EXPECT_EQ(dlg.m_notes[1].oldItem, a);
        EXPECT_EQ(dlg.m_notes[1].newItem, b);
        EXPECT_EQ(dlg.m_notes[1].newData, 77);

        // Deleting the selected item clears the selection, tells the parent, and leaves
        // the tree without a selection.
        tree.DeleteItem(b);
        ASSERT_EQ(dlg.m_notes.size(), 3U);
        EXPECT_EQ(dlg.m_notes[2].oldItem, b);
        EXPECT_EQ(dlg.m_notes[2].newItem, nullptr);
        EXPECT_EQ(dlg.m_notes[2].selectedThen, nullptr);
        // A selection moved to a neighbour later, from a queued event, would show up after this.
        kes::testing::ProcessEvents();
        EXPECT_EQ(tree.GetSelectedItem(), nullptr);
        EXPECT_EQ(dlg.m_notes.size(), 3U);

        // Two real changes, from nothing to a and from a to nothing, bring the count from 3 to 5;
        // index 4 is the second of them.
        tree.SelectItem(a);
        tree.SelectItem(nullptr);
        ASSERT_EQ(dlg.m_notes.size(), 5U);
        EXPECT_EQ(dlg.m_notes[4].newItem, nullptr);
        tree.SelectItem(nullptr);  // nothing was selected
        EXPECT_EQ(dlg.m_notes.size(), 5U);
        kes::testing::ProcessEvents();
        EXPECT_EQ(tree.GetSelectedItem(), nullptr);
    });
}

TEST_F(TreeCtrlTest, AUserClickNotifiesTheParent) {
    WithTree([](CTreeDialog& dlg) {
        CTreeCtrl& tree = dlg.m_tree;
        HTREEITEM sys = tree.InsertItem(u"系统材料", 4, 4);
        HTREEITEM user = tree.InsertItem(u"用户材料", 5, 5);
        tree.SelectItem(sys);
        // The selection made by code has left its own note. It is dropped so that the one counted
        // below can only come from the click.
        dlg.m_notes.clear();
        ASSERT_TRUE(kes::testing::ClickTreeItem(tree, user));
        ASSERT_EQ(dlg.m_notes.size(), 1U);
        EXPECT_EQ(dlg.m_notes[0].oldItem, sys);
        EXPECT_EQ(dlg.m_notes[0].newItem, user);
        EXPECT_EQ(tree.GetSelectedItem(), user);
    });
}

// A hidden item keeps its place and its children; the navigation and the count pass over it
// unless asked, and hiding the selection (or an item above it) clears it.
TEST_F(TreeCtrlTest, HiddenItemsKeepTheirPlaceAndAreLeftOutOfTheNavigation) {
    WithTree([](CTreeDialog& dlg) {
        CTreeCtrl& tree = dlg.m_tree;
        HTREEITEM root = tree.InsertItem(u"用户材料", 5, 5);
        HTREEITEM type = tree.InsertItem(u"保温材料", 0, 1, root);
        HTREEITEM a = tree.InsertItem(u"岩棉", 2, 3, type);
        HTREEITEM b = tree.InsertItem(u"玻璃棉", 2, 3, type);
        HTREEITEM c = tree.InsertItem(u"橡塑", 2, 3, type);
        tree.Expand(root, TVE_EXPAND);
        tree.Expand(type, TVE_EXPAND);
        tree.SelectItem(b);
        dlg.m_notes.clear();

        // Hiding the selected item acts on the selection like deleting it does: one note from b to
        // nothing. While hidden, b can neither be selected nor give a rectangle.
        EXPECT_TRUE(tree.SetItemHidden(b, TRUE));
        EXPECT_TRUE(tree.IsItemHidden(b));
        ASSERT_EQ(dlg.m_notes.size(), 1U);
        EXPECT_EQ(dlg.m_notes[0].oldItem, b);
        EXPECT_EQ(dlg.m_notes[0].newItem, nullptr);
        EXPECT_EQ(tree.GetSelectedItem(), nullptr);
        EXPECT_FALSE(tree.SelectItem(b));
        CRect rc;
        EXPECT_FALSE(tree.GetItemRect(b, rc, TRUE));

        EXPECT_EQ(tree.GetNextSiblingItem(a), c);
        EXPECT_EQ(tree.GetPrevSiblingItem(c), a);
        // With the flag the hidden item is back in the chain: a, b, c instead of a, c.
        EXPECT_EQ(tree.GetNextSiblingItem(a, CTreeCtrl::kWithHidden), b);
        EXPECT_EQ(tree.GetPrevSiblingItem(c, CTreeCtrl::kWithHidden), b);
        // Five items exist and one is hidden.
        EXPECT_EQ(tree.GetCount(), 4U);

        // Inserted after a hidden item, a new one comes after it in the order.
        HTREEITEM d = tree.InsertItem(u"硅酸铝", 2, 3, type, b);
        // The full order is now a, b, d, c; without the hidden b it reads a, d, c.
        EXPECT_EQ(tree.GetNextSiblingItem(a), d);
        EXPECT_EQ(tree.GetNextSiblingItem(b, CTreeCtrl::kWithHidden), d);

        // A type whose every material is hidden shows no children and is not open.
        for (HTREEITEM h : {a, c, d}) tree.SetItemHidden(h, TRUE);
        EXPECT_EQ(tree.GetChildItem(type), nullptr);
        EXPECT_EQ(tree.GetChildItem(type, CTreeCtrl::kWithHidden), a);
        EXPECT_FALSE(tree.ItemHasChildren(type));
        // The type was expanded and never collapsed; it counts as closed only because it has
        // nothing to show. That leaves the root and the type in the count.
        EXPECT_EQ(tree.GetItemState(type, TVIS_EXPANDED), 0U);
        EXPECT_EQ(tree.GetCount(), 2U);

        // Shown again, everything is where it was.
        for (HTREEITEM h : {a, b, c, d}) tree.SetItemHidden(h, FALSE);
        std::vector<HTREEITEM> order;
        for (HTREEITEM h = tree.GetChildItem(type); h != nullptr; h = tree.GetNextSiblingItem(h))
            order.push_back(h);
        EXPECT_EQ(order, (std::vector<HTREEITEM>{a, b, d, c}));
        // The open state comes back together with the children, without another call to Expand.
        EXPECT_EQ(tree.GetItemState(type, TVIS_EXPANDED), TVIS_EXPANDED);

        // All the children at once, in order, hidden ones too.
        tree.SetItemData(c, 3);
        tree.SetItemHidden(d, TRUE);
        std::vector<DWORD_PTR> data;
        std::vector<char> shown;
        tree.GetChildrenState(type, data, shown);
        // Both lists follow the full order a, b, d, c: the 3 belongs to c in the fourth place, and
        // the 0 in the second list to the hidden d in the third.
        EXPECT_EQ(data, (std::vector<DWORD_PTR>{0, 0, 0, 3}));
        EXPECT_EQ(shown, (std::vector<char>{1, 1, 0, 1}));
        tree.SelectItem(b);
        tree.ShowChildren(type, {1, 0, 1});  // the last child keeps its state
        EXPECT_EQ(tree.GetSelectedItem(), nullptr) << "the selection was hidden";
        tree.GetChildrenState(type, data, shown);
        EXPECT_EQ(shown, (std::vector<char>{1, 0, 1, 1}));
        // Six items exist and only b is hidden; the third flag has shown d again.
        EXPECT_EQ(tree.GetCount(), 5U);
        tree.ShowChildren(type, {1, 1, 1, 1});

        // Checked and shown in one pass: only children that hold the data given.
        EXPECT_TRUE(tree.ShowChildrenIfData(type, {0, 0, 0, 3}, {0, 1, 1, 0}));
        tree.GetChildrenState(type, data, shown);
        EXPECT_EQ(shown, (std::vector<char>{0, 1, 1, 0}));
        // Root, type, b and d are visible.
        EXPECT_EQ(tree.GetCount(), 4U);
        // Out of line at the third child: the first two follow the flags, the rest stay.
        EXPECT_FALSE(tree.ShowChildrenIfData(type, {0, 0, 7, 3}, {1, 0, 0, 1}));
        // Before the call the children were 0, 1, 1, 0. The first two match and take the flags 1
        // and 0. The third holds 0 and not 7, so the pass stops there and the last two keep 1 and
        // 0.
        tree.GetChildrenState(type, data, shown);
        EXPECT_EQ(shown, (std::vector<char>{1, 0, 1, 0}));
        // One child too many or too few given: not in line either.
        EXPECT_FALSE(tree.ShowChildrenIfData(type, {0, 0, 0, 3, 4}, {1, 1, 1, 1, 1}));
        EXPECT_FALSE(tree.ShowChildrenIfData(type, {0, 0, 0}, {1, 1, 1}));
        // Compared as a key gives each child's data (what a handle names): the fourth child's
        // 3 names 30; a key that names nothing for it puts it out of line.
        const auto named = [](DWORD_PTR own) { return own * 10; };
        // The key function turns the children's data into 0, 0, 0, 30, which equals the list
        // given, so all four flags apply.
        EXPECT_TRUE(tree.ShowChildrenIfData(type, {0, 0, 0, 30}, {1, 0, 1, 1}, named));
        tree.GetChildrenState(type, data, shown);
        EXPECT_EQ(shown, (std::vector<char>{1, 0, 1, 1}));
        EXPECT_EQ(data, (std::vector<DWORD_PTR>{0, 0, 0, 3})) << "the data stays as it was";
        // The child's own 3 is no longer what is compared: its key gives 30, so the fourth place
        // does not match.
        EXPECT_FALSE(tree.ShowChildrenIfData(type, {0, 0, 0, 3}, {1, 1, 1, 1}, named));
        const auto gone = [](DWORD_PTR own) { return own == 3 ? DWORD_PTR{0} : own; };
        // Here the key gives 0 for the fourth child, which does not equal 3 although the child
        // holds just that.
        EXPECT_FALSE(tree.ShowChildrenIfData(type, {0, 0, 0, 3}, {1, 1, 1, 1}, gone));
        tree.ShowChildren(type, {1, 1, 1, 1});

        // Hiding the type hides the selection under it.
        tree.SelectItem(c);
        // Hiding covers everything below the item: c loses the selection although it is not hidden
        // itself, and of the six items only the root is counted.
        tree.SetItemHidden(type, TRUE);
        EXPECT_EQ(tree.GetSelectedItem(), nullptr);
        EXPECT_EQ(tree.GetChildItem(root), nullptr);
        EXPECT_EQ(tree.GetCount(), 1U);
    });
}

// The keys a tree answers, and a click on an item's button, as a user gives them.
TEST_F(TreeCtrlTest, KeysAndTheButtonMoveTheSelectionAndOpenAndCloseItems) {
    WithTree([](CTreeDialog& dlg) {
        CTreeCtrl& tree = dlg.m_tree;
        HTREEITEM sys = tree.InsertItem(u"系统材料", 4, 4);
        HTREEITEM user = tree.InsertItem(u"用户材料", 5, 5);
        HTREEITEM type = tree.InsertItem(u"保温材料", 0, 1, user);
        HTREEITEM wool = tree.InsertItem(u"岩棉", 2, 3, type);
        HTREEITEM glass = tree.InsertItem(u"玻璃棉", 2, 3, type);
        HTREEITEM hidden = tree.InsertItem(u"橡塑", 2, 3, type);
        // Hidden from the start as the last child, so the keys have to pass over it at the end of
        // the list.
        tree.SetItemHidden(hidden, TRUE);
        // Only this item is opened; the type under it stays closed, which the first steps below
        // rely on.
        tree.Expand(user, TVE_EXPAND);
        ASSERT_TRUE(dlg.m_images.Create(IDB_PIPELIB_TREE, 16, 1, RGB(0, 128, 128)));
        // The list gives the items icons 16 pixels wide, which the position of the button further
        // down counts on.
        tree.SetImageList(&dlg.m_images, TVSIL_NORMAL);
        tree.SelectItem(sys);
        kes::testing::ProcessEvents();
        // Hands a key press straight to the tree's window. It is handled before the call returns
        // and does not need the focus.
        const auto press = [&](int code) {
            wxKeyEvent key(wxEVT_KEY_DOWN);
            key.m_keyCode = code;
            key.SetEventObject(tree.m_hWnd);
            tree.m_hWnd->ProcessWindowEvent(key);
        };
        // What must hold after a key: the selected item and whether the type is open. Each step
        // starts from the state that the one before has left.
        struct Step {
            int key;
            HTREEITEM selected;
            bool typeOpen;
        };
        // At first the visible rows are the two top items and the closed type, so the third Down
        // has nowhere to go. Right first opens the type and then enters it. Left goes back the
        // same way: from the child to the type, then closing it, then up to its parent.
        const Step steps[] = {
            {WXK_DOWN, user, false}, {WXK_DOWN, type, false}, {WXK_DOWN, type, false},
            {WXK_RIGHT, type, true}, {WXK_RIGHT, wool, true}, {WXK_DOWN, glass, true},
            {WXK_DOWN, glass, true},  // the hidden one is passed over: glass is the last row
            {WXK_HOME, sys, true},   {WXK_END, glass, true},  {WXK_LEFT, type, true},
            {WXK_LEFT, type, false}, {WXK_LEFT, user, false}, {WXK_UP, sys, false},
        };
        for (const Step& step : steps) {
            press(step.key);
            EXPECT_EQ(tree.GetSelectedItem(), step.selected) << "after key " << step.key;
            EXPECT_EQ(tree.GetItemState(type, TVIS_EXPANDED) != 0, step.typeOpen)
                << "after key " << step.key;
        }
        // Collapsing the item above the selection selects the item.
        tree.Expand(type, TVE_EXPAND);
        tree.SelectItem(glass);
        tree.Expand(type, TVE_COLLAPSE);
        EXPECT_EQ(tree.GetSelectedItem(), type);

        // The button left of the icon opens and closes without selecting.
        tree.SelectItem(sys);
        kes::testing::ProcessEvents();
        CRect rc;
        // TRUE asks for the rectangle of the text alone. Its left edge is the start for finding
        // the button: past the icon and 8 pixels more, so a text starting at 60 gives 60 - 16 - 8
        // = 36.
        ASSERT_TRUE(tree.GetItemRect(type, rc, TRUE));
        const wxPoint button(rc.left - 16 - 8, rc.top + rc.Height() / 2);  // icon 16 wide
        // The type is closed at this point, so the first click opens it and the same click again
        // closes it. The selection stays on the first item both times.
        for (bool open : {true, false}) {
            wxMouseEvent click(wxEVT_LEFT_DOWN);
            click.m_x = button.x;
            click.m_y = button.y;
            click.SetEventObject(tree.m_hWnd);
            tree.m_hWnd->ProcessWindowEvent(click);
            EXPECT_EQ(tree.GetItemState(type, TVIS_EXPANDED) != 0, open);
            EXPECT_EQ(tree.GetSelectedItem(), sys);
        }
    });
}

TEST_F(TreeCtrlTest, ImageListCutsTheStripAndMasksItsBackground) {
    WithTree([](CTreeDialog& dlg) {
        CImageList& images = dlg.m_images;
        ASSERT_TRUE(images.Create(IDB_PIPELIB_TREE, 16, 1, RGB(0, 128, 128)));
        // A list that already holds images refuses to be created again, and the checks below still
        // see the first strip.
        EXPECT_FALSE(images.Create(IDB_PIPELIB_TREE, 16, 1, RGB(0, 128, 128)));
        // The strip is cut into cells 16 pixels wide; six of them give the indexes 0 to 5, the
        // range used by the items in these tests.
        EXPECT_EQ(images.GetImageCount(), 6);
        EXPECT_EQ(images.GetImageSize(), CSize(16, 16));
        for (int i = 0; i < images.GetImageCount(); ++i) {
            SCOPED_TRACE(i);
            const wxImage cell = images.GetToolkitList()->GetBitmap(i).ConvertToImage();
            // The teal corner is see-through, the drawing in the middle is not.
            EXPECT_TRUE(cell.IsTransparent(0, 15));
            EXPECT_FALSE(cell.IsTransparent(7, 9));
        }
        dlg.m_tree.SetImageList(&images, TVSIL_NORMAL);
        // The tree gives back the same object, so it refers to the caller's list. Passing null
        // afterwards detaches it.
        EXPECT_EQ(dlg.m_tree.GetImageList(TVSIL_NORMAL), &images);
        dlg.m_tree.SetImageList(nullptr, TVSIL_NORMAL);
    });
    CImageList missing;
    EXPECT_FALSE(missing.Create(4711, 16, 1, RGB(0, 128, 128)));
    // While this handle is in scope, the tests' table is the one searched. It has no tree strip,
    // so an id that worked above now fails, and the list stays empty after both failures.
    CScopedResourceHandle tests(&kes::testing::TestResources());
    EXPECT_FALSE(missing.Create(IDB_PIPELIB_TREE, 16, 1, RGB(0, 128, 128)));
    EXPECT_EQ(missing.GetImageCount(), 0);
}

}  // namespace
