#pragma once
// The toolkit tree behind CTreeCtrl: a hidden root carries the top-level items, every
// selection change reaches the parent as TVN_SELCHANGED, a right click as NM_RCLICK, and
// a double click on an item as NM_DBLCLK (after the item is selected); a non-zero result
// stops the tree's own handling.

#include <wx/treectrl.h>

#include "kes/ui/WinTypes.h"

namespace kes::ui {

class TreeWindow : public wxTreeCtrl {
public:
    TreeWindow();
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                long style);

    static HTREEITEM ToHandle(const wxTreeItemId& id) { return static_cast<HTREEITEM>(id.GetID()); }
    static wxTreeItemId FromHandle(HTREEITEM hItem) { return wxTreeItemId(hItem); }
    wxTreeItemId HiddenRoot() const { return GetRootItem(); }

    // Clears the selection and tells the parent, when there was one.
    void ClearSelection();

protected:
    // The generic tree picks a selection of its own when it has none; a tree here may stay
    // without one.
    void OnInternalIdle() override;

private:
    void OnSelChanged(wxTreeEvent& event);
    void OnItemMenu(wxTreeEvent& event);
    void OnDoubleClick(wxMouseEvent& event);
    void Notify(const wxTreeItemId& oldItem, const wxTreeItemId& newItem);
};

// The data object of every item: a pointer-sized value.
class TreeItemValue : public wxTreeItemData {
public:
    explicit TreeItemValue(DWORD_PTR value) : m_value(value) {}
    DWORD_PTR m_value;
};

}  // namespace kes::ui
