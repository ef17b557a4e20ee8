#include "kes/ui/PropertyGrid.h"

#include <algorithm>
#include <array>

#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/editors.h>
#include <wx/propgrid/props.h>
#include <wx/dc.h>

#include "Toolkit.h"
#include "VisibleText.h"
#include "WindowLink.h"
#include "kes/ui/GlobalWinTypes.h"

IMPLEMENT_DYNAMIC(CXTPPropertyGrid, CWnd)

namespace {

// Toolkit rows need unique names; the captions need not be.
wxString NextRowName() {
    static unsigned long counter = 0;
    return wxString::Format("row%lu", ++counter);
}

wxPropertyGrid* GridOf(HWND hWnd) { return dynamic_cast<wxPropertyGrid*>(hWnd); }

// What a caption or value cell shows, as the renderer last drew it.
struct DrawnCell {
    wxString text;  // as drawn
    wxString full;  // the whole text, control characters as symbols
    bool cut = false;
};

// A text row. Its cells show control characters as symbols (one line, whatever the text
// holds) and a text wider than its column cut with an ellipsis; the grid then gives the whole
// text as the cell's tooltip.
class TextRow : public wxStringProperty {
public:
    TextRow(const wxString& caption, const wxString& name, const wxString& value)
        : wxStringProperty(caption, name, value) {}
    wxPGCellRenderer* GetCellRenderer(int column) const override;
    const DrawnCell* Drawn(int column) const {
        return column == 0 || column == 1 ? &m_drawn[static_cast<std::size_t>(column)] : nullptr;
    }
    DrawnCell* Drawn(int column) {
        return column == 0 || column == 1 ? &m_drawn[static_cast<std::size_t>(column)] : nullptr;
    }

private:
    std::array<DrawnCell, 2> m_drawn;
};

// The text as it is when it fits the width; else as much of its start as fits with an
// ellipsis after it.
wxString FitWithEllipsis(const wxString& text, const wxDC& dc, int width) {
    if (dc.GetTextExtent(text).x <= width) return text;
    const wxString ellipsis(L"\u2026");
    std::size_t fits = 0;  // the longest start known to fit with the ellipsis
    std::size_t tooLong = text.length();
    while (tooLong - fits > 1) {
        const std::size_t middle = fits + (tooLong - fits) / 2;
        if (dc.GetTextExtent(text.Left(middle) + ellipsis).x <= width)
            fits = middle;
        else
            tooLong = middle;
    }
    return text.Left(fits) + ellipsis;
}

class FittedTextRenderer : public wxPGDefaultRenderer {
public:
    bool Render(wxDC& dc, const wxRect& rect, const wxPropertyGrid* grid, wxPGProperty* property,
                int column, int item, int flags) const override {
        auto* row = dynamic_cast<TextRow*>(property);
        DrawnCell* drawn = row != nullptr ? row->Drawn(column) : nullptr;
        if (drawn == nullptr)
            return wxPGDefaultRenderer::Render(dc, rect, grid, property, column, item, flags);
        wxString text;
        wxPGCell cell;
        property->GetDisplayInfo(static_cast<unsigned>(column), item, flags, &text, &cell);
        const int imageWidth = PreDrawCell(dc, rect, grid, cell, flags);
        drawn->full = kes::ui::ToWx(kes::ui::VisibleText(kes::ui::FromWx(text)));
        // DrawText starts the text this far into the cell; the same again stays free at
        // its end.
        const int room = rect.width - imageWidth - 2 * wxPG_XBEFORETEXT;
        drawn->text = FitWithEllipsis(drawn->full, dc, room);
        drawn->cut = drawn->text != drawn->full;
        DrawText(dc, rect, imageWidth, drawn->text);
        PostDrawCell(dc, grid, cell, flags);
        return false;
    }
};

wxPGCellRenderer* TextRow::GetCellRenderer(int column) const {
    // The grid only borrows the renderer for the drawing; one serves every row.
    static FittedTextRenderer* const renderer = new FittedTextRenderer;
    return column == 0 || column == 1 ? renderer : wxStringProperty::GetCellRenderer(column);
}

// The whole text of the cell under the mouse as the grid's tooltip, when the cell shows it
// cut; no tooltip otherwise.
void ShowCutTextAsToolTip(wxPropertyGrid* grid, const wxPoint& at) {
    const wxPropertyGridHitTestResult hit = grid->HitTest(at);
    const auto* row = dynamic_cast<const TextRow*>(hit.GetProperty());
    const DrawnCell* drawn = row != nullptr ? row->Drawn(hit.GetColumn()) : nullptr;
    const wxString tip = drawn != nullptr && drawn->cut ? drawn->full : wxString();
    if (tip == grid->GetToolTipText()) return;
    if (tip.empty())
        grid->UnsetToolTip();
    else
        grid->SetToolTip(tip);
}

// A negative index means the end and one too large is cut back to it: with 3 entries, -1 and 7
// both give 3, while 1 stays 1.
std::size_t ClampIndex(int nIndex, std::size_t size) {
    return nIndex < 0 ? size : std::min(static_cast<std::size_t>(nIndex), size);
}

}  // namespace

