#pragma once
/// @file
/// The search of materials by a part of their name or abbreviation.

#include <string>
#include <vector>

#include "kes/CString.h"
#include "kesmaterial/CatalogueExport.h"
#include "kesmaterial/KesLong.h"

class CMaterialLibItem;
class CMaterialTypeItem;

/// What the library dialog's search field and `kesmaterial find` look for: materials whose
/// name or abbreviation ("缩写") contains a text, letter case ignored as
/// CString::CompareNoCase ignores it.
///
/// @code
/// CMaterialMatch match(u"gi");
/// if (match.Matches(pItem)) ...   // "镀锌钢板" with abbreviation "GI" matches
/// @endcode
///
/// It keeps the last type it looked at (not owned), so one match is used on one thread,
/// over materials of a catalogue that outlives it.
class KESMATERIAL_API CMaterialMatch {
public:
    /// A search for `strText`, taken as it is (no blanks trimmed).
    explicit CMaterialMatch(const CString& strText);

    /// An empty text matches every material.
    bool IsEmpty() const { return m_strFolded.empty(); }
    /// Whether the material's name or abbreviation contains the text; false for null.
    bool Matches(CMaterialLibItem* pItem);
    /// Many materials in a row: matched[i] is 1 where items[i] matches, 0 elsewhere
    /// (`matched` is resized to the items). Whether any matched.
    bool MatchList(const std::vector<CMaterialLibItem*>& items, std::vector<char>& matched);

private:
    // The abbreviation's property id of the type, looked up once per type in a row.
    bool FindAbbreviation(CMaterialTypeItem* pType, KesLong& nPropId);

    std::u16string m_strFolded;
    CMaterialTypeItem* m_pLastType = nullptr;  // not owned
    KesLong m_nAbbreviationId = 0;
    bool m_bHasAbbreviation = false;
};
