/*
 * Scans the UTF-16 text by hand, copies its numeric prefix into an ASCII string and lets
 * std::from_chars, which ignores the locale, compute the value. The mode matters only after the
 * scan, when it decides whether leftover text spoils the result.
 */
#include "kes/StringUtils.h"

#include <charconv>
#include <string>

namespace StringUtils {

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

double StrToDbl(const CString& text, int mode) {
    const std::u16string& s = text.str();
    std::size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;

    std::string number;  // ASCII copy of the numeric prefix, for from_chars
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) {
        // A plus sign is skipped but not copied, because from_chars does not accept one.
        if (s[i] == u'-') number += '-';
        ++i;
    }
    std::size_t digits = 0;
    while (i < s.size() && IsDigit(s[i])) {
        number += static_cast<char>(s[i++]);
        ++digits;
    }
    if (i < s.size() && s[i] == u'.') {
        number += '.';
        ++i;
        while (i < s.size() && IsDigit(s[i])) {
            number += static_cast<char>(s[i++]);
            ++digits;
        }
    }
    // A lone sign or point is not a number; at least one digit is needed on either side of the
    // point.
    if (digits == 0) return 0.0;
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < s.size() && (s[j] == u'-' || s[j] == u'+')) exponent += static_cast<char>(s[j++]);
        // The exponent counts only if it has a digit. Otherwise i stays at the e, so 12e gives 12
        // as a leading number and 0.0 as a whole text.
        if (j < s.size() && IsDigit(s[j])) {
            while (j < s.size() && IsDigit(s[j])) exponent += static_cast<char>(s[j++]);
            number += exponent;
            i = j;
        }
    }
    if (mode == eWholeText) {
        while (i < s.size() && IsBlank(s[i])) ++i;
        if (i != s.size()) return 0.0;
    }
    double value = 0.0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec != std::errc() || end != number.data() + number.size()) return 0.0;
    return value;
}

}  // namespace StringUtils
