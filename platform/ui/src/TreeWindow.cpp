/*
 * Keeps the linked nodes of the tree, its selection and the flags that decide which items are
 * shown. A structural change relinks or flags nodes and then calls MarkRowsChanged; the list of
 * rows is rebuilt later, when something needs a position. Selection changes go through Select,
 * which notifies the parent, so code that removes or hides nodes moves the selection away first,
 * while the old node can still be read. Walks over whole subtrees use a loop and a list of pending
 * nodes instead of recursion.
 */
#include "TreeWindow.h"

#include <algorithm>
#include <vector>

#include <wx/settings.h>
#include <wx/treebase.h>

namespace kes::ui {

TreeNode::~TreeNode() {
    // The depth of a tree is small; its length may not be: the children go in a loop.
    for (TreeNode* child = firstChild; child != nullptr;) {
        // Read before the delete, since the link lies in the node that goes away.
        TreeNode* following = child->next;
        delete child;
        child = following;
    }
}

// The root has no row of its own and Expand refuses it, so it is opened once here and stays open.
TreeWindow::TreeWindow() { m_root.expanded = true; }

TreeWindow::~TreeWindow() = default;

bool TreeWindow::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                        long style) {
    m_hasButtons = (style & wxTR_HAS_BUTTONS) != 0;
    m_linesAtRoot = (style & wxTR_LINES_AT_ROOT) != 0;
    // The toolkit keeps the low 16 bits for flags of a particular window class. The wxTR_ flags
    // were read above and would mean something else to a scrolled window; the border lies in the
    // high bits and passes through.
    const long windowStyle = (style & ~0xFFFFL) | wxHSCROLL | wxVSCROLL;
    if (!wxScrolled<wxWindow>::Create(parent, id, pos, size, windowStyle)) return false;
    // OnPaint clears the background itself, so the toolkit must not erase it separately.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX));
    // The arrow and page keys move the selection in OnKeyDown; without this the scrolled window
    // would act on them as well.
    DisableKeyboardScrolling();
    UpdateRowHeight();
    Bind(wxEVT_PAINT, &TreeWindow::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &TreeWindow::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &TreeWindow::OnLeftDoubleClick, this);
    Bind(wxEVT_RIGHT_DOWN, &TreeWindow::OnRightDown, this);
    Bind(wxEVT_RIGHT_UP, &TreeWindow::OnRightUp, this);
    Bind(wxEVT_KEY_DOWN, &TreeWindow::OnKeyDown, this);
    Bind(wxEVT_SET_FOCUS, &TreeWindow::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &TreeWindow::OnFocus, this);
    Bind(wxEVT_SIZE, &TreeWindow::OnSize, this);
    return true;
}

// ---- the nodes

TreeNode* TreeWindow::FirstChild(const TreeNode* node, bool bAll) {
    TreeNode* child = node->firstChild;
    while (child != nullptr && !bAll && child->hidden) child = child->next;
    return child;
}

TreeNode* TreeWindow::NextSibling(const TreeNode* node, bool bAll) {
    TreeNode* sibling = node->next;
    while (sibling != nullptr && !bAll && sibling->hidden) sibling = sibling->next;
    return sibling;
}

TreeNode* TreeWindow::PrevSibling(const TreeNode* node, bool bAll) {
    TreeNode* sibling = node->prev;
    while (sibling != nullptr && !bAll && sibling->hidden) sibling = sibling->prev;
    return sibling;
}

// Looks at the hidden flags alone. An item under a collapsed one passes, although it has no row at
// the moment.
bool TreeWindow::IsShown(const TreeNode* node) {
    for (; node != nullptr; node = node->parent)
        if (node->hidden) return false;
    return true;
}

// The expanded flag outlives a filter that hides all the children, and the item is open again once
// one of them is shown.
bool TreeWindow::IsOpen(const TreeNode* node) {
    return node->expanded && FirstChild(node, false) != nullptr;
}

// A node contains itself. A null node gives false, so callers can pass an empty selection.
bool TreeWindow::Contains(const TreeNode* ancestor, const TreeNode* node) const {
    for (; node != nullptr; node = node->parent)
        if (node == ancestor) return true;
    return false;
}

TreeNode* TreeWindow::Insert(TreeNode* parent, TreeNode* after, const CString& text, int image,
                             int selectedImage) {
    auto* node = new TreeNode;  // owned by parent from here on
    node->text = text;
    node->image = image;
    node->selectedImage = selectedImage;
    node->parent = parent;
    node->prev = after;
    // Both neighbours, or the parent's end pointers where there is no neighbour, are then pointed
    // at the node. Inserting X after A in A, B makes A and B link to X; into an empty parent, X
    // becomes firstChild and lastChild.
    node->next = after != nullptr ? after->next : parent->firstChild;
    (node->prev != nullptr ? node->prev->next : parent->firstChild) = node;
    (node->next != nullptr ? node->next->prev : parent->lastChild) = node;
    // A row appears only under open items; elsewhere at most a button does.
    if (IsShown(parent)) MarkRowsChanged();
    return node;
}

