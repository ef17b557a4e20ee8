#pragma once
// The text tests the catalogue's rules make of names, values and GUIDs, and the places they
// name in their findings.

#include <cstddef>
#include <string>
#include <string_view>

#include "kes/CString.h"

namespace kescatalogue::detail {

std::string Utf8(const CString& text);
std::string Utf8(std::u16string_view text);
bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b);
// Whether the material editor accepts a non-empty name or abbreviation: the same checks,
// with no other material to clash with.
bool HasForbiddenCharacter(const CString& text);
// The editor's rule for every row but name and abbreviation.
bool IsAcceptedNumber(const CString& text);
bool Contains(const CString& text, std::u16string_view part);
bool IsCanonicalGuid(std::u16string_view text);
// "where.list[index]"
std::string Item(const std::string& where, const char* list, std::size_t index);

}  // namespace kescatalogue::detail
