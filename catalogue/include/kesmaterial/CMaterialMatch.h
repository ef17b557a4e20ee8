#pragma once
/// @file
/// The search of materials by a part of their name or abbreviation.

#include <string>
#include <string_view>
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
    /// A whole list of a type, its system (`bSys`) or its user materials: matched[i] is 1
    /// where GetItem(i, bSys) matches, 0 elsewhere (`matched` is resized to the list).
    /// Whether any matched. The same answers as Matches, read from the folded names and
    /// abbreviations that the type keeps of the list (PrepareList), so that search after
    /// search of a large list reads one small block instead of every material.
    bool MatchList(CMaterialTypeItem& type, bool bSys, std::vector<char>& matched);
    /// Makes the texts that MatchList(type, bSys, ...) reads, unless the type holds them
    /// already: they are made again after the list changed (a material came, went or moved)
    /// or anything a search reads changed (a name, a value, a record's texts), so that a
    /// search never sees an old text. A caller that is about to search the list often (the
    /// library dialog, as it opens) makes them before the first search.
    static void PrepareList(CMaterialTypeItem& type, bool bSys);

private:
    // The abbreviation of a material as a search reads it; a value's text is copied into
    // strHeld, which the view then points into.
    std::u16string_view AbbreviationOf(CMaterialLibItem* pItem, CString& strHeld);
    // The abbreviation's property id of the type, looked up once per type in a row.
    bool FindAbbreviation(CMaterialTypeItem* pType, KesLong& nPropId);

    std::u16string m_strFolded;
    CMaterialTypeItem* m_pLastType = nullptr;  // not owned
    KesLong m_nAbbreviationId = 0;
    bool m_bHasAbbreviation = false;
};
