/*
 * Implements the MFC-style tree calls on top of TreeWindow, the toolkit tree found through m_hWnd.
 * Calls that need the tree look it up first and report failure (FALSE, null, 0 or an empty string)
 * when there is none. Handles are the toolkit's item ids passed as pointers, converted on the way
 * in and out. The toolkit tree has one hidden root above the top-level items, and these calls keep
 * it from callers: it is refused as an argument and returned as null.
 */
#include "kes/ui/TreeCtrl.h"

#include "kes/ui/ImageList.h"
#include "Toolkit.h"
#include "TreeWindow.h"

using kes::ui::TreeItemValue;
using kes::ui::TreeWindow;

IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

namespace {

// Gives null both for a missing window and for one of another class, so the callers' single null
// check covers both.
TreeWindow* Tree(HWND hWnd) { return dynamic_cast<TreeWindow*>(hWnd); }

// A handle names an item of this tree other than the hidden root.
bool IsItem(const TreeWindow& tree, HTREEITEM hItem) {
    // The TVI_ constants are markers and not items, so they must be ruled out before the handle is
    // used as one. Nothing here looks the handle up in the tree: a handle must not be used after
    // its item is deleted.
    return hItem != nullptr && hItem != TVI_ROOT && hItem != TVI_FIRST && hItem != TVI_LAST &&
           TreeWindow::FromHandle(hItem) != tree.HiddenRoot();
}

// Turns an invalid id and the hidden root alike into null, which lets the navigation calls below
// pass on toolkit results unchecked.
HTREEITEM Handle(const TreeWindow& tree, const wxTreeItemId& item) {
    return item.IsOk() && item != tree.HiddenRoot() ? TreeWindow::ToHandle(item) : nullptr;
}

// Climbs from the item through its parents until it meets the ancestor or runs out above the root.
// An item counts as containing itself.
bool Contains(const TreeWindow& tree, const wxTreeItemId& ancestor, wxTreeItemId item) {
    for (; item.IsOk(); item = tree.GetItemParent(item))
        if (item == ancestor) return true;
    return false;
}

}  // namespace

CTreeCtrl::~CTreeCtrl() = default;

HTREEITEM CTreeCtrl::InsertItem(const CString& strText, int nImage, int nSelectedImage,
                                HTREEITEM hParent, HTREEITEM hInsertAfter) {
    TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr) return nullptr;
    // Null and TVI_ROOT both mean the top level, whose items are children of the hidden root.
    // Another parent handle is used as it is, so it must name a live item.
    const wxTreeItemId parent = (hParent == nullptr || hParent == TVI_ROOT)
                                    ? tree->HiddenRoot()
                                    : TreeWindow::FromHandle(hParent);
    // Every item inserted here starts with a value object holding 0, which SetItemData later
    // changes in place.
    auto* data = new TreeItemValue(0);  // owned by the item
    const wxString text = kes::ui::ToWx(strText);
    wxTreeItemId item;
    if (hInsertAfter == TVI_FIRST) {
        item = tree->PrependItem(parent, text, nImage, nSelectedImage, data);
    } else if (hInsertAfter == nullptr || hInsertAfter == TVI_LAST || hInsertAfter == TVI_ROOT) {
        item = tree->AppendItem(parent, text, nImage, nSelectedImage, data);
    } else {
        item = tree->InsertItem(parent, TreeWindow::FromHandle(hInsertAfter), text, nImage,
                                nSelectedImage, data);
    }
    if (!item.IsOk()) {
        // No item was made to take the data over, so it is still this function's to free.
        delete data;
        return nullptr;
    }
    // A first child makes its parent expandable, which can change how the parent is drawn.
    if (parent != tree->HiddenRoot()) tree->Refresh();
    return TreeWindow::ToHandle(item);
}

