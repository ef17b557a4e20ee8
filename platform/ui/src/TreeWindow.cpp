#include "TreeWindow.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/imaglist.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/treebase.h>

#include "Toolkit.h"
#include "VisibleText.h"
#include "WindowLink.h"
#include "kes/ui/TreeCtrl.h"

namespace kes::ui {

namespace {

constexpr int kMargin = 3;   // left of the first column and right of the widest text
constexpr int kIconGap = 3;  // between the icon and the text
constexpr int kTextPad = 2;  // around the text, inside the selection
constexpr int kButtonSize = 12;

TVITEM ItemOf(const TreeNode* node) {
    TVITEM tv;
    if (node == nullptr) return tv;
    tv.hItem = TreeWindow::ToHandle(const_cast<TreeNode*>(node));
    tv.lParam = static_cast<LPARAM>(node->data);
    return tv;
}

}  // namespace

TreeNode::~TreeNode() {
    // The depth of a tree is small; its length may not be: the children go in a loop.
    for (TreeNode* child = firstChild; child != nullptr;) {
        TreeNode* following = child->next;
        delete child;
        child = following;
    }
}

TreeWindow::TreeWindow() { m_root.expanded = true; }

TreeWindow::~TreeWindow() = default;

bool TreeWindow::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                        long style) {
    m_hasButtons = (style & wxTR_HAS_BUTTONS) != 0;
    m_linesAtRoot = (style & wxTR_LINES_AT_ROOT) != 0;
    const long windowStyle = (style & ~0xFFFFL) | wxHSCROLL | wxVSCROLL;
    if (!wxScrolled<wxWindow>::Create(parent, id, pos, size, windowStyle)) return false;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX));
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

bool TreeWindow::IsShown(const TreeNode* node) {
    for (; node != nullptr; node = node->parent)
        if (node->hidden) return false;
    return true;
}

bool TreeWindow::IsOpen(const TreeNode* node) {
    return node->expanded && FirstChild(node, false) != nullptr;
}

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
    if (Contains(node, m_selected)) Select(nullptr);
    Unlink(node);
    delete node;
    MarkRowsChanged();
}

void TreeWindow::DeleteChildren(TreeNode* node) {
    if (node == nullptr) return;
    if (m_selected != node && Contains(node, m_selected)) Select(nullptr);
    TreeNode* child = node->firstChild;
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
    node->textWidth = -1;
    Refresh();
}

void TreeWindow::SetHidden(TreeNode* node, bool hidden) {
    if (node == nullptr || node == &m_root || node->hidden == hidden) return;
    if (hidden && Contains(node, m_selected)) Select(nullptr);
    node->hidden = hidden;
    if (IsShown(node->parent)) MarkRowsChanged();
}

void TreeWindow::Expand(TreeNode* node, bool expand) {
    if (node == nullptr || node == &m_root || node->expanded == expand) return;
    if (expand && FirstChild(node, false) == nullptr) return;  // nothing to open
    node->expanded = expand;
    if (!expand && m_selected != node && Contains(node, m_selected)) Select(node);
    MarkRowsChanged();
}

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
    UpdateRows();
    UpdateVirtualSize();
    const int row = RowOf(node);
    const int page = GetClientSize().y / RowHeight();
    if (row < 0 || page <= 0) return;
    int top = 0;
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

// ---- rows and geometry

void TreeWindow::MarkRowsChanged() {
    // A filter changes thousands of items in a row: one repaint for them all.
    if (m_rowsCurrent) Refresh();
    m_rowsCurrent = false;
    m_sizeChanged = true;
}

void TreeWindow::UpdateRows() {
    if (m_rowsCurrent) return;
    m_rowsCurrent = true;
    m_rows.clear();
    int level = 0;
    TreeNode* node = FirstChild(&m_root, false);
    while (node != nullptr) {
        node->row = static_cast<int>(m_rows.size());
        node->level = level;
        m_rows.push_back(node);
        if (node->expanded) {
            if (TreeNode* child = FirstChild(node, false)) {
                node = child;
                ++level;
                continue;
            }
        }
        // The next row: a later sibling here or of an item above.
        for (;;) {
            if (TreeNode* sibling = NextSibling(node, false)) {
                node = sibling;
                break;
            }
            node = node->parent;
            --level;
            if (node == &m_root) {
                node = nullptr;
                break;
            }
        }
    }
}

void TreeWindow::UpdateVirtualSize() {
    if (!m_sizeChanged || m_inPaint) return;
    m_sizeChanged = false;
    UpdateRows();
    SetScrollRate(8, RowHeight());
    SetVirtualSize(std::max(m_widest, 1), static_cast<int>(m_rows.size()) * RowHeight());
}