void TreeWindow::Unlink(TreeNode* node) {
    TreeNode* parent = node->parent;
    (node->prev != nullptr ? node->prev->next : parent->firstChild) = node->next;
    (node->next != nullptr ? node->next->prev : parent->lastChild) = node->prev;
    node->prev = node->next = nullptr;
}

void TreeWindow::Delete(TreeNode* node) {
    if (node == nullptr || node == &m_root) return;
    // Done before unlinking, because the notification reads the old item's data from its node.
    if (Contains(node, m_selected)) Select(nullptr);
    Unlink(node);
    delete node;
    MarkRowsChanged();
}

void TreeWindow::DeleteChildren(TreeNode* node) {
    if (node == nullptr) return;
    // A selection on the node itself stays, as only what lies below it is deleted.
    if (m_selected != node && Contains(node, m_selected)) Select(nullptr);
    TreeNode* child = node->firstChild;
    // The list is detached first, so the node does not point at freed children while the loop
    // runs.
    node->firstChild = node->lastChild = nullptr;
    while (child != nullptr) {
        TreeNode* next = child->next;
        delete child;
        child = next;
    }
    if (node == &m_root) m_widest = 0;
    MarkRowsChanged();
}

void TreeWindow::SetText(TreeNode* node, const CString& text) {
    node->text = text;
    // A negative width makes TextWidth measure again at the next use.
    node->textWidth = -1;
    Refresh();
}

void TreeWindow::SetHidden(TreeNode* node, bool hidden) {
    if (node == nullptr || node == &m_root || node->hidden == hidden) return;
    if (hidden && Contains(node, m_selected)) Select(nullptr);
    node->hidden = hidden;
    // Under a hidden parent no row can change, so the rows stay valid.
    if (IsShown(node->parent)) MarkRowsChanged();
}

void TreeWindow::Expand(TreeNode* node, bool expand) {
    if (node == nullptr || node == &m_root || node->expanded == expand) return;
    if (expand && FirstChild(node, false) == nullptr) return;  // nothing to open
    node->expanded = expand;
    // The selection must not be left on an item without a row, so it moves up to the collapsed
    // item, and the parent is told.
    if (!expand && m_selected != node && Contains(node, m_selected)) Select(node);
    MarkRowsChanged();
}

// Selecting the current item again sends nothing. The field is set before Notify, so a handler
// that asks for the selection gets the new one.
void TreeWindow::Select(TreeNode* node) {
    if (node == m_selected) return;
    TreeNode* old = m_selected;
    m_selected = node;
    Refresh();
    Notify(old, node);
}

void TreeWindow::EnsureVisible(TreeNode* node) {
    if (node == nullptr || !IsShown(node)) return;
    for (TreeNode* above = node->parent; above != nullptr && above != &m_root;
         above = above->parent) {
        if (!above->expanded) {
            above->expanded = true;
            MarkRowsChanged();
        }
    }
    // Rows and scroll range have to be current before scrolling, or a row that was just opened
    // could lie beyond the old range.
    UpdateRows();
    UpdateVirtualSize();
    const int row = RowOf(node);
    const int page = GetClientSize().y / RowHeight();
    if (row < 0 || page <= 0) return;
    int top = 0;
    // One vertical scroll unit is one row, so the view start compares directly with row numbers.
    // With top 5 and page 10, row 17 scrolls to 17 - 10 + 1 = 8, which makes it the last full row;
    // a row above the view becomes the first.
    GetViewStart(nullptr, &top);
    if (row < top)
        Scroll(-1, row);
    else if (row >= top + page)
        Scroll(-1, row - page + 1);
}

unsigned TreeWindow::CountShown() const {
    unsigned count = 0;
    std::vector<const TreeNode*> pending{&m_root};
    while (!pending.empty()) {
        const TreeNode* node = pending.back();
        pending.pop_back();
        for (TreeNode* child = FirstChild(node, false); child != nullptr;
             child = NextSibling(child, false)) {
            ++count;
            // Collapsed items are entered too; a hidden item is not reached, and so neither is
            // what lies under it.
            if (child->firstChild != nullptr) pending.push_back(child);
        }
    }
    return count;
}

void TreeWindow::SetImages(wxImageList* images) {
    m_images = images;
    UpdateRowHeight();
    Refresh();
}

bool TreeWindow::SetFont(const wxFont& font) {
    if (!wxScrolled<wxWindow>::SetFont(font)) return false;
    // Goes through hidden and collapsed items as well, since each cached width belongs to the old
    // font.
    std::vector<TreeNode*> pending{&m_root};
    while (!pending.empty()) {
        TreeNode* node = pending.back();
        pending.pop_back();
        node->textWidth = -1;
        for (TreeNode* child = node->firstChild; child != nullptr; child = child->next)
            pending.push_back(child);
    }
    m_widest = 0;
    UpdateRowHeight();
    MarkRowsChanged();
    return true;
}

}  // namespace kes::ui
