#pragma once
// The toolkit window behind CButtonToolBar: draws the buttons and turns mouse clicks into
// button clicks.

#include <wx/window.h>

class CButtonToolBar;

namespace kes::ui {

class ToolBarWindow : public wxWindow {
public:
    ToolBarWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                  long style, CButtonToolBar* owner);
    // The owner is going away.
    void Disown() { m_owner = nullptr; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    int HitTest(const wxPoint& at) const;

    CButtonToolBar* m_owner;
    int m_pressed = -1;
    int m_hot = -1;
};

}  // namespace kes::ui
