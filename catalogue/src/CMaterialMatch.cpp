/*
 * Tells which materials a search text selects: the text is folded once, when the matcher is made,
 * and looked for in a material's name and then in its abbreviation. The matcher can go over a
 * plain vector of materials one by one, or over one list of a type. For a type, PrepareList
 * gathers the names and abbreviations in a search text that the type keeps, so later searches
 * reuse it while it still holds for the list. Materials that could not be entered there are read
 * directly.
 */
#include "kesmaterial/CMaterialMatch.h"

#include <algorithm>
#include <string_view>

#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "CatalogueNames.h"
#include "ListSearchText.h"
#include "MaterialHandles.h"
#include "MatchText.h"
#include "Prefetch.h"

using kesmaterial::detail::ContainsFolded;
using kesmaterial::detail::FoldForMatch;

CMaterialMatch::CMaterialMatch(const CString& strText) {
    m_strFolded.reserve(strText.str().size());
    for (const char16_t ch : strText.str()) m_strFolded.push_back(FoldForMatch(ch));
}

// The answer for the last type is kept, so a run of materials of one type walks its properties
// once.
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
    // Only a true return makes nPropId meaningful: after a type without the property,
    // m_nAbbreviationId still holds the id found for an earlier type.
    nPropId = m_nAbbreviationId;
    return m_bHasAbbreviation;
}

bool CMaterialMatch::Matches(CMaterialLibItem* pItem) {
    if (pItem == nullptr) return false;
    if (IsEmpty()) return true;
    if (ContainsFolded(pItem->NameView(), m_strFolded)) return true;
    CString strHeld;
    return ContainsFolded(AbbreviationOf(pItem, strHeld), m_strFolded);
}

// The view returned may point into strHeld, so the caller must keep strHeld alive and unchanged
// while it uses the view. An empty view can mean that the type has no abbreviation property or the
// material no value for it.
std::u16string_view CMaterialMatch::AbbreviationOf(CMaterialLibItem* pItem, CString& strHeld) {
    KesLong nPropId = 0;
    if (!FindAbbreviation(pItem->m_pTypeItem, nPropId)) return {};
    // Values not made yet are the record's texts as Init read them: read those rather than
    // make every material's values for one keystroke.
    if (!pItem->m_pendingPropIds.IsNull())
        return pItem->m_snapshot.GetValueView(static_cast<int>(nPropId));
    CMaterialLibPropVal* pVal = pItem->GetPropW(nPropId);
    if (pVal == nullptr) return {};
    strHeld = pVal->GetPropVal();
    return strHeld.str();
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
        // The object is asked for twice as far ahead as its values, because finding the values
        // means reading the object. Were kAhead 4, material 8 would be asked for at i = 0 and its
        // values at i = 4.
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

void CMaterialMatch::PrepareList(CMaterialTypeItem& type, bool bSys) {
    std::unique_ptr<kesmaterial::detail::ListSearchText>& pText = type.m_pSearchText[bSys ? 1 : 0];
    if (pText == nullptr) pText = std::make_unique<kesmaterial::detail::ListSearchText>();
    const CMaterialTypeItem::MaterialList& list = bSys ? type.m_arrSys : type.m_arrUser;
    const auto released = [&type] {
        return type.m_pHandles != nullptr ? type.m_pHandles->Released() : 0;
    };
    if (pText->Holds(list, released())) return;
    // Every material gets its handle here: from then on, one that goes is counted.
    pText->Start(list.size(), released());
    CMaterialMatch reader(CString{});
    CString strHeld;
    for (const auto& pOwned : list) {
        CMaterialLibItem* pItem = pOwned.get();
        // Handle 0 marks a material the type cannot name. It is still entered, without texts, so
        // that the entries keep the positions of the list, which MatchList uses to find the
        // material again.
        if (type.HandleOf(pItem) == 0) {
            pText->Add(pItem, true, {}, {});
            continue;
        }
        pText->Add(pItem, false, pItem->NameView(), reader.AbbreviationOf(pItem, strHeld));
    }
    pText->Finish();
}

bool CMaterialMatch::MatchList(CMaterialTypeItem& type, bool bSys, std::vector<char>& matched) {
    const int nCount = std::max(type.GetCount(bSys), 0);
    if (IsEmpty()) {
        matched.assign(static_cast<std::size_t>(nCount), 1);
        return nCount > 0;
    }
    PrepareList(type, bSys);
    const kesmaterial::detail::ListSearchText& text = *type.m_pSearchText[bSys ? 1 : 0];
    bool bAny = text.Match(m_strFolded, matched);
    // The materials the type cannot name are read as they stand.
    for (std::size_t i = 0; i < matched.size(); ++i) {
        if (matched[i] != 2) continue;
        const bool bMatch = Matches(type.GetItem(static_cast<int>(i), bSys));
        matched[i] = bMatch ? 1 : 0;
        bAny = bAny || bMatch;
    }
    return bAny;
}
