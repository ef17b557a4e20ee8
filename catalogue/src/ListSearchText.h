#pragma once
// The texts a search reads of one list of a type (each material's name and abbreviation),
// folded and laid end to end in one block, so that a keystroke in the library dialog's search
// reads that block instead of every material and its record, which lie apart in memory
// (bench/README.md, (h)). They hold while the list has the same materials at the same
// addresses, no material of the type went (so that no address names a new material), and
// nothing that a search reads changed anywhere (MaterialTextEdits).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "MaterialTextEdits.h"

class CMaterialLibItem;
class CMaterialTypeItem;

namespace kesmaterial::detail {

class ListSearchText {
public:
    // Whether it holds the texts of this list as it stands; nReleased: the type's count of
    // materials that went (MaterialHandles::Released).
    template <class List>
    bool Holds(const List& list, std::uint64_t nReleased) const {
        if (!m_bFilled || m_nEdits != MaterialTextEdits() || m_nReleased != nReleased ||
            list.size() != m_items.size())
            return false;
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            if (list[i].get() != m_items[i]) return false;
        }
        return true;
    }
    // Emptied, to be filled with Add in the list's order.
    void Start(std::size_t nCount, std::uint64_t nReleased);
    // The next material, its name and its abbreviation as a search reads them; bLive for one
    // the type cannot name (no handle), which is then matched as it stands at each search.
    void Add(CMaterialLibItem* pItem, bool bLive, std::u16string_view name,
             std::u16string_view abbreviation);
    // Filled: it holds from here until the list or a text changes.
    void Finish();
    // The materials whose name or abbreviation contains `folded` (folded, not empty):
    // matched[i] is 1 for a match, 0 otherwise, and 2 where the i-th material is to be
    // matched as it stands. Whether any matched.
    bool Match(std::u16string_view folded, std::vector<char>& matched) const;

private:
    static constexpr std::uint32_t kLive = 0xFFFFFFFFU;
    struct Entry {
        std::uint32_t begin;  // in m_text; the abbreviation follows the name
        std::uint32_t nameUnits;
        std::uint32_t abbreviationUnits;
    };
    std::vector<CMaterialLibItem*> m_items;
    std::vector<Entry> m_entries;  // nameUnits kLive for a material matched as it stands
    std::u16string m_text;
    std::uint64_t m_nEdits = 0;
    std::uint64_t m_nReleased = 0;
    bool m_bFilled = false;
};

}  // namespace kesmaterial::detail
