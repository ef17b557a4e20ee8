#pragma once
// A two-column property grid (caption, value) with categories and text rows. The grid
// owns its rows. A value that the user changes reaches the grid's parent as
// XTPWM_PROPERTYGRID_NOTIFY with XTP_PGN_ITEMVALUE_CHANGED and the row, once the row holds
// the new text; a value set from code sends nothing.
//
//   grid.Create(rect, this, 11051);
//   CXTPPropertyGridItem* cat = grid.InsertCategory(0, u"基本信息");
//   CXTPPropertyGridItem* row = cat->InsertChildItem(0, new CXTPPropertyGridItem(u"名称", u"钢"));
//   row->SetReadOnly(FALSE);
//   row->SetItemData(reinterpret_cast<DWORD_PTR>(value));
//   cat->Expand();

#include <memory>
#include <vector>

#include "kes/CString.h"
#include "kes/ui/UiExport.h"
#include "kes/ui/Wnd.h"

class wxPGProperty;
class wxPropertyGrid;
class CXTPPropertyGrid;
class CXTPPropertyGridItem;

// Sent to the grid's parent: wParam is the notification code, lParam the row.
constexpr kes::win::UINT XTPWM_PROPERTYGRID_NOTIFY = 0x2ADF;
constexpr kes::win::WPARAM XTP_PGN_ITEMVALUE_CHANGED = 3;

// The rows under a category (or the categories of a grid), in insertion order.
class KES_UI_API CXTPPropertyGridItems {
public:
    int GetCount() const { return static_cast<int>(m_items.size()); }
    // Null for a position below 0 or past the end.
    CXTPPropertyGridItem* GetAt(int nIndex) const;

private:
    friend class CXTPPropertyGridItem;
    friend class CXTPPropertyGrid;
    std::vector<std::unique_ptr<CXTPPropertyGridItem>> m_items;
};

class KES_UI_API CXTPPropertyGridItem {
public:
    CXTPPropertyGridItem(const CString& strCaption, const CString& strValue = CString());
    virtual ~CXTPPropertyGridItem();
    CXTPPropertyGridItem(const CXTPPropertyGridItem&) = delete;
    CXTPPropertyGridItem& operator=(const CXTPPropertyGridItem&) = delete;

    CString GetCaption() const { return m_strCaption; }
    // The text the row shows now, the user's last change included.
    CString GetValue() const;
    // Shows the text; sends no notification.
    void SetValue(const CString& strValue);

    void SetReadOnly(kes::win::BOOL bReadOnly = 1);
    kes::win::BOOL GetReadOnly() const { return m_bReadOnly ? 1 : 0; }
    void SetItemData(kes::win::DWORD_PTR dwData) { m_dwData = dwData; }
    kes::win::DWORD_PTR GetItemData() const { return m_dwData; }

    virtual kes::win::BOOL IsCategory() const { return 0; }
    // Takes ownership of pItem and shows it as child number nIndex (clamped to the end);
    // returns it.
    CXTPPropertyGridItem* InsertChildItem(int nIndex, CXTPPropertyGridItem* pItem);
    CXTPPropertyGridItem* AddChildItem(CXTPPropertyGridItem* pItem);
    CXTPPropertyGridItems* GetChilds() { return &m_children; }
    kes::win::BOOL HasChilds() const { return m_children.GetCount() > 0 ? 1 : 0; }
    CXTPPropertyGridItem* GetParentItem() const { return m_pParent; }
    CXTPPropertyGrid* GetGrid() const { return m_pGrid; }

    void Expand();
    void Collapse();
    kes::win::BOOL IsExpanded() const { return m_bExpanded ? 1 : 0; }

    // The toolkit's row while the grid has a window; null otherwise.
    wxPGProperty* GetToolkitProperty() const { return m_pProperty; }
    // What the caption (column 0) or the value (column 1) showed when the row was last drawn:
    // a text wider than its column is cut with an ellipsis, and control characters show as
    // symbols. Empty before the row was drawn.
    CString GetDrawnText(int nColumn) const;

protected:
    struct CategoryTag {};
    CXTPPropertyGridItem(const CString& strCaption, CategoryTag);

private:
    friend class CXTPPropertyGrid;
    // Makes the toolkit rows of this row and its children in the grid's window.
    void Attach(CXTPPropertyGrid* pGrid, wxPGProperty* pParentProperty, int nIndex);
    void ForgetToolkitRows();

    CString m_strCaption;
    CString m_strValue;  // the value while there is no toolkit row
    bool m_bCategory;
    bool m_bReadOnly = false;
    bool m_bExpanded = false;
    kes::win::DWORD_PTR m_dwData = 0;
    CXTPPropertyGridItem* m_pParent = nullptr;
    CXTPPropertyGrid* m_pGrid = nullptr;
    wxPGProperty* m_pProperty = nullptr;
    CXTPPropertyGridItems m_children;
};

class KES_UI_API CXTPPropertyGridItemCategory : public CXTPPropertyGridItem {
public:
    explicit CXTPPropertyGridItemCategory(const CString& strCaption);
    kes::win::BOOL IsCategory() const override { return 1; }
};

class KES_UI_API CXTPPropertyGrid : public CWnd {
    DECLARE_DYNAMIC(CXTPPropertyGrid)
public:
    CXTPPropertyGrid();
    ~CXTPPropertyGrid() override;

    // A child window over the rectangle (parent's client coordinates).
    kes::win::BOOL Create(const kes::win::RECT& rect, CWnd* pParentWnd, kes::win::UINT nID);

    // Removes and deletes every category and row.
    void ResetContent();
    CXTPPropertyGridItem* InsertCategory(int nIndex, const CString& strCaption);
    CXTPPropertyGridItem* AddCategory(const CString& strCaption);
    CXTPPropertyGridItems* GetCategories() { return &m_categories; }

    // Appearance only.
    void SetTheme(int nTheme) { m_nTheme = nTheme; }
    int GetTheme() const { return m_nTheme; }
    void ShowHelp(kes::win::BOOL bShow = 1) { m_bShowHelp = bShow != 0; }
    kes::win::BOOL IsHelpVisible() const { return m_bShowHelp ? 1 : 0; }

    // Commits a value the user is still typing, as leaving the editor would. FALSE when the
    // parent refused it (answered the change notification with non-zero).
    kes::win::BOOL CommitOpenEditor();
    // While the user types in a row's editor: drops what was typed, puts the row's text back
    // in the editor and returns the focus to the grid. FALSE when no editor has the focus.
    kes::win::BOOL CancelOpenEditor();

    wxPropertyGrid* GetToolkitGrid() const;

protected:
    kes::win::HWND CreateToolkitWindow(kes::win::HWND hParent, kes::win::UINT nID,
                                       const kes::win::RECT& rect, kes::win::DWORD dwStyle,
                                       kes::win::DWORD dwExStyle) override;
    void OnWindowDetached() override;

private:
    friend class CXTPPropertyGridItem;
    void OnUserChange(CXTPPropertyGridItem* pItem);

    CXTPPropertyGridItems m_categories;
    bool m_bChangeRefused = false;  // the parent's answer to the latest change
    int m_nTheme = 0;
    bool m_bShowHelp = true;
};
