#pragma once
// Texts from a file as messages show them: control characters spelled out, so that every
// message stays on its line whatever a name or a caption holds.

#include <cstdio>
#include <string>
#include <string_view>

#include "kes/CString.h"

namespace kesmaterial::exchange::detail {

inline std::string Shown(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

inline std::string Shown(const CString& text) { return Shown(text.ToUtf8()); }

// In single quotes, as the command line quotes names.
inline std::string Quoted(const CString& text) { return "'" + Shown(text) + "'"; }

}  // namespace kesmaterial::exchange::detail