// Returns null outside the range; the collection goes on owning the item it returns.
CXTPPropertyGridItem* CXTPPropertyGridItems::GetAt(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetCount()) return nullptr;
    return m_items[static_cast<std::size_t>(nIndex)].get();
}

CXTPPropertyGridItem::CXTPPropertyGridItem(const CString& strCaption, const CString& strValue)
    : m_strCaption(strCaption), m_strValue(strValue), m_bCategory(false) {}

CXTPPropertyGridItem::CXTPPropertyGridItem(const CString& strCaption, CategoryTag)
    : m_strCaption(strCaption), m_bCategory(true) {}

CXTPPropertyGridItem::~CXTPPropertyGridItem() = default;

CXTPPropertyGridItemCategory::CXTPPropertyGridItemCategory(const CString& strCaption)
    : CXTPPropertyGridItem(strCaption, CategoryTag{}) {}

CString CXTPPropertyGridItem::GetValue() const {
    if (m_pProperty == nullptr) return m_strValue;
    return kes::ui::FromWx(m_pProperty->GetValueAsString());
}

void CXTPPropertyGridItem::SetValue(const CString& strValue) {
    // Stored even when a toolkit row exists, so the value survives the loss of the window. Setting
    // it from code raises no wxEVT_PG_CHANGED, so the parent is not notified.
    m_strValue = strValue;
    if (m_pProperty == nullptr) return;
    if (wxPropertyGrid* grid = m_pGrid != nullptr ? m_pGrid->GetToolkitGrid() : nullptr)
        grid->SetPropertyValue(m_pProperty, kes::ui::ToWx(strValue));
    else
        m_pProperty->SetValue(wxVariant(kes::ui::ToWx(strValue)));
}

void CXTPPropertyGridItem::SetReadOnly(BOOL bReadOnly) {
    // Remembered for Attach, which applies it when the row is made later. wxPG_DONT_RECURSE leaves
    // the children to their own flags.
    m_bReadOnly = bReadOnly != FALSE;
    wxPropertyGrid* grid = m_pGrid != nullptr ? m_pGrid->GetToolkitGrid() : nullptr;
    if (m_pProperty != nullptr && grid != nullptr)
        grid->SetPropertyReadOnly(m_pProperty, m_bReadOnly, wxPG_DONT_RECURSE);
}

CXTPPropertyGridItem* CXTPPropertyGridItem::InsertChildItem(int nIndex,
                                                            CXTPPropertyGridItem* pItem) {
    // A refused item still belongs to the caller; an accepted one belongs to this item from the
    // insertion on.
    if (pItem == nullptr || pItem->m_pParent != nullptr || pItem == this) return nullptr;
    const std::size_t at = ClampIndex(nIndex, m_children.m_items.size());
    m_children.m_items.insert(m_children.m_items.begin() + static_cast<std::ptrdiff_t>(at),
                              std::unique_ptr<CXTPPropertyGridItem>(pItem));
    pItem->m_pParent = this;
    pItem->m_pGrid = m_pGrid;
    // The toolkit rows stand in the same order as m_children, so `at` is the right index in both.
    if (m_pProperty != nullptr) pItem->Attach(m_pGrid, m_pProperty, static_cast<int>(at));
    return pItem;
}

CXTPPropertyGridItem* CXTPPropertyGridItem::AddChildItem(CXTPPropertyGridItem* pItem) {
    return InsertChildItem(m_children.GetCount(), pItem);
}

void CXTPPropertyGridItem::Expand() {
    m_bExpanded = true;
    wxPropertyGrid* grid = m_pGrid != nullptr ? m_pGrid->GetToolkitGrid() : nullptr;
    if (m_pProperty != nullptr && grid != nullptr) grid->Expand(m_pProperty);
}

