/*
 * Works out which nodes have rows, where those rows lie, and draws the ones in view. Changes
 * elsewhere only mark the rows stale; UpdateRows rebuilds m_rows at the next painting, hit test or
 * query, and code that reads row, level or m_rows has to call it first. Rows share one height, so
 * a row's position is its number times that height, and a point is turned into a row by division.
 * Text is measured when a row is first drawn or asked about, and a wider tree reaches the scroll
 * bars at the next idle time.
 */
#include "TreeWindow.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/imaglist.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include "Toolkit.h"
#include "VisibleText.h"

namespace kes::ui {

// The rows shown, their geometry and their drawing.

namespace {

constexpr int kMargin = 3;   // left of the first column and right of the widest text
constexpr int kIconGap = 3;  // between the icon and the text
constexpr int kTextPad = 2;  // around the text, inside the selection
// UpdateRowHeight keeps the indent at least four more than this, so the button always fits its
// column.
constexpr int kButtonSize = 12;

// The selection of a tree without the focus: the highlight's hue, a third as strong over the
// background, so that it stays plain to see (the button face the tree used before is nearly
// the background's white) and still tells a tree without the focus from one with it; the
// text keeps its own colour on it.
wxColour MutedHighlight(const wxColour& highlight, const wxColour& background) {
    const auto mix = [](unsigned char h, unsigned char b) {
        // The 50 rounds to the nearest value. A highlight channel of 100 over a background of 255
        // gives (3500 + 16575 + 50) / 100 = 201. The weights add up to 100, so the result stays
        // within 0 to 255.
        return static_cast<unsigned char>((h * 35 + b * 65 + 50) / 100);
    };
    return wxColour(mix(highlight.Red(), background.Red()),
                    mix(highlight.Green(), background.Green()),
                    mix(highlight.Blue(), background.Blue()));
}

}  // namespace

// The first change after a rebuild asks for the repaint; later ones find the flag already down.
// Until UpdateRows runs, m_rows still holds the old pointers, which may belong to deleted nodes
// and must not be followed.
void TreeWindow::MarkRowsChanged() {
    // A filter changes thousands of items in a row: one repaint for them all.
    if (m_rowsCurrent) Refresh();
    m_rowsCurrent = false;
    m_sizeChanged = true;
}

// Lists the shown nodes from top to bottom, parents before children, without recursion. Open A
// with children A1 and A2, followed by B, gives rows 0 to 3 with levels 0, 1, 1, 0; with A closed,
// B is row 1. Nodes that drop out keep their old row number, which RowOf allows for.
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
            // From A2, the last child of A, the loop climbs to A, takes the level back to 0 and
            // finds B. Climbing up to the hidden root means that no row is left.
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
    // While painting, the flag stays set and the work waits for idle time, because changing the
    // scroll range would move the view under the drawing.
    if (!m_sizeChanged || m_inPaint) return;
    m_sizeChanged = false;
    UpdateRows();
    // A vertical unit of one row lets EnsureVisible scroll by row number.
    SetScrollRate(8, RowHeight());
    SetVirtualSize(std::max(m_widest, 1), static_cast<int>(m_rows.size()) * RowHeight());
}

// A stored row counts only if that place in m_rows still holds the node. If A had row 3 and was
// then hidden, row 3 now belongs to another node or is past the end, and the result is -1. The
// stored pointer is compared but not followed.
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
    // The taller of text and image decides: a character height of 15 with images of 16 gives
    // max(19, 18) = 19, and then an indent of 19. The first image's size stands for the whole
    // list.
    m_rowHeight = std::max(GetCharHeight() + 2 * kTextPad, imageHeight + 2);
    m_indent = std::max(m_rowHeight, kButtonSize + 4);
    m_sizeChanged = true;
}

int TreeWindow::ButtonLeft(int level) const { return IconLeft(level) - m_indent; }

// With an indent of 19 and no lines at the root, level 0 starts at 3 and level 1 at 22. The button
// column lies one indent to the left, which for level 0 would be off the window at -16; that is
// why such items get no button.
int TreeWindow::IconLeft(int level) const {
    return kMargin + (level + (m_linesAtRoot ? 1 : 0)) * m_indent;
}

