/*
 * Replaces each UTF-16 unit of a text with exactly one drawable unit, so the copy returned is as
 * long as the text passed in.
 */
#include "VisibleText.h"

namespace kes::ui {

namespace {
char16_t VisibleSymbol(char16_t ch) {
    if (ch < 0x20) return static_cast<char16_t>(0x2400 + ch);
    if (ch == 0x7F) return u'\u2421';
    if (ch >= 0x80 && ch <= 0x9F) return u'\u2370';
    if (ch == 0x2028) return u'\u2424';
    if (ch == 0x2029) return u'\u00B6';
    return ch;
}
}  // namespace

CString VisibleText(const CString& text) {
    std::u16string shown = text.str();
    for (char16_t& ch : shown) ch = VisibleSymbol(ch);
    return CString(std::move(shown));
}

}  // namespace kes::ui
