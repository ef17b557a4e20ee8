#include "kes/ui/ToolkitSession.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/thread.h>

#include "AssertLogging.h"
#include "SignalDispositions.h"

namespace kes::ui {
namespace {

bool HasEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// The display the toolkit was asked to open, as the user set it: "':99' (DISPLAY)".
std::string NamedDisplay() {
    const char* variable = HasEnv("DISPLAY") ? "DISPLAY" : "WAYLAND_DISPLAY";
    return std::string("'") + std::getenv(variable) + "' (" + variable + ")";
}

// Standard error goes to /dev/null while it lives.
class QuietStandardError {
public:
    QuietStandardError() : m_saved(dup(STDERR_FILENO)) {
        const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (m_saved >= 0 && devNull >= 0) dup2(devNull, STDERR_FILENO);
        if (devNull >= 0) close(devNull);
    }
    ~QuietStandardError() {
        if (m_saved < 0) return;
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int m_saved;
};

}  // namespace

// A failed start leaves no application object behind (the toolkit deletes it).
bool ToolkitSession::IsRunning() { return wxTheApp != nullptr; }

bool ToolkitSession::OnToolkitThread() { return !IsRunning() || wxIsMainThread(); }

bool ToolkitSession::Start(const char* programName) {
    m_strError.clear();
    if (m_bOwned || IsRunning()) return true;
    if (!HasEnv("DISPLAY") && !HasEnv("WAYLAND_DISPLAY")) {
        m_strError = "no display: the dialogs need an X display (set DISPLAY)";
        return false;
    }
    // From the start: the toolkit can assert while it starts, too.
    auto assertLogging = std::make_unique<ScopedAssertLogging>();
    wxApp::SetInstance(new wxApp);  // owned by the toolkit from here on
    static std::string name;
    name = programName != nullptr ? programName : "kesmaterial";
    static char* argv[] = {nullptr, nullptr};
    argv[0] = name.data();
    int argc = 1;
    bool bStarted = false;
    {
        // The toolkit prints its own complaint when it cannot reach the display; the
        // caller's message is the one the user gets.
        QuietStandardError quiet;
        bStarted = wxEntryStart(argc, argv);
    }
    if (!bStarted) {
        m_strError = "cannot open the display " + NamedDisplay() + ": the dialogs cannot run";
        return false;
    }
    m_bOwned = true;
    m_assertLogging = std::move(assertLogging);
    if (!wxTheApp->CallOnInit()) {
        m_strError = "the toolkit did not start";
        return false;
    }
    wxInitAllImageHandlers();
    return true;
}

ToolkitSession::ToolkitSession() : m_signals(std::make_unique<ScopedSignalDispositions>()) {}

ToolkitSession::~ToolkitSession() {
    if (!m_bOwned) return;
    if (wxTheApp != nullptr) wxTheApp->OnExit();
    wxEntryCleanup();
}

}  // namespace kes::ui
