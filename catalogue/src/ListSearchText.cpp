#include "ListSearchText.h"

#include "MatchText.h"

namespace kesmaterial::detail {

void ListSearchText::Start(std::size_t nCount, std::uint64_t nReleased) {
    m_bFilled = false;
    m_nEdits = MaterialTextEdits();
    m_nReleased = nReleased;
    m_items.clear();
    m_entries.clear();
    m_text.clear();
    m_items.reserve(nCount);
    m_entries.reserve(nCount);
    // A name and an abbreviation are some twenty characters: one allocation, usually.
    m_text.reserve(nCount * 24);
}

void ListSearchText::Add(CMaterialLibItem* pItem, bool bLive, std::u16string_view name,
                         std::u16string_view abbreviation) {
    m_items.push_back(pItem);
    if (bLive) {
        m_entries.push_back({0, kLive, 0});
        return;
    }
    const std::size_t begin = m_text.size();
    m_text.append(name);
    m_text.append(abbreviation);
    // Most characters fold to themselves (Chinese, digits, punctuation): only A-Z and the
    // letters from U+00C0 to U+04FF are looked at twice.
    for (std::size_t i = begin; i < m_text.size(); ++i) {
        const char16_t ch = m_text[i];
        if (ch >= u'A' && ch < 0x500 && (ch <= u'Z' || ch >= 0xC0)) m_text[i] = FoldForMatch(ch);
    }
    m_entries.push_back({static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(name.size()),
                         static_cast<std::uint32_t>(abbreviation.size())});
}

void ListSearchText::Finish() {
    // A change made while it was filled leaves it to be made again.
    m_bFilled = m_nEdits == MaterialTextEdits();
}

bool ListSearchText::Match(std::u16string_view folded, std::vector<char>& matched) const {
    matched.assign(m_entries.size(), 0);
    bool bAny = false;
    const char16_t* text = m_text.data();
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        if (entry.nameUnits == kLive) {
            matched[i] = 2;
            continue;
        }
        const bool bMatch =
            ContainsFolded({text + entry.begin, entry.nameUnits}, folded) ||
            ContainsFolded({text + entry.begin + entry.nameUnits, entry.abbreviationUnits}, folded);
        matched[i] = bMatch ? 1 : 0;
        bAny = bAny || bMatch;
    }
    return bAny;
}

}  // namespace kesmaterial::detail
