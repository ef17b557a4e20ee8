#include "kes/ui/SplitterBar.h"

#include <algorithm>

#include <wx/window.h>

#include "WindowLink.h"
#include "kes/ui/GlobalWinTypes.h"

IMPLEMENT_DYNAMIC(CSplitterBar, CWnd)

namespace {

// The bar's window: a sizing cursor, and drags reported to the parent.
class SplitterBarWindow : public wxWindow {
public:
    SplitterBarWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
        : wxWindow(parent, id, pos, size, wxBORDER_NONE) {
        SetCursor(wxCursor(wxCURSOR_SIZEWE));
        Bind(wxEVT_LEFT_DOWN, &SplitterBarWindow::OnLeftDown, this);
        // A press soon after the last one, where the bar now is, comes as a double click.
        Bind(wxEVT_LEFT_DCLICK, &SplitterBarWindow::OnLeftDown, this);
        Bind(wxEVT_MOTION, &SplitterBarWindow::OnMotion, this);
        Bind(wxEVT_LEFT_UP, &SplitterBarWindow::OnLeftUp, this);
        Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_grab = -1; });
    }

    // A bar is never a stop of the Tab key.
    bool AcceptsFocus() const override { return false; }

private:
    void OnLeftDown(wxMouseEvent& event) {
        m_grab = event.GetX();
        if (!HasCapture()) CaptureMouse();
    }
    void OnMotion(wxMouseEvent& event) {
        if (m_grab >= 0 && event.LeftIsDown()) Report(event.GetX());
    }
    void OnLeftUp(wxMouseEvent& event) {
        if (m_grab < 0) return;
        Report(event.GetX());
        m_grab = -1;
        if (HasCapture()) ReleaseMouse();
    }
    // The mouse is at x in the bar, which is where it was grabbed in the bar's new place.
    void Report(int x) {
        CWnd* parent = kes::ui::BoundObject(GetParent());
        if (parent == nullptr) return;
        NMSPLITTERBAR nm;
        nm.hdr.hwndFrom = this;
        nm.hdr.idFrom = static_cast<UINT_PTR>(GetId());
        nm.hdr.code = SBN_DRAGGED;
        nm.xLeft = GetPosition().x + x - m_grab;
        parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetId()), reinterpret_cast<LPARAM>(&nm));
    }

    int m_grab = -1;  // where in the bar the drag began; -1 while there is none
};

}  // namespace

CSplitterBar::~CSplitterBar() = default;

BOOL CSplitterBar::Create(const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CreateEx(0, u"", u"", WS_CHILD | WS_VISIBLE, rect, pParentWnd, nID);
}

HWND CSplitterBar::CreateToolkitWindow(HWND hParent, UINT nID, const RECT& rect, DWORD, DWORD) {
    return new SplitterBarWindow(
        hParent, static_cast<wxWindowID>(nID), wxPoint(rect.left, rect.top),
        wxSize(std::max(0, rect.right - rect.left), std::max(0, rect.bottom - rect.top)));
}
