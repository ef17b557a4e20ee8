#pragma once
// The letter case a search ignores, and the search of a folded text in a text, shared by the
// match of one material and the search texts of a list.

#include <string>
#include <string_view>

#include "kes/CString.h"

namespace kesmaterial::detail {

// CString::FoldCase changes nothing from U+0500 on, Chinese included, and only A-Z below
// U+00C0: a keystroke's search of a large catalogue calls it for only the few characters
// in between.
inline char16_t FoldForMatch(char16_t ch) {
    if (ch < 0xC0) return ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch + 32) : ch;
    if (ch >= 0x500) return ch;
    return CString::FoldCase(ch);
}

// Whether only the character itself folds to ch: Chinese, digits, punctuation. Fold gives
// a-z for A-Z and nothing at or above U+0500 for a character below it.
inline bool FoldsOnlyFromItself(char16_t ch) {
    return ch >= 0x500 || (ch < 0xC0 && (ch < u'a' || ch > u'z'));
}

// Whether `text`, folded, contains `folded` (folded already, not empty).
inline bool ContainsFolded(std::u16string_view text, std::u16string_view folded) {
    if (folded.size() > text.size()) return false;
    const std::size_t last = text.size() - folded.size();
    if (FoldsOnlyFromItself(folded[0])) {
        // A keystroke tries every material: the first character is looked for as it is, and
        // only where it stands is the rest folded.
        for (std::size_t i = 0; i <= last; ++i) {
            if (text[i] != folded[0]) continue;
            std::size_t k = 1;
            while (k < folded.size() && FoldForMatch(text[i + k]) == folded[k]) ++k;
            if (k == folded.size()) return true;
        }
        return false;
    }
    for (std::size_t i = 0; i <= last; ++i) {
        std::size_t k = 0;
        while (k < folded.size() && FoldForMatch(text[i + k]) == folded[k]) ++k;
        if (k == folded.size()) return true;
    }
    return false;
}

}  // namespace kesmaterial::detail
