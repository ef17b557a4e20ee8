/*
 * Carries out tree calls made with HTREEITEM handles on the TreeWindow behind m_hWnd. A typical
 * method gets the window from Tree, lets IsItem turn away null, the TVI_ markers and the hidden
 * root, and then reads the node or passes it on to TreeWindow. A handle is the address of its
 * node, so it holds from insertion until the item is deleted. Changes to rows or to the selection
 * go through TreeWindow, which marks its rows stale and tells the parent; plain reads and the item
 * data go straight to the node.
 */
#include "kes/ui/TreeCtrl.h"

#include <typeinfo>

#include "kes/ui/ImageList.h"
#include "TreeWindow.h"
#include "kes/ui/GlobalWinTypes.h"

using kes::ui::TreeNode;
using kes::ui::TreeWindow;

IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

namespace {

// Called for every item a large tree's filter walks: the exact type is cheaper to compare
// than a cast is to search.
TreeWindow* Tree(HWND hWnd) {
    // The null test comes first because typeid on a null pointer's target throws. TreeWindow is
    // final, so comparing the exact type misses no derived class.
    return hWnd != nullptr && typeid(*hWnd) == typeid(TreeWindow) ? static_cast<TreeWindow*>(hWnd)
                                                                  : nullptr;
}

// A handle names an item of this tree other than the hidden root.
bool IsItem(const TreeWindow& tree, HTREEITEM hItem) {
    // The TVI_ values are markers, not addresses, and must be ruled out before a node is read
    // through the handle. The handle is not looked up in the tree, so a caller has to drop it once
    // its item is deleted.
    return hItem != nullptr && hItem != TVI_ROOT && hItem != TVI_FIRST && hItem != TVI_LAST &&
           TreeWindow::FromHandle(hItem) != tree.Root();
}

// Keeps "no item" as a null handle, so that the navigation methods can return a node lookup as it
// comes.
HTREEITEM Handle(TreeNode* node) { return node != nullptr ? TreeWindow::ToHandle(node) : nullptr; }

}  // namespace

CTreeCtrl::~CTreeCtrl() = default;

// Returns the new item's handle, or null without a tree window. hParent has to be null, TVI_ROOT
// or the handle of an existing item, since its node is read straight away.
HTREEITEM CTreeCtrl::InsertItem(const CString& strText, int nImage, int nSelectedImage,
                                HTREEITEM hParent, HTREEITEM hInsertAfter) {
    TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr) return nullptr;
    TreeNode* parent = (hParent == nullptr || hParent == TVI_ROOT)
                           ? tree->Root()
                           : TreeWindow::FromHandle(hParent);
    // Last place is the default, and it stands when hInsertAfter is an item of another parent.
    // With children A, B, C: TVI_FIRST gives new, A, B, C; the handle of B gives A, B, new, C; a
    // handle from elsewhere gives A, B, C, new.
    TreeNode* after = parent->lastChild;
    if (hInsertAfter == TVI_FIRST) {
        after = nullptr;
    } else if (hInsertAfter != nullptr && hInsertAfter != TVI_LAST && hInsertAfter != TVI_ROOT) {
        TreeNode* sibling = TreeWindow::FromHandle(hInsertAfter);
        if (sibling->parent == parent) after = sibling;
    }
    return Handle(tree->Insert(parent, after, strText, nImage, nSelectedImage));
}

HTREEITEM CTreeCtrl::InsertItem(const CString& strText, HTREEITEM hParent, HTREEITEM hInsertAfter) {
    // An image index of -1 draws no image, because painting skips negative indexes.
    return InsertItem(strText, -1, -1, hParent, hInsertAfter);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM hItem) {
    TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr) return FALSE;
    // This has to come before IsItem, which rejects TVI_ROOT and would turn the call into a
    // failure.
    if (hItem == TVI_ROOT) return DeleteAllItems();
    if (!IsItem(*tree, hItem)) return FALSE;
    tree->Delete(TreeWindow::FromHandle(hItem));
    return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems() {
    TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr) return FALSE;
    // The hidden root itself stays: it is a member of the window and later inserts hang from it.
    tree->DeleteChildren(tree->Root());
    return TRUE;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData) {
    TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr || !IsItem(*tree, hItem)) return FALSE;
    // Written without a repaint, since the data is not drawn. Selection notifications read it from
    // the node when they are sent, so the parent sees the new value from the next one on.
    TreeWindow::FromHandle(hItem)->data = dwData;
    return TRUE;
}

