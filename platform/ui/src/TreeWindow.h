#pragma once
// The toolkit window behind CTreeCtrl, a tree that draws itself. Its items are plain nodes,
// and only the rows in view are measured and drawn: a tree of a hundred thousand items fills,
// opens and filters without a pass of the toolkit over every item (the toolkit's own tree
// measures the text of every item it shows, tens of microseconds each). A hidden item keeps
// its place, its data and its children, but is not shown, counted or reached by the keys.
//
// Every selection change, by the user or by code, reaches the parent as TVN_SELCHANGED, a
// right click on an item as NM_RCLICK (after the item is selected), and a double click on an
// item as NM_DBLCLK (after the item is selected; a non-zero result stops the tree from opening
// or closing the item).

#include <vector>

#include <wx/scrolwin.h>
#include <wx/treebase.h>

#include "kes/CString.h"
#include "kes/ui/WinTypes.h"
#include "kes/ui/GlobalWinTypes.h"

class wxImageList;

namespace kes::ui {

// One item of the tree. A node owns its children, linked in their order.
struct TreeNode {
    TreeNode() = default;
    TreeNode(const TreeNode&) = delete;
    TreeNode& operator=(const TreeNode&) = delete;
    ~TreeNode();

    // What a walk over many items reads comes first, within one cache line.
    TreeNode* next = nullptr;
    TreeNode* prev = nullptr;
    TreeNode* parent = nullptr;
    DWORD_PTR data = 0;
    bool hidden = false;
    bool expanded = false;
    int level = 0;  // 0 for a top-level item, set with the row
    int row = -1;   // its row while it is shown; see TreeWindow::RowOf
    TreeNode* firstChild = nullptr;
    TreeNode* lastChild = nullptr;
    int image = -1;
    int selectedImage = -1;
    int textWidth = -1;  // measured when the row is first drawn
    CString text;
};

class TreeWindow final : public wxScrolled<wxWindow> {
public:
    TreeWindow();
    ~TreeWindow() override;
    // style: the toolkit's wxTR_HAS_BUTTONS and wxTR_LINES_AT_ROOT, and a border.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                long style);

    static HTREEITEM ToHandle(TreeNode* node) { return reinterpret_cast<HTREEITEM>(node); }
    static TreeNode* FromHandle(HTREEITEM hItem) { return reinterpret_cast<TreeNode*>(hItem); }
    // The hidden root above the top-level items.
    TreeNode* Root() { return &m_root; }
    const TreeNode* Root() const { return &m_root; }

    // The children in order, the hidden ones passed over unless bAll.
    static TreeNode* FirstChild(const TreeNode* node, bool bAll);
    static TreeNode* NextSibling(const TreeNode* node, bool bAll);
    static TreeNode* PrevSibling(const TreeNode* node, bool bAll);
    // Not hidden, nor under a hidden item.
    static bool IsShown(const TreeNode* node);
    // Expanded with a child shown.
    static bool IsOpen(const TreeNode* node);

    // After `after`, one of parent's children; null puts it first.
    TreeNode* Insert(TreeNode* parent, TreeNode* after, const CString& text, int image,
                     int selectedImage);
    // With its children; a selection among them is cleared first.
    void Delete(TreeNode* node);
    void DeleteChildren(TreeNode* node);
    void SetText(TreeNode* node, const CString& text);
    // Hiding the selected item or one above it clears the selection.
    void SetHidden(TreeNode* node, bool hidden);
    // Collapsing an item above the selection selects the item.
    void Expand(TreeNode* node, bool expand);
    // Null clears the selection; the parent hears of every change.
    void Select(TreeNode* node);
    TreeNode* Selection() const { return m_selected; }
    // Opens the items above it and scrolls its row into view.
    void EnsureVisible(TreeNode* node);
    // The items shown, wherever they are.
    unsigned CountShown() const;
    void SetImages(wxImageList* images);
    // Where its row (or its text) is, in client coordinates; false when it is not shown.
    bool ItemRect(TreeNode* node, bool textOnly, wxRect& rect);

    bool SetFont(const wxFont& font) override;

protected:
    void OnInternalIdle() override;

private:
    enum class Part { None, Button, Icon, Label, Row };

    void MarkRowsChanged();
    void UpdateRows();
    void UpdateVirtualSize();
    int RowOf(const TreeNode* node) const;
    int RowHeight() const { return m_rowHeight; }
    void UpdateRowHeight();
    int ButtonLeft(int level) const;
    int IconLeft(int level) const;
    int TextLeft(int level) const;
    int TextWidth(TreeNode* node, wxDC* dc);
    TreeNode* HitTest(const wxPoint& client, Part& part);
    void Unlink(TreeNode* node);
    bool Contains(const TreeNode* ancestor, const TreeNode* node) const;

    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftDoubleClick(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnFocus(wxFocusEvent& event);
    void OnSize(wxSizeEvent& event);

    void Notify(TreeNode* oldNode, TreeNode* newNode);
    LRESULT NotifyCode(UINT code);

    TreeNode m_root;
    TreeNode* m_selected = nullptr;
    std::vector<TreeNode*> m_rows;  // the rows shown, top to bottom, while m_rowsCurrent
    bool m_rowsCurrent = true;
    bool m_sizeChanged = false;
    bool m_inPaint = false;
    int m_widest = 0;  // the widest row measured so far
    int m_rowHeight = 18;
    int m_indent = 19;
    bool m_hasButtons = true;
    bool m_linesAtRoot = false;
    wxImageList* m_images = nullptr;  // not owned
};

}  // namespace kes::ui