HTREEITEM CTreeCtrl::InsertItem(const CString& strText, HTREEITEM hParent, HTREEITEM hInsertAfter) {
    // An image index of -1 means no image to the toolkit.
    return InsertItem(strText, -1, -1, hParent, hInsertAfter);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM hItem) {
    TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr) return FALSE;
    // Must come before IsItem, which refuses TVI_ROOT.
    if (hItem == TVI_ROOT) return DeleteAllItems();
    if (!IsItem(*tree, hItem)) return FALSE;
    const wxTreeItemId item = TreeWindow::FromHandle(hItem);
    const wxTreeItemId selected = tree->GetSelection();
    // When the selection is the item or lies beneath it, it is cleared before the deletion:
    // ClearSelection tells the parent about the old item and reads its value, so that item must
    // still exist.
    if (selected.IsOk() && Contains(*tree, item, selected)) tree->ClearSelection();
    tree->Delete(item);
    return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems() {
    TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr) return FALSE;
    // Cleared first for the same reason as in DeleteItem. The hidden root itself stays, since
    // later insertions need it as their parent.
    tree->ClearSelection();
    tree->DeleteChildren(tree->HiddenRoot());
    return TRUE;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData) {
    TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr || !IsItem(*tree, hItem)) return FALSE;
    const wxTreeItemId item = TreeWindow::FromHandle(hItem);
    // Reuses the item's value object when it has one; otherwise attaches a new one, which the tree
    // then owns.
    if (auto* value = dynamic_cast<TreeItemValue*>(tree->GetItemData(item)))
        value->m_value = dwData;
    else
        tree->SetItemData(item, new TreeItemValue(dwData));
    return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const {
    const TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr || !IsItem(*tree, hItem)) return 0;
    const auto* value =
        dynamic_cast<const TreeItemValue*>(tree->GetItemData(TreeWindow::FromHandle(hItem)));
    // A result of 0 can mean a stored 0, an item without a value or a refused handle; callers
    // cannot tell them apart.
    return value != nullptr ? value->m_value : 0;
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, const CString& strText) {
    TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr || !IsItem(*tree, hItem)) return FALSE;
    tree->SetItemText(TreeWindow::FromHandle(hItem), kes::ui::ToWx(strText));
    return TRUE;
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const {
    const TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr || !IsItem(*tree, hItem)) return CString();
    return kes::ui::FromWx(tree->GetItemText(TreeWindow::FromHandle(hItem)));
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const {
    const TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr || !IsItem(*tree, hItem)) return FALSE;
    const wxTreeItemId item = TreeWindow::FromHandle(hItem);
    nImage = tree->GetItemImage(item, wxTreeItemIcon_Normal);
    nSelectedImage = tree->GetItemImage(item, wxTreeItemIcon_Selected);
    return TRUE;
}

UINT CTreeCtrl::GetItemState(HTREEITEM hItem, UINT nStateMask) const {
    const TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr || !IsItem(*tree, hItem)) return 0;
    const wxTreeItemId item = TreeWindow::FromHandle(hItem);
    UINT state = 0;
    if (tree->IsSelected(item)) state |= TVIS_SELECTED;
    // An item without children is never reported as expanded, whatever the toolkit has recorded
    // for it. Only the selected and expanded bits are ever set; other bits in the mask come back
    // as 0.
    if (tree->ItemHasChildren(item) && tree->IsExpanded(item)) state |= TVIS_EXPANDED;
    return state & nStateMask;
}

BOOL CTreeCtrl::SelectItem(HTREEITEM hItem) {
    TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr) return FALSE;
    if (hItem == nullptr) {
        tree->ClearSelection();
        return TRUE;
    }
    if (!IsItem(*tree, hItem)) return FALSE;
    const wxTreeItemId item = TreeWindow::FromHandle(hItem);
    // Selecting the current item again is skipped, so the parent is not told of a change that did
    // not happen; the item is still scrolled into view.
    if (tree->GetSelection() != item) tree->SelectItem(item);
    tree->EnsureVisible(item);
    return TRUE;
}

HTREEITEM CTreeCtrl::GetSelectedItem() const {
    const TreeWindow* tree = Tree(m_hWnd);
    return tree != nullptr ? Handle(*tree, tree->GetSelection()) : nullptr;
}

