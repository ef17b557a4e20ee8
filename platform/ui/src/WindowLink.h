#pragma once
// What the layer keeps per toolkit window: the CWnd bound to it (if any), a temporary CWnd
// for a window that has none, the style bits, the icons and the client size last reported
// as WM_SIZE. The window owns its link, so the link goes when the window goes.

#include <map>
#include <memory>

#include <wx/clntdata.h>
#include <wx/timer.h>
#include <wx/gdicmn.h>
#include <wx/window.h>

#include "kes/ui/Wnd.h"
#include "kes/ui/GlobalWinTypes.h"

namespace kes::ui {

class WindowLink : public wxClientData {
public:
    explicit WindowLink(wxWindow* window);
    ~WindowLink() override;
    WindowLink(const WindowLink&) = delete;
    WindowLink& operator=(const WindowLink&) = delete;

    static WindowLink* Find(wxWindow* window);
    // Finds or attaches the link, and hooks the window's destruction and size events.
    static WindowLink& Ensure(wxWindow* window, DWORD style = 0, DWORD exStyle = 0);

    CWnd* Permanent() const { return m_permanent; }
    CWnd* Temporary();
    bool Bind(CWnd& wnd);
    void Unbind(CWnd& wnd);
    // Clears the handles of every object bound to the window, and stops its timers.
    void DetachObjects();
    // WM_TIMER to the window's object every `elapse` ms, from the event loop; an id set
    // again starts anew.
    void SetTimer(UINT_PTR id, UINT elapse);
    bool KillTimer(UINT_PTR id);

    DWORD style = 0;
    DWORD exStyle = 0;
    HICON iconSmall = nullptr;
    HICON iconBig = nullptr;
    wxSize lastReportedSize{-1, -1};
    // The client sizes a top-level window's border may give it (-1: no limit), from its
    // object's WM_GETMINMAXINFO.
    wxSize minTrackClient{-1, -1};
    wxSize maxTrackClient{-1, -1};

private:
    wxWindow* m_window;
    CWnd* m_permanent = nullptr;
    std::unique_ptr<CWnd> m_temporary;
    std::map<UINT_PTR, std::unique_ptr<wxTimer>> m_timers;
};

// Unbinds the objects of a window and of all its descendants: used before the layer deletes
// a window, so that nothing the toolkit sends while tearing it down reaches a handler.
void DetachWindowTree(wxWindow* root);

// Sends WM_SIZE to the window's object when its client size differs from the one last
// reported (sizes of zero, which the toolkit reports before a window is laid out, are not).
void ReportSizeIfChanged(wxWindow* window);

// Asks a top-level window's object for the sizes its border may give it (WM_GETMINMAXINFO)
// and hands them to the window manager.
void ApplyTrackSizes(wxWindow* window);
// Hands the window manager the limits of ApplyTrackSizes again for the window's frame as it
// is now; called on every size change.
void KeepTrackSizes(wxWindow* window);

// The object bound to the nearest window, starting from this one and going up.
CWnd* BoundObject(wxWindow* window);

}  // namespace kes::ui
