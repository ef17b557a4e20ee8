#include "ToolBarWindow.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "Toolkit.h"
#include "kes/ui/ButtonToolBar.h"
#include "kes/ui/GlobalWinTypes.h"

namespace kes::ui {

ToolBarWindow::ToolBarWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                             const wxSize& size, long style, CButtonToolBar* owner)
    : wxWindow(parent, id, pos, size, style | wxFULL_REPAINT_ON_RESIZE), m_owner(owner) {
    // wxAutoBufferedPaintDC in OnPaint needs this style: the paint handler then fills the whole
    // background itself, without an erase beforehand.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &ToolBarWindow::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &ToolBarWindow::OnLeftDown, this);
    // The second press of a quick pair arrives as a double click instead of a button down; without
    // this binding that press would be lost and rapid clicking would count only every other click.
    Bind(wxEVT_LEFT_DCLICK, &ToolBarWindow::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &ToolBarWindow::OnLeftUp, this);
    Bind(wxEVT_MOTION, &ToolBarWindow::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &ToolBarWindow::OnLeave, this);
    Bind(wxEVT_KEY_DOWN, &ToolBarWindow::OnKeyDown, this);
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        // Keeps the remembered button when it is still enabled, and otherwise falls back to the
        // first enabled one, as on the first focus or after the old button was disabled.
        if (!IsEnabledButton(m_focused)) FocusNextButtonFrom(-1, true);
        Refresh();
        event.Skip();
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        Refresh();
        event.Skip();
    });
}

int ToolBarWindow::ButtonCount() const {
    return m_owner != nullptr ? m_owner->GetButtonCount() : 0;
}

// Accepts any index, including -1 and one past the end, so callers may pass m_focused even after
// the list has changed.
bool ToolBarWindow::IsEnabledButton(int index) const {
    return m_owner != nullptr && index >= 0 && index < ButtonCount() &&
           m_owner->Buttons()[static_cast<std::size_t>(index)].enabled;
}

bool ToolBarWindow::AcceptsFocus() const {
    if (!wxWindow::AcceptsFocus()) return false;
    for (int i = 0; i < ButtonCount(); ++i)
        if (IsEnabledButton(i)) return true;
    return false;
}

// Searches from the neighbour of `from`, so -1 going forward and ButtonCount() going backward
// cover the whole list. With three buttons and button 1 disabled, 0 forward skips 1 and lands on
// 2; 2 forward finds nothing, returns false and leaves m_focused at 2, as there is no wrap-around.
bool ToolBarWindow::FocusNextButtonFrom(int from, bool forward) {
    const int step = forward ? 1 : -1;
    for (int i = from + step; i >= 0 && i < ButtonCount(); i += step) {
        if (IsEnabledButton(i)) {
            m_focused = i;
            Refresh();
            return true;
        }
    }
    return false;
}

void ToolBarWindow::FocusEdgeButton(bool first) {
    // The button is chosen before SetFocus, so the focus handler finds an enabled one and keeps
    // it; the other way round it could settle on the first button when the last was wanted.
    FocusNextButtonFrom(first ? -1 : ButtonCount(), first);
    SetFocus();
    Refresh();
}

bool ToolBarWindow::FocusNextButton(bool forward) {
    return FocusNextButtonFrom(m_focused, forward);
}

void ToolBarWindow::OnKeyDown(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
        case WXK_SPACE:
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            if (IsEnabledButton(m_focused) && m_owner != nullptr)
                m_owner->OnButtonClicked(m_focused);
            return;
        case WXK_LEFT:
        case WXK_UP:
            FocusNextButtonFrom(m_focused, false);
            return;
        case WXK_RIGHT:
        case WXK_DOWN:
            FocusNextButtonFrom(m_focused, true);
            return;
        // Other keys, Tab among them, are passed on; the keys handled above stop here even when no
        // button could be clicked or reached.
        default:
            event.Skip();
    }
}

int ToolBarWindow::HitTest(const wxPoint& at) const {
    return m_owner != nullptr ? m_owner->HitTest(POINT{at.x, at.y}) : -1;
}