int TreeWindow::TextLeft(int level) const {
    int imageWidth = 0;
    int imageHeight = 0;
    if (m_images != nullptr && m_images->GetImageCount() > 0)
        m_images->GetSize(0, imageWidth, imageHeight);
    // The icon's space is kept even for an item without an image, so that texts of one level line
    // up. Without an image list the text starts where the icon would.
    return IconLeft(level) + (imageWidth > 0 ? imageWidth + kIconGap : 0);
}

// Measures the text once and keeps the width until SetText or SetFont resets it. The node's level
// has to be current, as it enters the right edge.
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
    // Text starting at 22 and 80 wide reaches 22 + 80 + 4 + 3 = 109. The widest value only grows
    // here, and a new maximum asks for a new scroll range.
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
        // The full row spans the scrollable width, or the window where that is wider.
        rect = wxRect(0, y, std::max(GetVirtualSize().x, GetClientSize().x), RowHeight());
    }
    rect.SetPosition(CalcScrolledPosition(rect.GetPosition()));
    return true;
}

TreeNode* TreeWindow::HitTest(const wxPoint& client, Part& part) {
    part = Part::None;
    UpdateRows();
    const wxPoint at = CalcUnscrolledPosition(client);
    // Checked before the division, which rounds towards zero and would put a point just above the
    // tree in row 0.
    if (at.y < 0) return nullptr;
    const std::size_t row = static_cast<std::size_t>(at.y / RowHeight());
    if (row >= m_rows.size()) return nullptr;
    TreeNode* node = m_rows[row];
    // The same condition as in OnPaint, so a button that is not drawn cannot be hit.
    const bool hasButton =
        m_hasButtons && (node->level > 0 || m_linesAtRoot) && FirstChild(node, false) != nullptr;
    const int textLeft = TextLeft(node->level);
    // The order settles the overlap of the text's padding with the column before it. At level 0
    // with no lines at the root, images 16 wide and text 80 wide, the icon takes x 3 to 21 and the
    // label 22 to 103; beyond that it is the row.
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
    // Many changes between two idle times cost a single update of the scroll range.
    UpdateVirtualSize();
}

void TreeWindow::OnSize(wxSizeEvent& event) {
    Refresh();
    // Skipped so that the scrolled window also handles the new size.
    event.Skip();
}

// ---- drawing

void TreeWindow::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    // Shifts the origin by the scroll position, so the drawing below uses the same unscrolled
    // coordinates as the row numbers.
    DoPrepareDC(dc);
    m_inPaint = true;
    UpdateRows();
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.SetFont(GetFont());

    const wxRect update = GetUpdateRegion().GetBox();
    const wxPoint top = CalcUnscrolledPosition(update.GetTopLeft());
    const wxPoint bottom = CalcUnscrolledPosition(update.GetBottomRight());
    // Only rows touching the damaged area are drawn. With rows of 18 and an area from 40 to 100,
    // first is 2 and last is 5 + 1 = 6, so rows 2 to 5 are drawn. Below the last row first reaches
    // last and the loop does not run.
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
        // A selected item without an image of its own for that state keeps its normal one.
        int image = selected && node->selectedImage >= 0 ? node->selectedImage : node->image;
        if (m_images != nullptr && image >= 0 && image < m_images->GetImageCount()) {
            m_images->Draw(image, dc, IconLeft(node->level), y + (RowHeight() - imageHeight) / 2,
                           wxIMAGELIST_DRAW_TRANSPARENT);
        }
        const int textLeft = TextLeft(node->level);
        // Measured before the selection is filled, because the rectangle needs the width.
        const int width = TextWidth(node, &dc);
        if (selected) {
            const wxColour fill = focused ? highlight : inactive;
            dc.SetBrush(wxBrush(fill));
            dc.SetPen(wxPen(fill));
            dc.DrawRectangle(textLeft - kTextPad, y, width + 2 * kTextPad, RowHeight());
        }
        // The highlight's text colour goes with the full highlight; on the muted fill or in a
        // disabled tree the text keeps its usual or grey colour.
        dc.SetTextForeground(selected && focused && enabled ? highlightText : text);
        dc.DrawText(ToWx(VisibleText(node->text)), textLeft,
                    y + (RowHeight() - dc.GetCharHeight()) / 2);
    }
    m_inPaint = false;
    // Rows measured now may have widened the tree: the scroll bars follow at the next idle.
}

}  // namespace kes::ui
