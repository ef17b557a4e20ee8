/*
 * Turns toolkit tree events into WM_NOTIFY messages for the CWnd bound to the parent window. Each
 * message carries a structure on the stack and is sent synchronously, so a receiver must copy what
 * it wants to keep. Without a bound parent nothing is sent, though the selection still changes.
 */
#include "TreeWindow.h"

#include "kes/ui/TreeCtrl.h"
#include "WindowLink.h"

namespace kes::ui {

namespace {
// Describes an item by its handle and stored value; for an invalid id or the hidden root the
// structure is returned as constructed.
TVITEM ItemOf(const wxTreeCtrl& tree, const wxTreeItemId& item) {
    TVITEM tv;
    if (!item.IsOk() || item == tree.GetRootItem()) return tv;  // the hidden root is none
    tv.hItem = TreeWindow::ToHandle(item);
    if (const auto* value = dynamic_cast<const TreeItemValue*>(tree.GetItemData(item)))
        tv.lParam = static_cast<LPARAM>(value->m_value);
    return tv;
}
}  // namespace

TreeWindow::TreeWindow() = default;

bool TreeWindow::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                        long style) {
    if (!wxTreeCtrl::Create(parent, id, pos, size, style | wxTR_HIDE_ROOT)) return false;
    // The root must exist before any item is inserted, as top-level items are added as its
    // children.
    AddRoot(wxString());
    Bind(wxEVT_TREE_SEL_CHANGED, &TreeWindow::OnSelChanged, this);
    Bind(wxEVT_TREE_ITEM_MENU, &TreeWindow::OnItemMenu, this);
    Bind(wxEVT_LEFT_DCLICK, &TreeWindow::OnDoubleClick, this);
    return true;
}

void TreeWindow::OnDoubleClick(wxMouseEvent& event) {
    int flags = 0;
    const wxTreeItemId item = HitTest(event.GetPosition(), flags);
    CWnd* parent = BoundObject(GetParent());
    // Blank space and the expander are left to the toolkit; only the label or icon counts as a
    // double click on the item.
    if (!item.IsOk() || (flags & (wxTREE_HITTEST_ONITEMLABEL | wxTREE_HITTEST_ONITEMICON)) == 0 ||
        parent == nullptr) {
        event.Skip();
        return;
    }
    if (GetSelection() != item) SelectItem(item);
    NMHDR nm;
    nm.hwndFrom = this;
    nm.idFrom = static_cast<UINT_PTR>(GetId());
    nm.code = NM_DBLCLK;
    // A zero result means the parent did not handle it, so the tree goes on with its own
    // double-click action.
    if (parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetId()),
                            reinterpret_cast<LPARAM>(&nm)) == 0)
        event.Skip();
}

void TreeWindow::ClearSelection() {
    // Taken before Unselect, after which the old item could no longer be asked for; Unselect
    // raises no change event, so the parent is told here.
    const wxTreeItemId old = GetSelection();
    if (!old.IsOk()) return;
    Unselect();
    Notify(old, wxTreeItemId());
}

void TreeWindow::OnInternalIdle() {
    // Drops any item the generic tree has queued to select at idle time.
    m_select_me = nullptr;
    const bool single = !HasFlag(wxTR_MULTIPLE);
    // The base class picks a selection at idle only in a single-selection tree, so the tree passes
    // as a multiple one during the call while the other idle work still runs. The flag must be
    // taken off again, as selection elsewhere depends on it.
    if (single) m_windowStyle |= wxTR_MULTIPLE;
    wxTreeCtrl::OnInternalIdle();
    if (single) m_windowStyle &= ~static_cast<long>(wxTR_MULTIPLE);
}

void TreeWindow::OnSelChanged(wxTreeEvent& event) { Notify(event.GetOldItem(), event.GetItem()); }

void TreeWindow::OnItemMenu(wxTreeEvent& event) {
    // The menu is about the item under the mouse (or the selected one, from the keyboard):
    // it becomes the selection first, so that the parent asks the selection.
    const wxTreeItemId item = event.GetItem();
    // Selecting raises the change event, so the parent gets TVN_SELCHANGED before NM_RCLICK.
    if (item.IsOk() && item != GetSelection()) SelectItem(item);
    CWnd* parent = BoundObject(GetParent());
    if (parent == nullptr) return;
    NMHDR nm;
    nm.hwndFrom = this;
    nm.idFrom = static_cast<UINT_PTR>(GetId());
    nm.code = NM_RCLICK;
    parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetId()), reinterpret_cast<LPARAM>(&nm));
}

void TreeWindow::Notify(const wxTreeItemId& oldItem, const wxTreeItemId& newItem) {
    CWnd* parent = BoundObject(GetParent());
    if (parent == nullptr) return;
    NMTREEVIEW nm;
    nm.hdr.hwndFrom = this;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetId());
    nm.hdr.code = TVN_SELCHANGED;
    nm.itemOld = ItemOf(*this, oldItem);
    nm.itemNew = ItemOf(*this, newItem);
    parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetId()), reinterpret_cast<LPARAM>(&nm));
}

}  // namespace kes::ui
