/*
 * Turns mouse and key events into selection, opening and closing, and reports to the parent window
 * through WM_NOTIFY. Mouse handlers ask HitTest for the node and the part that was hit; the key
 * handler works on row numbers and settles on a target node. Both then go through Select and
 * Expand, so that selection changes reach the parent by the same path. Notifications are sent
 * while the handler is still running, and the parent's answer matters for the double click alone.
 */
#include "TreeWindow.h"

#include <algorithm>

#include <wx/treebase.h>

#include "WindowLink.h"
#include "kes/ui/TreeCtrl.h"
#include "kes/ui/GlobalWinTypes.h"

namespace kes::ui {

// The mouse and the keys, and what the parent hears of them.

namespace {

// The node is null when the selection goes from or to nothing, and the item is then left as
// constructed. The data travels in lParam, so the parent need not ask the tree for it.
TVITEM ItemOf(const TreeNode* node) {
    TVITEM tv;
    if (node == nullptr) return tv;
    tv.hItem = TreeWindow::ToHandle(const_cast<TreeNode*>(node));
    tv.lParam = static_cast<LPARAM>(node->data);
    return tv;
}

}  // namespace

void TreeWindow::OnLeftDown(wxMouseEvent& event) {
    SetFocus();
    Part part = Part::None;
    TreeNode* node = HitTest(event.GetPosition(), part);
    if (node == nullptr) return;
    // A click on the button does not select the item, though closing it can pull a selection from
    // below up to it. Elsewhere in the row the click selects, even to the right of the text; below
    // the last row it changes nothing.
    if (part == Part::Button)
        Expand(node, !node->expanded);
    else
        Select(node);
}

void TreeWindow::OnLeftDoubleClick(wxMouseEvent& event) {
    Part part = Part::None;
    TreeNode* node = HitTest(event.GetPosition(), part);
    if (node == nullptr || (part != Part::Icon && part != Part::Label)) return;
    Select(node);
    // With no bound parent the result is 0, so the tree opens or closes the item by itself. The
    // node is read again after a zero result, so a handler that deletes the item has to return
    // non-zero.
    if (NotifyCode(NM_DBLCLK) == 0 && FirstChild(node, false) != nullptr)
        Expand(node, !node->expanded);
}

void TreeWindow::OnRightDown(wxMouseEvent& event) {
    SetFocus();
    Part part = Part::None;
    if (TreeNode* node = HitTest(event.GetPosition(), part)) Select(node);
}

void TreeWindow::OnRightUp(wxMouseEvent& event) {
    // The menu is about the item under the mouse: it becomes the selection first, so that
    // the parent asks the selection.
    Part part = Part::None;
    TreeNode* node = HitTest(event.GetPosition(), part);
    if (node == nullptr) return;
    Select(node);
    NotifyCode(NM_RCLICK);
}

void TreeWindow::OnKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    // Shift+F10 acts as the menu key, so it has to be recognised before keys with modifiers are
    // passed on.
    const bool menuKey = key == WXK_MENU || (key == WXK_F10 && event.GetModifiers() == wxMOD_SHIFT);
    if (event.HasAnyModifiers() && !menuKey) {
        event.Skip();
        return;
    }
    // The row numbers and m_rows used below are valid only after this.
    UpdateRows();
    TreeNode* current = m_selected;
    const int row = RowOf(current);
    const int count = static_cast<int>(m_rows.size());
    // A page is one row less than fits, so one row stays in sight as a landmark: a height of 180
    // with rows of 18 gives 10 - 1 = 9. In a very low window it is still 1, so the key keeps
    // working.
    const int page = std::max(1, GetClientSize().y / RowHeight() - 1);
    // Clamps to the first and last row, and gives null for a tree without rows. Callers can
    // therefore pass row - page or row + 1 unchecked.
    const auto rowAt = [&](int r) -> TreeNode* {
        return count > 0 ? m_rows[static_cast<std::size_t>(std::clamp(r, 0, count - 1))] : nullptr;
    };
    TreeNode* target = nullptr;
    switch (key) {
        case WXK_UP:
        case WXK_NUMPAD_UP:
            // Without a selection row is -1. Up and Down then both go to row 0, and Page Down goes
            // to the row numbered page, counting as if from the top.
            target = rowAt(row < 0 ? 0 : row - 1);
            break;
        case WXK_DOWN:
        case WXK_NUMPAD_DOWN:
            target = rowAt(row + 1);
            break;
        case WXK_HOME:
        case WXK_NUMPAD_HOME:
            target = rowAt(0);
            break;
        case WXK_END:
        case WXK_NUMPAD_END:
            target = rowAt(count - 1);
            break;
        case WXK_PAGEUP:
        case WXK_NUMPAD_PAGEUP:
            target = rowAt(row - page);
            break;
        case WXK_PAGEDOWN:
        case WXK_NUMPAD_PAGEDOWN:
            target = rowAt(row < 0 ? page : row + page);
            break;
        case WXK_LEFT:
        case WXK_NUMPAD_LEFT:
            if (current == nullptr) break;
            // First press closes an open item, the next goes to its parent. An item whose children
            // are all hidden is not open and goes up at once; a top-level item stays where it is.
            if (IsOpen(current))
                Expand(current, false);
            else if (current->parent != &m_root)
                target = current->parent;
            break;
        case WXK_RIGHT:
        case WXK_NUMPAD_RIGHT:
            if (current == nullptr || FirstChild(current, false) == nullptr) break;
            // The mirror of the left key: first press opens, the next goes to the first child that
            // is not hidden.
            if (!current->expanded)
                Expand(current, true);
            else
                target = FirstChild(current, false);
            break;
        case WXK_ADD:
        case WXK_NUMPAD_ADD:
        case '+':
            if (current != nullptr) Expand(current, true);
            break;
        case WXK_SUBTRACT:
        case WXK_NUMPAD_SUBTRACT:
        case '-':
            if (current != nullptr) Expand(current, false);
            break;
        default:
            // The menu key reports a right click on the selected item. Without a selection it is
            // passed on like an unknown key.
            if (menuKey && current != nullptr) {
                NotifyCode(NM_RCLICK);
                break;
            }
            event.Skip();
            return;
    }
    // Target stays null when a key merely opened or closed an item, and the view is then not
    // scrolled. At the end of the tree the target is the current item: Select does nothing, but
    // the item is still scrolled into view.
    if (target != nullptr) {
        Select(target);
        EnsureVisible(target);
    }
}

void TreeWindow::OnFocus(wxFocusEvent& event) {
    if (m_selected != nullptr) Refresh();  // the selection's colour follows the focus
    event.Skip();
}

// ---- the parent

LRESULT TreeWindow::NotifyCode(UINT code) {
    CWnd* parent = BoundObject(GetParent());
    if (parent == nullptr) return 0;
    NMHDR nm;
    nm.hwndFrom = this;
    nm.idFrom = static_cast<UINT_PTR>(GetId());
    nm.code = code;
    return parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetId()),
                               reinterpret_cast<LPARAM>(&nm));
}

// Reports the selection change with both items after it has taken place; the result is dropped, so
// a handler cannot refuse it. Callers that delete nodes rely on the old node still existing here.
void TreeWindow::Notify(TreeNode* oldNode, TreeNode* newNode) {
    CWnd* parent = BoundObject(GetParent());
    if (parent == nullptr) return;
    NMTREEVIEW nm;
    nm.hdr.hwndFrom = this;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetId());
    nm.hdr.code = TVN_SELCHANGED;
    nm.itemOld = ItemOf(oldNode);
    nm.itemNew = ItemOf(newNode);
    parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetId()), reinterpret_cast<LPARAM>(&nm));
}

}  // namespace kes::ui