void CXTPPropertyGridItem::Collapse() {
    m_bExpanded = false;
    wxPropertyGrid* grid = m_pGrid != nullptr ? m_pGrid->GetToolkitGrid() : nullptr;
    if (m_pProperty != nullptr && grid != nullptr) grid->Collapse(m_pProperty);
}

void CXTPPropertyGridItem::Attach(CXTPPropertyGrid* pGrid, wxPGProperty* pParentProperty,
                                  int nIndex) {
    m_pGrid = pGrid;
    wxPropertyGrid* grid = pGrid != nullptr ? pGrid->GetToolkitGrid() : nullptr;
    if (grid == nullptr) return;
    const wxString caption = kes::ui::ToWx(m_strCaption);
    wxPGProperty* property = nullptr;
    if (m_bCategory)
        property = new wxPropertyCategory(caption, NextRowName());
    else
        property = new TextRow(caption, NextRowName(), kes::ui::ToWx(m_strValue));
    property->SetClientData(this);
    m_pProperty = grid->Insert(pParentProperty, nIndex, property);
    if (m_pProperty == nullptr) return;
    if (m_bReadOnly) grid->SetPropertyReadOnly(m_pProperty, true, wxPG_DONT_RECURSE);
    for (int i = 0; i < m_children.GetCount(); ++i)
        m_children.GetAt(i)->Attach(pGrid, m_pProperty, i);
    if (m_bCategory) {
        if (m_bExpanded)
            grid->Expand(m_pProperty);
        else
            grid->Collapse(m_pProperty);
    }
}

CString CXTPPropertyGridItem::GetDrawnText(int nColumn) const {
    const auto* row = dynamic_cast<const TextRow*>(m_pProperty);
    const DrawnCell* drawn = row != nullptr ? row->Drawn(nColumn) : nullptr;
    return drawn != nullptr ? kes::ui::FromWx(drawn->text) : CString();
}

// The toolkit rows may be gone already; m_strValue follows every change, so nothing needs
// to be read from them.
void CXTPPropertyGridItem::ForgetToolkitRows() {
    // Only the pointers are cleared and the toolkit is not touched. With m_pProperty null,
    // GetValue and SetValue work on m_strValue alone.
    m_pProperty = nullptr;
    for (auto& child : m_children.m_items) child->ForgetToolkitRows();
}

CXTPPropertyGrid::CXTPPropertyGrid() = default;

CXTPPropertyGrid::~CXTPPropertyGrid() {
    // The toolkit rows go with the window, then the rows.
    DestroyWindow();
    // Frees the whole tree, since each item owns its children.
    m_categories.m_items.clear();
}

BOOL CXTPPropertyGrid::Create(const RECT& rect, CWnd* pParentWnd, UINT nID) {
    if (!CreateEx(0, u"", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, pParentWnd, nID))
        return FALSE;
    // Rows made before the window existed appear now.
    wxPropertyGrid* grid = GetToolkitGrid();
    // The new grid is empty and the categories are added in order, so the index of each is also
    // its place under the root.
    for (int i = 0; i < m_categories.GetCount(); ++i)
        m_categories.GetAt(i)->Attach(this, grid->GetRoot(), i);
    return TRUE;
}

HWND CXTPPropertyGrid::CreateToolkitWindow(HWND hParent, UINT nID, const RECT& rect, DWORD, DWORD) {
    auto* grid = new wxPropertyGrid(
        hParent, static_cast<wxWindowID>(nID), wxPoint(rect.left, rect.top),
        wxSize(std::max(0, rect.right - rect.left), std::max(0, rect.bottom - rect.top)),
        wxPG_DEFAULT_STYLE | wxPG_SPLITTER_AUTO_CENTER | wxBORDER_THEME);
    // Return or F2 opens the selected row's editor; in the editor Return commits and Escape
    // cancels the edit.
    grid->AddActionTrigger(wxPG_ACTION_EDIT, WXK_RETURN);
    grid->AddActionTrigger(wxPG_ACTION_EDIT, WXK_NUMPAD_ENTER);
    grid->AddActionTrigger(wxPG_ACTION_EDIT, WXK_F2);
    // A grid that gets the focus with nothing selected selects its first row, so that the
    // keys have a row to work on.
    grid->Bind(wxEVT_SET_FOCUS, [grid](wxFocusEvent& event) {
        event.Skip();
        if (grid->GetSelection() != nullptr) return;
        for (wxPropertyGridIterator it = grid->GetIterator(wxPG_ITERATE_VISIBLE); !it.AtEnd();
             ++it) {
            if (!(*it)->IsCategory()) {
                grid->SelectProperty(*it, false);
                break;
            }
        }
    });
    grid->Bind(wxEVT_MOTION, [grid](wxMouseEvent& event) {
        event.Skip();
        ShowCutTextAsToolTip(grid, event.GetPosition());
    });
    grid->Bind(wxEVT_PG_CHANGED, [this](wxPropertyGridEvent& event) {
        wxPGProperty* property = event.GetProperty();
        auto* item = property != nullptr
                         ? static_cast<CXTPPropertyGridItem*>(property->GetClientData())
                         : nullptr;
        if (item == nullptr || item->m_pProperty != property) return;
        item->m_strValue = kes::ui::FromWx(property->GetValueAsString());
        OnUserChange(item);
    });
    return grid;
}

