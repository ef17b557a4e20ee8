#include "WindowLink.h"
#include "kes/ui/GlobalWinTypes.h"

#include <algorithm>
#include <optional>

#include <wx/event.h>
#include <wx/toplevel.h>

namespace kes::ui {

WindowLink::WindowLink(wxWindow* window) : m_window(window) {}

WindowLink::~WindowLink() { DetachObjects(); }

WindowLink* WindowLink::Find(wxWindow* window) {
    if (window == nullptr) return nullptr;
    return dynamic_cast<WindowLink*>(window->GetClientObject());
}

WindowLink& WindowLink::Ensure(wxWindow* window, DWORD styleBits, DWORD exStyleBits) {
    if (WindowLink* link = Find(window)) return *link;
    auto* link = new WindowLink(window);  // owned by the window from here on
    link->style = styleBits;
    link->exStyle = exStyleBits;
    window->SetClientObject(link);
    window->Bind(wxEVT_DESTROY, [window](wxWindowDestroyEvent& event) {
        // The event climbs to the parents too; only the window's own matters here.
        if (event.GetEventObject() == window) {
            if (WindowLink* own = Find(window)) own->DetachObjects();
        }
        event.Skip();
    });
    window->Bind(wxEVT_SIZE, [window](wxSizeEvent& event) {
        event.Skip();
        // After the toolkit's own layout, so that the window manager hears of the new limits.
        if (window->IsTopLevel()) window->CallAfter([window] { KeepTrackSizes(window); });
        ReportSizeIfChanged(window);
    });
    return *link;
}

CWnd* WindowLink::Temporary() {
    if (!m_temporary) {
        m_temporary = std::make_unique<CWnd>();
        m_temporary->m_hWnd = m_window;
    }
    return m_temporary.get();
}

bool WindowLink::Bind(CWnd& wnd) {
    // Binding the same object twice succeeds; a second, different object is refused and its handle
    // stays untouched.
    if (m_permanent != nullptr && m_permanent != &wnd) return false;
    m_permanent = &wnd;
    wnd.m_hWnd = m_window;
    return true;
}

void WindowLink::Unbind(CWnd& wnd) {
    if (m_permanent == &wnd) m_permanent = nullptr;
    if (wnd.m_hWnd == m_window) wnd.m_hWnd = nullptr;
}

void WindowLink::DetachObjects() {
    if (CWnd* wnd = m_permanent) {
        m_permanent = nullptr;
        wnd->m_hWnd = nullptr;
        wnd->OnWindowDetached();
    }
    if (m_temporary) {
        m_temporary->m_hWnd = nullptr;
        m_temporary.reset();
    }
    for (auto& [id, timer] : m_timers) timer->Stop();
    m_timers.clear();
}

void WindowLink::SetTimer(UINT_PTR id, UINT elapse) {
    const int event = static_cast<int>(id);
    auto& timer = m_timers[id];
    if (!timer) {
        timer = std::make_unique<wxTimer>(m_window, event);
        wxWindow* window = m_window;
        m_window->Bind(
            wxEVT_TIMER, [window, id](wxTimerEvent&) { ::SendMessage(window, WM_TIMER, id, 0); },
            event);
    }
    timer->Start(static_cast<int>(elapse));
}

bool WindowLink::KillTimer(UINT_PTR id) {
    const auto found = m_timers.find(id);
    if (found == m_timers.end()) return false;
    found->second->Stop();
    return true;  // the timer stays for another SetTimer of that id, bound once
}

void DetachWindowTree(wxWindow* root) {
    if (root == nullptr) return;
    for (wxWindow* child : root->GetChildren()) DetachWindowTree(child);
    if (WindowLink* link = WindowLink::Find(root)) link->DetachObjects();
}

void ReportSizeIfChanged(wxWindow* window) {
    WindowLink* link = WindowLink::Find(window);
    if (link == nullptr || link->Permanent() == nullptr || window->IsBeingDeleted()) return;
    const wxSize size = window->GetClientSize();
    if (size.x <= 0 || size.y <= 0 || size == link->lastReportedSize) return;
    // Stored before the message goes out, so a handler that triggers another report of the same
    // size stops at the check above instead of recursing.
    link->lastReportedSize = size;
    UINT kind = SIZE_RESTORED;
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(window); top != nullptr && top->IsMaximized())
        kind = SIZE_MAXIMIZED;
    link->Permanent()->SendMessage(
        WM_SIZE, kind, MAKELPARAM(static_cast<unsigned>(size.x), static_cast<unsigned>(size.y)));
}

namespace {
// What the frame of the window manager adds around the client area, as the toolkit knows it
// now; null while the window has no client area (hidden or minimised).
std::optional<wxSize> FrameOf(const wxTopLevelWindow& top) {
    const wxSize client = top.GetClientSize();
    if (client.x <= 0 || client.y <= 0) return std::nullopt;
    return top.GetSize() - client;
}
}  // namespace

void ApplyTrackSizes(wxWindow* window) {
    auto* top = dynamic_cast<wxTopLevelWindow*>(window);
    WindowLink* link = WindowLink::Find(top);
    if (top == nullptr || link == nullptr || link->Permanent() == nullptr) return;
    MINMAXINFO info;
    link->Permanent()->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    // Track sizes are sizes of the whole window; the limits are kept as client sizes, which
    // do not change when the frame does.
    const wxSize frame = FrameOf(*top).value_or(wxSize(0, 0));
    const auto client = [&frame](const POINT& p) {
        return wxSize(p.x > 0 ? std::max(1, p.x - frame.x) : wxDefaultCoord,
                      p.y > 0 ? std::max(1, p.y - frame.y) : wxDefaultCoord);
    };
    link->minTrackClient = client(info.ptMinTrackSize);
    link->maxTrackClient = client(info.ptMaxTrackSize);
    KeepTrackSizes(top);
}

void KeepTrackSizes(wxWindow* window) {
    // The toolkit keeps the limits as sizes of the whole window and gives the window manager
    // client sizes worked out with the frame it knows. When the frame changes after the size
    // (maximised, the window manager drops the border and the sizing handle), it keeps the
    // old whole-window limit over the thinner frame: the minimum grew by what the frame lost
    // (2 x 6 pixels under openbox) and the restore came back that much larger.
    auto* top = dynamic_cast<wxTopLevelWindow*>(window);
    const WindowLink* link = WindowLink::Find(top);
    if (top == nullptr || link == nullptr || top->IsBeingDeleted()) return;
    if (link->minTrackClient == wxDefaultSize && link->maxTrackClient == wxDefaultSize) return;
    const std::optional<wxSize> frame = FrameOf(*top);
    if (!frame) return;
    const auto whole = [&frame](const wxSize& client) {
        return wxSize(client.x > 0 ? client.x + frame->x : wxDefaultCoord,
                      client.y > 0 ? client.y + frame->y : wxDefaultCoord);
    };
    const wxSize min = whole(link->minTrackClient);
    const wxSize max = whole(link->maxTrackClient);
    if (min != top->GetMinSize() || max != top->GetMaxSize()) top->SetSizeHints(min, max);
}

CWnd* BoundObject(wxWindow* window) {
    for (wxWindow* w = window; w != nullptr; w = w->GetParent()) {
        if (WindowLink* link = WindowLink::Find(w); link != nullptr && link->Permanent() != nullptr)
            return link->Permanent();
    }
    return nullptr;
}

}  // namespace kes::ui