// A result of 0 can mean a rejected handle as well as an item whose data is 0.
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const {
    const TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr || !IsItem(*tree, hItem)) return 0;
    return TreeWindow::FromHandle(hItem)->data;
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, const CString& strText) {
    TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr || !IsItem(*tree, hItem)) return FALSE;
    tree->SetText(TreeWindow::FromHandle(hItem), strText);
    return TRUE;
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const {
    const TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr || !IsItem(*tree, hItem)) return CString();
    return TreeWindow::FromHandle(hItem)->text;
}

// On FALSE both output arguments keep the values they had.
BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const {
    const TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr || !IsItem(*tree, hItem)) return FALSE;
    const TreeNode* node = TreeWindow::FromHandle(hItem);
    nImage = node->image;
    nSelectedImage = node->selectedImage;
    return TRUE;
}

UINT CTreeCtrl::GetItemState(HTREEITEM hItem, UINT nStateMask) const {
    const TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr || !IsItem(*tree, hItem)) return 0;
    const TreeNode* node = TreeWindow::FromHandle(hItem);
    UINT state = 0;
    if (tree->Selection() == node) state |= TVIS_SELECTED;
    // An item whose children are all hidden is not reported as expanded, even though its own flag
    // stays set.
    if (TreeWindow::IsOpen(node)) state |= TVIS_EXPANDED;
    return state & nStateMask;
}

// Null clears the selection and counts as success. A hidden item, or one under a hidden item, is
// refused, while one under a collapsed item is accepted and the items above it are opened.
BOOL CTreeCtrl::SelectItem(HTREEITEM hItem) {
    TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr) return FALSE;
    if (hItem == nullptr) {
        tree->Select(nullptr);
        return TRUE;
    }
    // IsItem has to be tested first, because IsShown reads the node and walks up its parents.
    if (!IsItem(*tree, hItem) || !TreeWindow::IsShown(TreeWindow::FromHandle(hItem))) return FALSE;
    TreeNode* node = TreeWindow::FromHandle(hItem);
    tree->Select(node);
    tree->EnsureVisible(node);
    return TRUE;
}

HTREEITEM CTreeCtrl::GetSelectedItem() const {
    const TreeWindow* tree = Tree(m_hWnd);
    return tree != nullptr ? Handle(tree->Selection()) : nullptr;
}