void ToolBarWindow::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    if (m_owner == nullptr) return;
    const std::vector<CButtonToolBar::Button>& buttons = m_owner->Buttons();
    const wxColour light = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT);
    const wxColour dark = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    for (int i = 0; i < static_cast<int>(buttons.size()); ++i) {
        const CButtonToolBar::Button& button = buttons[static_cast<std::size_t>(i)];
        // The owner's right and bottom lie one past the button, while wxRect's GetRight is the
        // last pixel inside: left 10 and right 34 give width 24 and GetRight 33.
        const wxRect r(button.rect.left, button.rect.top, button.rect.right - button.rect.left,
                       button.rect.bottom - button.rect.top);
        // A button looks sunken only while the mouse is over it, so dragging off it shows that a
        // release there will not click.
        const bool pressed = button.enabled && i == m_pressed && i == m_hot;
        if (button.enabled && (i == m_hot || pressed)) {
            // A raised edge under the mouse, a sunken one while pressed.
            dc.SetPen(wxPen(pressed ? dark : light));
            dc.DrawLine(r.GetLeft(), r.GetBottom(), r.GetLeft(), r.GetTop());
            dc.DrawLine(r.GetLeft(), r.GetTop(), r.GetRight(), r.GetTop());
            dc.SetPen(wxPen(pressed ? light : dark));
            dc.DrawLine(r.GetRight(), r.GetTop(), r.GetRight(), r.GetBottom());
            dc.DrawLine(r.GetRight(), r.GetBottom(), r.GetLeft(), r.GetBottom());
        }
        const CSize image = m_owner->GetImageSize();
        const int offset = pressed ? 1 : 0;
        // Image and text share x: with a button at 10 and an image 16 wide, the image goes to 13
        // and the text to 32. Without a bitmap the text starts at 13. A pressed button shifts both
        // by one pixel.
        int x = r.x + 3 + offset;
        const int y = r.y + (r.height - image.cy) / 2 + offset;
        if (const wxBitmap* bitmap = button.enabled ? m_owner->ImageOf(button.image)
                                                    : m_owner->DisabledImageOf(button.image)) {
            dc.DrawBitmap(*bitmap, x, y, true);
            x += image.cx + 3;
        }
        if (i == m_focused && HasFocus()) {
            // The focused button, as the dotted frame of a focused control.
            dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT), 1, wxPENSTYLE_DOT));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(wxRect(r).Deflate(2));
        }
        if (!button.text.IsEmpty()) {
            dc.SetFont(GetFont());
            dc.SetTextForeground(wxSystemSettings::GetColour(
                button.enabled ? wxSYS_COLOUR_BTNTEXT : wxSYS_COLOUR_GRAYTEXT));
            const wxString text = ToWx(button.text);
            const wxSize extent = dc.GetTextExtent(text);
            dc.DrawText(text, x, r.y + (r.height - extent.y) / 2 + offset);
        }
    }
}

void ToolBarWindow::OnLeftDown(wxMouseEvent& event) {
    m_pressed = HitTest(event.GetPosition());
    m_hot = m_pressed;
    Refresh();
}

void ToolBarWindow::OnLeftUp(wxMouseEvent& event) {
    // The press is cleared before the owner is called, so a handler that runs its own event loop
    // does not find a button still held. A press on 2 released over 3 clicks nothing.
    const int pressed = m_pressed;
    m_pressed = -1;
    Refresh();
    if (pressed >= 0 && pressed == HitTest(event.GetPosition()) && m_owner != nullptr)
        m_owner->OnButtonClicked(pressed);
}

void ToolBarWindow::OnMotion(wxMouseEvent& event) {
    const int hot = HitTest(event.GetPosition());
    if (hot != m_tipGone) m_tipGone = -1;
    ShowToolTipOf(m_tipGone < 0 ? hot : -1);
    if (hot != m_hot) {
        m_hot = hot;
        Refresh();
    }
}

void ToolBarWindow::OnLeave(wxMouseEvent&) {
    m_hot = -1;
    m_pressed = -1;
    m_tipGone = -1;
    Refresh();
}

void ToolBarWindow::ShowToolTipOf(int index) {
    if (index == m_tip) return;
    m_tip = index;
    // The window shows one tip at a time: the one of the button under the mouse.
    const CString tip = index >= 0 && index < ButtonCount()
                            ? m_owner->Buttons()[static_cast<std::size_t>(index)].tip
                            : CString();
    if (tip.IsEmpty())
        UnsetToolTip();
    else
        SetToolTip(ToWx(tip));
}

void ToolBarWindow::HideToolTipOf(int index) {
    m_tipGone = index;
    ShowToolTipOf(-1);
}

}  // namespace kes::ui