int TreeWindow::RowOf(const TreeNode* node) const {
    if (node == nullptr || node->row < 0 || static_cast<std::size_t>(node->row) >= m_rows.size())
        return -1;
    return m_rows[static_cast<std::size_t>(node->row)] == node ? node->row : -1;
}

void TreeWindow::UpdateRowHeight() {
    int imageHeight = 0;
    int imageWidth = 0;
    if (m_images != nullptr && m_images->GetImageCount() > 0)
        m_images->GetSize(0, imageWidth, imageHeight);
    m_rowHeight = std::max(GetCharHeight() + 2 * kTextPad, imageHeight + 2);
    m_indent = std::max(m_rowHeight, kButtonSize + 4);
    m_sizeChanged = true;
}

int TreeWindow::ButtonLeft(int level) const { return IconLeft(level) - m_indent; }

int TreeWindow::IconLeft(int level) const {
    return kMargin + (level + (m_linesAtRoot ? 1 : 0)) * m_indent;
}

int TreeWindow::TextLeft(int level) const {
    int imageWidth = 0;
    int imageHeight = 0;
    if (m_images != nullptr && m_images->GetImageCount() > 0)
        m_images->GetSize(0, imageWidth, imageHeight);
    return IconLeft(level) + (imageWidth > 0 ? imageWidth + kIconGap : 0);
}

int TreeWindow::TextWidth(TreeNode* node, wxDC* dc) {
    if (node->textWidth < 0) {
        wxCoord width = 0;
        wxCoord height = 0;
        if (dc != nullptr)
            dc->GetTextExtent(ToWx(VisibleText(node->text)), &width, &height);
        else
            GetTextExtent(ToWx(VisibleText(node->text)), &width, &height);
        node->textWidth = width;
    }
    const int right = TextLeft(node->level) + node->textWidth + 2 * kTextPad + kMargin;
    if (right > m_widest) {
        m_widest = right;
        m_sizeChanged = true;
    }
    return node->textWidth;
}

bool TreeWindow::ItemRect(TreeNode* node, bool textOnly, wxRect& rect) {
    UpdateRows();
    const int row = RowOf(node);
    if (row < 0) return false;
    const int y = row * RowHeight();
    if (textOnly) {
        rect = wxRect(TextLeft(node->level) - kTextPad, y, TextWidth(node, nullptr) + 2 * kTextPad,
                      RowHeight());
    } else {
        rect = wxRect(0, y, std::max(GetVirtualSize().x, GetClientSize().x), RowHeight());
    }
    rect.SetPosition(CalcScrolledPosition(rect.GetPosition()));
    return true;
}

TreeNode* TreeWindow::HitTest(const wxPoint& client, Part& part) {
    part = Part::None;
    UpdateRows();
    const wxPoint at = CalcUnscrolledPosition(client);
    if (at.y < 0) return nullptr;
    const std::size_t row = static_cast<std::size_t>(at.y / RowHeight());
    if (row >= m_rows.size()) return nullptr;
    TreeNode* node = m_rows[row];
    const bool hasButton =
        m_hasButtons && (node->level > 0 || m_linesAtRoot) && FirstChild(node, false) != nullptr;
    const int textLeft = TextLeft(node->level);
    if (hasButton && at.x >= ButtonLeft(node->level) && at.x < IconLeft(node->level))
        part = Part::Button;
    else if (at.x >= IconLeft(node->level) && at.x < textLeft)
        part = Part::Icon;
    else if (at.x >= textLeft - kTextPad && at.x < textLeft + TextWidth(node, nullptr) + kTextPad)
        part = Part::Label;
    else
        part = Part::Row;
    return node;
}

void TreeWindow::OnInternalIdle() {
    wxScrolled<wxWindow>::OnInternalIdle();
    UpdateVirtualSize();
}

void TreeWindow::OnSize(wxSizeEvent& event) {
    Refresh();
    event.Skip();
}

// ---- drawing

namespace {
// The selection of a tree without the focus: the highlight's hue, a third as strong over the
// background, so that it stays plain to see (the button face the tree used before is nearly
// the background's white) and still tells a tree without the focus from one with it; the
// text keeps its own colour on it.
wxColour MutedHighlight(const wxColour& highlight, const wxColour& background) {
    const auto mix = [](unsigned char h, unsigned char b) {
        return static_cast<unsigned char>((h * 35 + b * 65 + 50) / 100);
    };
    return wxColour(mix(highlight.Red(), background.Red()),
                    mix(highlight.Green(), background.Green()),
                    mix(highlight.Blue(), background.Blue()));
}
}  // namespace