BOOL CTreeCtrl::Expand(HTREEITEM hItem, UINT nCode) {
    TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr || !IsItem(*tree, hItem)) return FALSE;
    TreeNode* node = TreeWindow::FromHandle(hItem);
    // The low two bits hold the action, so further flags in nCode are ignored. A code with both
    // bits clear matches no case and returns FALSE. TRUE means that the request was understood,
    // not that something moved: TreeWindow leaves an item closed when it has no child to show.
    switch (nCode & 0x3) {
        case TVE_EXPAND:
            tree->Expand(node, true);
            break;
        case TVE_COLLAPSE:
            tree->Expand(node, false);
            break;
        case TVE_TOGGLE:
            tree->Expand(node, !node->expanded);
            break;
        default:
            return FALSE;
    }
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
    // Gives the first top-level item that is not hidden. With top-level items A (hidden) and B the
    // result is B.
    return Handle(TreeWindow::FirstChild(tree->Root(), false));
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM hItem) const {
    const TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr || !IsItem(*tree, hItem)) return nullptr;
    TreeNode* parent = TreeWindow::FromHandle(hItem)->parent;
    // A top-level item reports no parent, so the hidden root's address does not get out to
    // callers.
    return parent != tree->Root() ? Handle(parent) : nullptr;
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM hItem, bool bWithHidden) const {
    const TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr) return nullptr;
    // Null and TVI_ROOT both ask for the top level, so a walk over the whole tree can start
    // without a handle.
    if (hItem == nullptr || hItem == TVI_ROOT)
        return Handle(TreeWindow::FirstChild(tree->Root(), bWithHidden));
    if (!IsItem(*tree, hItem)) return nullptr;
    return Handle(TreeWindow::FirstChild(TreeWindow::FromHandle(hItem), bWithHidden));
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM hItem, bool bWithHidden) const {
    const TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr || !IsItem(*tree, hItem)) return nullptr;
    return Handle(TreeWindow::NextSibling(TreeWindow::FromHandle(hItem), bWithHidden));
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM hItem, bool bWithHidden) const {
    const TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr || !IsItem(*tree, hItem)) return nullptr;
    return Handle(TreeWindow::PrevSibling(TreeWindow::FromHandle(hItem), bWithHidden));
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const {
    const TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr || !IsItem(*tree, hItem)) return FALSE;
    // Hidden children do not count here: an item whose children are all filtered out reports
    // FALSE, in step with the button that is drawn beside it.
    return TreeWindow::FirstChild(TreeWindow::FromHandle(hItem), false) != nullptr ? TRUE : FALSE;
}

UINT CTreeCtrl::GetCount() const {
    const TreeWindow* tree = Tree(m_hWnd);
    // Items under collapsed ones are counted, hidden ones and those below them are not, so the
    // count can be larger than the number of rows.
    return tree != nullptr ? tree->CountShown() : 0;
}

BOOL CTreeCtrl::SetItemHidden(HTREEITEM hItem, BOOL bHidden) {
    TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr || !IsItem(*tree, hItem)) return FALSE;
    // TRUE is returned even if the item was already in that state. Hiding may clear the selection,
    // and then the parent is notified during this call.
    tree->SetHidden(TreeWindow::FromHandle(hItem), bHidden != FALSE);
    return TRUE;
}

BOOL CTreeCtrl::IsItemHidden(HTREEITEM hItem) const {
    const TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr || !IsItem(*tree, hItem)) return FALSE;
    // Tells the item's own flag only. An item that is out of sight because one above it is hidden
    // still gives FALSE.
    return TreeWindow::FromHandle(hItem)->hidden ? TRUE : FALSE;
}

// Fills two vectors of equal length, one entry for each direct child in order, hidden ones
// included. `shown` has the form that ShowChildren takes, so a saved state can be put back as long
// as the children stay the same.
void CTreeCtrl::GetChildrenState(HTREEITEM hParent, std::vector<DWORD_PTR>& data,
                                 std::vector<char>& shown) const {
    // Cleared before the checks, so a failed call leaves both vectors empty rather than holding an
    // earlier result.
    data.clear();
    shown.clear();
    const TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr) return;
    const TreeNode* parent =
        (hParent == nullptr || hParent == TVI_ROOT)
            ? tree->Root()
            : (IsItem(*tree, hParent) ? TreeWindow::FromHandle(hParent) : nullptr);
    if (parent == nullptr) return;
    for (const TreeNode* child = parent->firstChild; child != nullptr; child = child->next) {
        data.push_back(child->data);
        shown.push_back(child->hidden ? 0 : 1);
    }
}

// Matches flags to children by position, hidden ones included. With five children and flags {1, 0,
// 1} the second is hidden, the first and third are shown, and the last two keep their state.
void CTreeCtrl::ShowChildren(HTREEITEM hParent, const std::vector<char>& shown) {
    TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr) return;
    TreeNode* parent = (hParent == nullptr || hParent == TVI_ROOT)
                           ? tree->Root()
                           : (IsItem(*tree, hParent) ? TreeWindow::FromHandle(hParent) : nullptr);
    if (parent == nullptr) return;
    std::size_t i = 0;
    for (TreeNode* child = parent->firstChild; child != nullptr && i < shown.size();
         child = child->next, ++i) {
        tree->SetHidden(child, shown[i] == 0);
    }
}

