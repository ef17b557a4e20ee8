#pragma once
// What the library dialog's search field and `kesmaterial find` look for: materials whose
// name or abbreviation contains a text, letter case ignored as CompareNoCase ignores it.
//
//   CMaterialMatch match(u"gi");
//   if (match.Matches(pItem)) ...   // "镀锌钢板" with abbreviation "GI" matches

#include <string>
#include <vector>

#include "kes/CString.h"
#include "kesmaterial/CatalogueExport.h"
#include "kesmaterial/KesLong.h"

class CMaterialLibItem;
class CMaterialTypeItem;

class KESMATERIAL_API CMaterialMatch {
public:
    explicit CMaterialMatch(const CString& strText);

    // An empty text matches every material.
    bool IsEmpty() const { return m_strFolded.empty(); }
    bool Matches(CMaterialLibItem* pItem);
    // Many materials in a row: matched[i] is 1 where items[i] matches, 0 elsewhere. Whether
    // any matched.
    bool MatchList(const std::vector<CMaterialLibItem*>& items, std::vector<char>& matched);

private:
    // The abbreviation's property id of the type, looked up once per type in a row.
    bool FindAbbreviation(CMaterialTypeItem* pType, KesLong& nPropId);

    std::u16string m_strFolded;
    CMaterialTypeItem* m_pLastType = nullptr;  // not owned
    KesLong m_nAbbreviationId = 0;
    bool m_bHasAbbreviation = false;
};
