#pragma once
// A count of the changes to what a search of materials reads (a name, a value or its
// property, the record's texts, the type a material asks for its abbreviation), in every
// catalogue of the process. A list's search texts (ListSearchText) hold while the count
// stands; a change anywhere makes them again at the next search, which is rare beside the
// keystrokes that read them. Materials made or loaded since are told by their handles, not
// here, so that the catalogues that lookups build on other threads never move it.

#include <cstdint>

namespace kesmaterial::detail {

std::uint64_t MaterialTextEdits() noexcept;
void NoteMaterialTextEdit() noexcept;

}  // namespace kesmaterial::detail