namespace {

// Checks the children against `data`, each child's data as `key` gives it, and shows or hides
// each by its flag on the way (see ShowChildrenIfData).
template <typename Key>
BOOL ShowIfData(TreeWindow* tree, HTREEITEM hParent, const std::vector<DWORD_PTR>& data,
                const std::vector<char>& shown, const Key& key) {
    if (tree == nullptr) return FALSE;
    TreeNode* parent = (hParent == nullptr || hParent == TVI_ROOT)
                           ? tree->Root()
                           : (IsItem(*tree, hParent) ? TreeWindow::FromHandle(hParent) : nullptr);
    if (parent == nullptr) return FALSE;
    std::size_t i = 0;
    TreeNode* child = parent->firstChild;
    for (; child != nullptr && i < data.size(); child = child->next, ++i) {
        // The check and the change share one pass, so a mismatch leaves the children before it
        // already changed. A caller that gets FALSE must not take the old state as intact.
        if (key(child->data) != data[i]) return FALSE;
        // A child beyond the end of `shown` is hidden. With data {7, 9} and shown {1}, the child
        // with 7 is shown and the one with 9 is hidden.
        const bool hidden = i >= shown.size() || shown[i] == 0;
        if (child->hidden != hidden) tree->SetHidden(child, hidden);
    }
    // TRUE needs both sequences to end together: a child left over or an entry left over means the
    // list no longer matches, though the flags were applied to the part that did.
    return child == nullptr && i == data.size() ? TRUE : FALSE;
}

}  // namespace

BOOL CTreeCtrl::ShowChildrenIfData(HTREEITEM hParent, const std::vector<DWORD_PTR>& data,
                                   const std::vector<char>& shown) {
    return ShowIfData(Tree(m_hWnd), hParent, data, shown, [](DWORD_PTR own) { return own; });
}

// `key` is applied to each child's own data, and its result is compared with the entry in `data`,
// which is taken as it is. It has to hold a callable: an empty std::function throws at the first
// child.
BOOL CTreeCtrl::ShowChildrenIfData(HTREEITEM hParent, const std::vector<DWORD_PTR>& data,
                                   const std::vector<char>& shown,
                                   const std::function<DWORD_PTR(DWORD_PTR)>& key) {
    return ShowIfData(Tree(m_hWnd), hParent, data, shown, key);
}

// Returns the list set before, or null for a list type other than TVSIL_NORMAL, which changes
// nothing. The pointers are kept without ownership by the window, so the list has to live as long
// as the tree draws with it.
CImageList* CTreeCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
    if (nImageListType != TVSIL_NORMAL) return nullptr;
    CImageList* previous = m_pImageList;
    m_pImageList = pImageList;
    if (TreeWindow* tree = Tree(m_hWnd))
        tree->SetImages(pImageList != nullptr ? pImageList->GetToolkitList() : nullptr);
    return previous;
}

CImageList* CTreeCtrl::GetImageList(int nImageListType) const {
    return nImageListType == TVSIL_NORMAL ? m_pImageList : nullptr;
}

// FALSE also covers an item without a row, such as one under a collapsed item. The toolkit's
// position and size become edges: x 0, y 36, width 200, height 18 gives {0, 36, 200, 54}. The tree
// is not const here because finding the rectangle may rebuild the rows and measure text.
BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const {
    TreeWindow* tree = Tree(m_hWnd);
    if (tree == nullptr || lpRect == nullptr || !IsItem(*tree, hItem)) return FALSE;
    wxRect rect;
    if (!tree->ItemRect(TreeWindow::FromHandle(hItem), bTextOnly != FALSE, rect)) return FALSE;
    *lpRect = RECT{rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
    return TRUE;
}
