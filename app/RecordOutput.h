#pragma once
// What the commands print: one record a line, one field a tab, whatever the texts hold, and
// the flush that tells whether all of it got out.

#include <concepts>
#include <ostream>
#include <string>
#include <string_view>

#include "kes/CString.h"

namespace kesmaterial {

// A text as one output field, UTF-8: a backslash becomes \\, a tab \t, a line feed \n, a
// carriage return \r, any other control character (U+0000-U+001F, U+007F-U+009F) \xHH and
// the line and paragraph separators U+2028 and U+2029 \u2028 and \u2029. Everything else
// is printed as it is.
std::string FieldText(std::string_view utf8);
std::string FieldText(const CString& text);

namespace detail {
inline void AppendField(std::string& line, const CString& text) { line += FieldText(text); }
inline void AppendField(std::string& line, std::string_view utf8) { line += FieldText(utf8); }
inline void AppendField(std::string& line, const char* utf8) { line += FieldText(utf8); }
inline void AppendField(std::string& line, const std::string& utf8) { line += FieldText(utf8); }
template <std::integral Number>
void AppendField(std::string& line, Number number) {
    line += std::to_string(number);
}
}  // namespace detail

// Writes the fields, each escaped as FieldText says, separated by tabs and ended by a line
// feed. Texts are CString or UTF-8; numbers are written in decimal.
template <typename... Fields>
void WriteRecord(std::ostream& out, const Fields&... fields) {
    std::string line;
    bool first = true;
    ((line += first ? "" : "\t", first = false, detail::AppendField(line, fields)), ...);
    line += '\n';
    out << line;
}

// Flushes `out`, standard output; false, with the reason in `error`, when something written
// to it was lost.
bool FlushOutput(std::ostream& out, std::string& error);

// Whether standard output is a pipe or socket whose reader went away.
bool OutputReaderGone();
// Ends the process as the standard tools end on a closed pipe: killed by SIGPIPE, without
// a message. Never returns.
[[noreturn]] void EndOnClosedPipe();

}  // namespace kesmaterial