BOOL CTreeCtrl::Expand(HTREEITEM hItem, UINT nCode) {
    TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr || !IsItem(*tree, hItem)) return FALSE;
    const wxTreeItemId item = TreeWindow::FromHandle(hItem);
    // The action is in the low two bits, and extra flags are ignored: 0x4002 & 0x3 is 2, the Win32
    // value of TVE_EXPAND. TRUE means the action was recognised, even if the item had nothing to
    // expand.
    switch (nCode & 0x3) {
        case TVE_EXPAND:
            tree->Expand(item);
            break;
        case TVE_COLLAPSE:
            tree->Collapse(item);
            break;
        case TVE_TOGGLE:
            tree->Toggle(item);
            break;
        default:
            return FALSE;
    }
    tree->Refresh();
    return TRUE;
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM hItem) {
    TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr || !IsItem(*tree, hItem)) return FALSE;
    tree->EnsureVisible(TreeWindow::FromHandle(hItem));
    return TRUE;
}

HTREEITEM CTreeCtrl::GetRootItem() const {
    const TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr) return nullptr;
    wxTreeItemIdValue cookie;
    // Gives the first top-level item, or null for an empty tree. The cookie only serves to
    // continue an enumeration, so it is dropped.
    return Handle(*tree, tree->GetFirstChild(tree->HiddenRoot(), cookie));
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM hItem) const {
    const TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr || !IsItem(*tree, hItem)) return nullptr;
    // For a top-level item the parent is the hidden root, which Handle turns into null.
    return Handle(*tree, tree->GetItemParent(TreeWindow::FromHandle(hItem)));
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM hItem) const {
    const TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr) return nullptr;
    // Null and TVI_ROOT ask for the children of the top, so this must precede IsItem, which would
    // refuse both.
    if (hItem == nullptr || hItem == TVI_ROOT) return GetRootItem();
    if (!IsItem(*tree, hItem)) return nullptr;
    wxTreeItemIdValue cookie;
    return Handle(*tree, tree->GetFirstChild(TreeWindow::FromHandle(hItem), cookie));
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM hItem) const {
    const TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr || !IsItem(*tree, hItem)) return nullptr;
    return Handle(*tree, tree->GetNextSibling(TreeWindow::FromHandle(hItem)));
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM hItem) const {
    const TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr || !IsItem(*tree, hItem)) return nullptr;
    return Handle(*tree, tree->GetPrevSibling(TreeWindow::FromHandle(hItem)));
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const {
    const TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr || !IsItem(*tree, hItem)) return FALSE;
    return tree->ItemHasChildren(TreeWindow::FromHandle(hItem)) ? TRUE : FALSE;
}

UINT CTreeCtrl::GetCount() const {
    const TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr) return 0;
    // Counts all levels, without the hidden root: two top-level items, one of them with three
    // children, give 5.
    return static_cast<UINT>(tree->GetChildrenCount(tree->HiddenRoot(), true));
}

CImageList* CTreeCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
    if (nImageListType != TVSIL_NORMAL) return nullptr;
    CImageList* previous = m_pImageList;
    // The pointer is remembered even without a window, so GetImageList can return it. Neither this
    // object nor the toolkit tree takes ownership, so the list must outlive its use here; passing
    // null detaches it.
    m_pImageList = pImageList;
    if (TreeWindow* tree = Tree(m_hWnd))
        tree->SetImageList(pImageList != nullptr ? pImageList->GetToolkitList() : nullptr);
    return previous;
}

CImageList* CTreeCtrl::GetImageList(int nImageListType) const {
    return nImageListType == TVSIL_NORMAL ? m_pImageList : nullptr;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const {
    const TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr || lpRect == nullptr || !IsItem(*tree, hItem)) return FALSE;
    wxRect rect;
    // Fails when the toolkit has no rectangle for the item, for example under a collapsed parent,
    // and then leaves *lpRect untouched. Otherwise width and height become one-past-the-end edges:
    // x 20 and width 50 give right 70.
    if (!tree->GetBoundingRect(TreeWindow::FromHandle(hItem), rect, bTextOnly != FALSE))
        return FALSE;
    *lpRect = RECT{rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
    return TRUE;
}
