#pragma once
// A toolkit assertion is a fault of this program or of the toolkit, never of the user. The
// toolkit's own handler shows it in an English box whose Stop ends the process (in a host:
// the design program, with its unsaved work); while the layer's windows are up it is written
// to standard error instead, and the program goes on.

#include <wx/debug.h>

namespace kes::ui {

// Installs the logging handler for its lifetime and gives the previous one back after.
// Lifetimes nest (a dialog inside a session, a dialog inside a dialog).
class ScopedAssertLogging {
public:
    ScopedAssertLogging();
    ~ScopedAssertLogging();
    ScopedAssertLogging(const ScopedAssertLogging&) = delete;
    ScopedAssertLogging& operator=(const ScopedAssertLogging&) = delete;

private:
    wxAssertHandler_t m_previous;
};

}  // namespace kes::ui
