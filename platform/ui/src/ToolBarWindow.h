#pragma once
// The toolkit window behind CButtonToolBar: draws the buttons and turns mouse clicks into
// button clicks. With the keyboard focus, one enabled button is the focused one: the dialog's
// Tab key goes through the enabled buttons one by one, the arrow keys move among them, and
// Space or Return clicks the focused one.

#include <wx/window.h>

class CButtonToolBar;

namespace kes::ui {

class ToolBarWindow : public wxWindow {
public:
    ToolBarWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                  long style, CButtonToolBar* owner);
    // The owner is going away.
    void Disown() { m_owner = nullptr; }

    // Only a toolbar with an enabled button takes the focus.
    bool AcceptsFocus() const override;
    bool AcceptsFocusFromKeyboard() const override { return AcceptsFocus(); }
    // Takes the focus on its first (or last) enabled button.
    void FocusEdgeButton(bool first);
    // Moves the focus to the next (or previous) enabled button; false when there is none
    // that way, so the focus is to leave the toolbar.
    bool FocusNextButton(bool forward);
    // The button with the focus, -1 for none.
    int FocusedButton() const { return HasFocus() ? m_focused : -1; }
    // A button was pressed: its tip goes, and comes back only once the mouse has left it.
    // What a press opens is often a modal dialog, and the toolkit would show the tip again,
    // over that dialog, at the first move of the mouse.
    void HideToolTipOf(int index);

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    int HitTest(const wxPoint& at) const;
    bool IsEnabledButton(int index) const;
    bool FocusNextButtonFrom(int from, bool forward);
    void ShowToolTipOf(int index);
    int ButtonCount() const;

    CButtonToolBar* m_owner;
    int m_pressed = -1;
    int m_hot = -1;
    int m_focused = -1;
    int m_tip = -1;      // the button whose tip the window holds
    int m_tipGone = -1;  // the pressed button whose tip stays away
};

}  // namespace kes::ui
