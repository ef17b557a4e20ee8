#include "kesmaterial/CMaterialMatch.h"

#include <algorithm>
#include <string_view>

#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "CatalogueNames.h"
#include "Prefetch.h"

namespace {

// CString::FoldCase changes nothing from U+0500 on, Chinese included, and only A-Z below
// U+00C0: a keystroke's search of a large catalogue calls it for only the few characters
// in between.
char16_t Fold(char16_t ch) {
    if (ch < 0xC0) return ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch + 32) : ch;
    if (ch >= 0x500) return ch;
    return CString::FoldCase(ch);
}

// Whether only the character itself folds to ch: Chinese, digits, punctuation. Fold gives
// a-z for A-Z and nothing at or above U+0500 for a character below it.
bool FoldsOnlyFromItself(char16_t ch) {
    return ch >= 0x500 || (ch < 0xC0 && (ch < u'a' || ch > u'z'));
}

bool ContainsFolded(std::u16string_view text, const std::u16string& folded) {
    if (folded.size() > text.size()) return false;
    const std::size_t last = text.size() - folded.size();
    if (FoldsOnlyFromItself(folded[0])) {
        // A keystroke tries every material: the first character is looked for as it is, and
        // only where it stands is the rest folded.
        for (std::size_t i = 0; i <= last; ++i) {
            if (text[i] != folded[0]) continue;
            std::size_t k = 1;
            while (k < folded.size() && Fold(text[i + k]) == folded[k]) ++k;
            if (k == folded.size()) return true;
        }
        return false;
    }
    for (std::size_t i = 0; i <= last; ++i) {
        std::size_t k = 0;
        while (k < folded.size() && Fold(text[i + k]) == folded[k]) ++k;
        if (k == folded.size()) return true;
    }
    return false;
}

}  // namespace

CMaterialMatch::CMaterialMatch(const CString& strText) {
    m_strFolded.reserve(strText.str().size());
    for (const char16_t ch : strText.str()) m_strFolded.push_back(Fold(ch));
}

bool CMaterialMatch::FindAbbreviation(CMaterialTypeItem* pType, KesLong& nPropId) {
    if (pType != m_pLastType) {
        m_pLastType = pType;
        m_bHasAbbreviation = false;
        const int nCount = pType != nullptr ? pType->GetCountProp() : 0;
        for (int i = 0; i < nCount; ++i) {
            CMaterialTypeProp* pProp = pType->GetItemProp(i);
            if (pProp != nullptr &&
                pProp->GetPropName() == kesmaterial::detail::kAbbreviationProperty) {
                m_nAbbreviationId = pProp->GetPropId();
                m_bHasAbbreviation = true;
                break;
            }
        }
    }
    nPropId = m_nAbbreviationId;
    return m_bHasAbbreviation;
}

bool CMaterialMatch::Matches(CMaterialLibItem* pItem) {
    if (pItem == nullptr) return false;
    if (IsEmpty()) return true;
    if (ContainsFolded(pItem->NameView(), m_strFolded)) return true;

    KesLong nPropId = 0;
    if (!FindAbbreviation(pItem->m_pTypeItem, nPropId)) return false;
    // Values not made yet are the record's texts as Init read them: read those rather than
    // make every material's values for one keystroke.
    if (!pItem->m_pendingPropIds.IsNull()) {
        return ContainsFolded(pItem->m_snapshot.GetValueView(static_cast<int>(nPropId)),
                              m_strFolded);
    }
    CMaterialLibPropVal* pVal = pItem->GetPropW(nPropId);
    return pVal != nullptr && ContainsFolded(pVal->GetPropVal().str(), m_strFolded);
}

// The first keystroke of a search looks at every material: each one and its value block lie
// apart in memory, and asking for them ahead keeps the processor from waiting on each.
bool CMaterialMatch::MatchList(const std::vector<CMaterialLibItem*>& items,
                               std::vector<char>& matched) {
    constexpr std::size_t kAhead = kesmaterial::detail::kMatchPrefetchAhead;
    const std::size_t nCount = items.size();
    matched.assign(nCount, 0);
    bool bAny = false;
    for (std::size_t i = 0; i < nCount; ++i) {
        if (i + 2 * kAhead < nCount && items[i + 2 * kAhead] != nullptr) {
            kesmaterial::detail::PrefetchObject(items[i + 2 * kAhead], sizeof(CMaterialLibItem));
        }
        if (i + kAhead < nCount && items[i + kAhead] != nullptr)
            items[i + kAhead]->m_snapshot.PrefetchValues();
        const bool bMatch = Matches(items[i]);
        matched[i] = bMatch ? 1 : 0;
        bAny = bAny || bMatch;
    }
    return bAny;
}
