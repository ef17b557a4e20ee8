#include "AssertLogging.h"

#include <cstdio>
#include <string>

#include "Hooks.h"
#include "Toolkit.h"

namespace kes::ui {

namespace {

void LogAssertion(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
    wxString text = wxString::Format("%s:%d: %s: %s", file, line, func, cond);
    if (!msg.empty()) text += ": " + msg;
    // One write, so that a line from another thread cannot come in between.
    const std::string out = "kesmaterial: toolkit assertion failed: " + text.utf8_string() + "\n";
    std::fputs(out.c_str(), stderr);
    std::fflush(stderr);
    RunAssertHook(FromWx(text));
}

}  // namespace

ScopedAssertLogging::ScopedAssertLogging() : m_previous(wxSetAssertHandler(&LogAssertion)) {}

ScopedAssertLogging::~ScopedAssertLogging() { wxSetAssertHandler(m_previous); }

}  // namespace kes::ui