void TreeWindow::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    DoPrepareDC(dc);
    m_inPaint = true;
    UpdateRows();
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.SetFont(GetFont());

    const wxRect update = GetUpdateRegion().GetBox();
    const wxPoint top = CalcUnscrolledPosition(update.GetTopLeft());
    const wxPoint bottom = CalcUnscrolledPosition(update.GetBottomRight());
    const std::size_t first = static_cast<std::size_t>(std::max(0, top.y / RowHeight()));
    const std::size_t last =
        std::min(m_rows.size(), static_cast<std::size_t>(std::max(0, bottom.y / RowHeight())) + 1);

    const bool focused = HasFocus();
    const bool enabled = IsThisEnabled();
    const wxColour text = enabled ? wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOXTEXT)
                                  : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    const wxColour highlightText = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    const wxColour inactive = MutedHighlight(highlight, GetBackgroundColour());
    int imageWidth = 0;
    int imageHeight = 0;
    if (m_images != nullptr && m_images->GetImageCount() > 0)
        m_images->GetSize(0, imageWidth, imageHeight);

    for (std::size_t row = first; row < last; ++row) {
        TreeNode* node = m_rows[row];
        const int y = static_cast<int>(row) * RowHeight();
        const bool hasChildren = FirstChild(node, false) != nullptr;
        if (m_hasButtons && hasChildren && (node->level > 0 || m_linesAtRoot)) {
            const wxRect button(ButtonLeft(node->level) + (m_indent - kButtonSize) / 2,
                                y + (RowHeight() - kButtonSize) / 2, kButtonSize, kButtonSize);
            const int flags = node->expanded ? static_cast<int>(wxCONTROL_EXPANDED) : 0;
            wxRendererNative::Get().DrawTreeItemButton(this, dc, button, flags);
        }
        const bool selected = node == m_selected;
        int image = selected && node->selectedImage >= 0 ? node->selectedImage : node->image;
        if (m_images != nullptr && image >= 0 && image < m_images->GetImageCount()) {
            m_images->Draw(image, dc, IconLeft(node->level), y + (RowHeight() - imageHeight) / 2,
                           wxIMAGELIST_DRAW_TRANSPARENT);
        }
        const int textLeft = TextLeft(node->level);
        const int width = TextWidth(node, &dc);
        if (selected) {
            const wxColour fill = focused ? highlight : inactive;
            dc.SetBrush(wxBrush(fill));
            dc.SetPen(wxPen(fill));
            dc.DrawRectangle(textLeft - kTextPad, y, width + 2 * kTextPad, RowHeight());
        }
        dc.SetTextForeground(selected && focused && enabled ? highlightText : text);
        dc.DrawText(ToWx(VisibleText(node->text)), textLeft,
                    y + (RowHeight() - dc.GetCharHeight()) / 2);
    }
    m_inPaint = false;
    // Rows measured now may have widened the tree: the scroll bars follow at the next idle.
}

// ---- the user

void TreeWindow::OnLeftDown(wxMouseEvent& event) {
    SetFocus();
    Part part = Part::None;
    TreeNode* node = HitTest(event.GetPosition(), part);
    if (node == nullptr) return;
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
    const bool menuKey = key == WXK_MENU || (key == WXK_F10 && event.GetModifiers() == wxMOD_SHIFT);
    if (event.HasAnyModifiers() && !menuKey) {
        event.Skip();
        return;
    }
    UpdateRows();
    TreeNode* current = m_selected;
    const int row = RowOf(current);
    const int count = static_cast<int>(m_rows.size());
    const int page = std::max(1, GetClientSize().y / RowHeight() - 1);
    const auto rowAt = [&](int r) -> TreeNode* {
        return count > 0 ? m_rows[static_cast<std::size_t>(std::clamp(r, 0, count - 1))] : nullptr;
    };
    TreeNode* target = nullptr;
    switch (key) {
        case WXK_UP:
        case WXK_NUMPAD_UP:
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
            if (IsOpen(current))
                Expand(current, false);
            else if (current->parent != &m_root)
                target = current->parent;
            break;
        case WXK_RIGHT:
        case WXK_NUMPAD_RIGHT:
            if (current == nullptr || FirstChild(current, false) == nullptr) break;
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
            if (menuKey && current != nullptr) {
                NotifyCode(NM_RCLICK);
                break;
            }
            event.Skip();
            return;
    }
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
