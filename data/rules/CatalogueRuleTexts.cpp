/*
 * Puts names, values and GUIDs to the tests the catalogue's rules need, the value tests by asking
 * MaterialValueCheck under a fixed row caption that selects the rule, and spells the places named
 * in findings.
 */
#include "CatalogueRuleTexts.h"

#include <algorithm>

#include "kesmaterial/MaterialValueCheck.h"

namespace kescatalogue::detail {

std::string Utf8(const CString& text) { return text.ToUtf8(); }

std::string Utf8(std::u16string_view text) { return CString(std::u16string(text)).ToUtf8(); }

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
    // The four-iterator std::equal also compares lengths, so a mere prefix is unequal; only A to Z
    // are folded, other characters must match exactly.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char16_t x, char16_t y) {
        auto lower = [](char16_t c) {
            return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
        };
        return lower(x) == lower(y);
    });
}

bool HasForbiddenCharacter(const CString& text) {
    return !MaterialValueCheck::Check(u"缩写", text, nullptr, nullptr).bAccepted;
}

bool IsAcceptedNumber(const CString& text) {
    return MaterialValueCheck::Check(u"密度", text, nullptr, nullptr).bAccepted;
}

bool Contains(const CString& text, std::u16string_view part) {
    return std::u16string_view(text.str()).find(part) != std::u16string_view::npos;
}

bool IsCanonicalGuid(std::u16string_view text) {
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // Hyphens stand at these four places; elsewhere only digits and a to f pass, so upper case
        // is refused.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-') {
                return false;
            }
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) {
            return false;
        }
    }
    return true;
}

std::string Item(const std::string& where, const char* list, std::size_t index) {
    return where + "." + list + "[" + std::to_string(index) + "]";
}

}  // namespace kescatalogue::detail