void CXTPPropertyGrid::OnWindowDetached() {
    for (auto& category : m_categories.m_items) category->ForgetToolkitRows();
}

wxPropertyGrid* CXTPPropertyGrid::GetToolkitGrid() const { return GridOf(m_hWnd); }

// The order matters. The items first let go of their rows, then the toolkit deletes those rows
// while the items their client data points to still exist, and the items are freed last. Item
// pointers handed out earlier are invalid afterwards.
void CXTPPropertyGrid::ResetContent() {
    for (auto& category : m_categories.m_items) category->ForgetToolkitRows();
    if (wxPropertyGrid* grid = GetToolkitGrid()) grid->Clear();
    m_categories.m_items.clear();
}

// Works with or without a window: without one the category is only stored, and Create attaches it
// later. The grid keeps ownership of the returned item.
CXTPPropertyGridItem* CXTPPropertyGrid::InsertCategory(int nIndex, const CString& strCaption) {
    const std::size_t at = ClampIndex(nIndex, m_categories.m_items.size());
    auto* category = new CXTPPropertyGridItemCategory(strCaption);
    m_categories.m_items.insert(m_categories.m_items.begin() + static_cast<std::ptrdiff_t>(at),
                                std::unique_ptr<CXTPPropertyGridItem>(category));
    category->m_pGrid = this;
    if (wxPropertyGrid* grid = GetToolkitGrid())
        category->Attach(this, grid->GetRoot(), static_cast<int>(at));
    return category;
}

CXTPPropertyGridItem* CXTPPropertyGrid::AddCategory(const CString& strCaption) {
    return InsertCategory(m_categories.GetCount(), strCaption);
}

BOOL CXTPPropertyGrid::CommitOpenEditor() {
    wxPropertyGrid* grid = GetToolkitGrid();
    if (grid == nullptr) return TRUE;
    // Cleared first because the commit raises the change event before it returns, and OnUserChange
    // then sets the flag from the parent's answer. If nothing was edited, no event comes and the
    // result is TRUE.
    m_bChangeRefused = false;
    grid->CommitChangesFromEditor();
    return m_bChangeRefused ? FALSE : TRUE;
}

// Throws away what was typed in the focused editor. Returns FALSE when no row is selected or its
// editor does not have the focus.
BOOL CXTPPropertyGrid::CancelOpenEditor() {
    wxPropertyGrid* grid = GetToolkitGrid();
    wxPGProperty* property = grid != nullptr ? grid->GetSelection() : nullptr;
    if (property == nullptr || !grid->IsEditorFocused()) return FALSE;
    // Puts the property's stored value back into the editor control.
    if (wxWindow* editor = grid->GetEditorControl())
        property->GetEditorClass()->UpdateControl(property, editor);
    // Must come before UnfocusEditor, which commits an editor still marked as modified.
    grid->EditorsValueWasNotModified();
    grid->UnfocusEditor();
    return TRUE;
}

void CXTPPropertyGrid::OnUserChange(CXTPPropertyGridItem* pItem) {
    // With no window or no bound parent the flag stays as it is, so a commit that has just cleared
    // it counts as accepted.
    if (m_hWnd == nullptr) return;
    CWnd* parent = kes::ui::BoundObject(m_hWnd->GetParent());
    if (parent == nullptr) return;
    // The parent receives the item in lParam, and a nonzero answer means that it refuses the new
    // value.
    m_bChangeRefused = parent->SendMessage(XTPWM_PROPERTYGRID_NOTIFY, XTP_PGN_ITEMVALUE_CHANGED,
                                           reinterpret_cast<LPARAM>(pItem)) != 0;
}
