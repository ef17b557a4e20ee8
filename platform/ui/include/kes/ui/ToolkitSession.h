#pragma once
// The toolkit for a program, or a single call, that is no toolkit application of its own:
// the command line's manage command, the dialogs' entry points in a host that has not
// started it, the GUI tests and the dialog benchmark.
//
//   kes::ui::ToolkitSession toolkit;
//   if (!toolkit.Start()) ... no display: say so, show nothing
//   ... dialogs ...
//   // the session ends the toolkit if it started it

#include <memory>
#include <string>

#include "kes/ui/UiExport.h"

namespace kes::ui {

class ScopedAssertLogging;
class ScopedSignalDispositions;

// A session that starts the toolkit also logs its assertions for as long as it runs, instead
// of showing them (see the platform layer's AssertLogging.h).
class KES_UI_API ToolkitSession {
public:
    ToolkitSession();
    ToolkitSession(const ToolkitSession&) = delete;
    ToolkitSession& operator=(const ToolkitSession&) = delete;
    // Ends the toolkit when this session started it, and puts back the signal dispositions
    // the session found (the toolkit's libraries change some, SIGPIPE among them).
    ~ToolkitSession();

    // True when the toolkit runs: already (the host's; this session then owns nothing) or
    // started now on the display of DISPLAY or WAYLAND_DISPLAY. False, with nothing started
    // and the reason in Error(), when neither is set or the toolkit cannot open the display
    // (the reason names it); the toolkit's own complaint is kept off standard error.
    bool Start(const char* programName = "kesmaterial");
    // The toolkit runs in this process, whoever started it.
    static bool IsRunning();
    // The calling thread may use the toolkit: it is not running (a session started here
    // makes this thread its own), or it runs and this is its thread.
    static bool OnToolkitThread();
    const std::string& Error() const { return m_strError; }

private:
    bool m_bOwned = false;
    std::string m_strError;
    std::unique_ptr<ScopedSignalDispositions> m_signals;   // goes last: after the toolkit
    std::unique_ptr<ScopedAssertLogging> m_assertLogging;  // goes after the toolkit has ended
};

}  // namespace kes::ui
