#pragma once
// The window manager's side of a dialog, for the tests that run under one: what it offers,
// the size hints it was given, and requests to it as a pager or a user would make them.

#include <functional>
#include <string>
#include <vector>

#include "kes/ui/Wnd.h"
#include "kes/ui/GlobalWinTypes.h"

class wxTopLevelWindow;

namespace kes::testing {

// Polls the condition while the toolkit delivers events; false when it did not come true
// within the time.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

// Saves what the screen shows in a rectangle (screen coordinates, clipped to the screen) as
// the screenshot of that name, and returns its path (empty when it could not be saved): a
// popup menu, which is no window of the toolkit's, with the dialog under it. Read from the X
// server, which holds what every window drew.
std::string SaveScreenArea(const CRect& rcScreen, const std::string& name);

// The texts of the tooltips on screen now, from the toolkit's own tooltip windows.
std::vector<std::string> ShownTooltips();

class WmWindow {
public:
    explicit WmWindow(CWnd& dialog);
    // A top-level window of the toolkit's own (a message box).
    explicit WmWindow(wxTopLevelWindow* top);
    ~WmWindow();
    WmWindow(const WmWindow&) = delete;
    WmWindow& operator=(const WmWindow&) = delete;

    bool Ok() const;
    wxTopLevelWindow* Top() const { return m_top; }

    // The actions the window manager offers for the window (_NET_WM_ALLOWED_ACTIONS); empty
    // until a window manager has taken the window.
    std::vector<std::string> AllowedActions() const;
    bool Offers(const std::string& action) const;
    // What the window asks of the window manager: its types (_NET_WM_WINDOW_TYPE) and its
    // Motif hints (_MOTIF_WM_HINTS: flags, functions, decorations), empty when it gives none.
    std::vector<std::string> WindowTypes() const;
    std::vector<long> MotifHints() const;

    // What the window tells the window manager about itself: the names in an atom list
    // (_NET_WM_WINDOW_TYPE, _NET_WM_STATE), the values of a 32-bit property (_MOTIF_WM_HINTS),
    // and the window it is transient for (0 for none).
    std::vector<std::string> AtomNames(const char* property) const;
    std::vector<unsigned long> Values(const char* property) const;
    unsigned long TransientFor() const;
    unsigned long Xid() const { return m_xid; }

    // The smallest and largest client sizes the window tells the window manager; 0 for none.
    CSize MinSize() const;
    CSize MaxSize() const;

    // Asks the window manager to give the window this client size, as a pager would.
    void RequestSize(int width, int height);
    // Asks the window manager to make the window the active one, and waits for the focus.
    bool Activate();

    CSize ClientSize() const;
    bool WaitForClientSize(CSize size);
    // Waits until the client size has stopped changing, and returns it.
    CSize SettledClientSize();

private:
    CSize Hint(long flag, bool min) const;
    unsigned long Intern(const char* name) const;
    void SendToRoot(const char* message, const long (&data)[5]);

    wxTopLevelWindow* m_top;
    void* m_display = nullptr;  // the X display, a connection of the test's own
    unsigned long m_xid = 0;
};

}  // namespace kes::testing
