#pragma once
// A content built from a store's tables, as both backends keep them: rows that name one
// another by key. Both table readers build through here, so that they refuse the same rows
// in the same words (ContentDamage) and leave out the same records; Finish runs the checks
// every reader runs (ContentCheck).

#include <climits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "StoreContent.h"

namespace kesdpm {

// Rows that do not fit together; each reader tells it as its backend's damage.
struct ContentDamage {
    std::string fault;
};

class ContentRows {
public:
    explicit ContentRows(StoreContent& content) : m_content(content) {}

    // In this order: libraries, then what names them, then what names definitions.
    void Library(int key, const CString& name);
    void Collection(int key, int libraryKey, const CString& name);
    void Include(int collectionKey, const CString& libraryName);
    CKesDPMDPD* Definition(int key, int libraryKey, const CString& name);
    void Property(int id, int definitionKey, const CString& propertyAlias,
                  const CString& paramAlias, const CString& unit, const CString& defValue);
    void Product(int id, int definitionKey);
    // The definition a record's row joins, or null when the record cannot be read (it is
    // then left out of the content with the reason).
    CKesDPMDPD* RecordOwner(int id, int definitionKey, std::u16string_view guid,
                            const unsigned char* values, std::size_t size);
    // Throws ContentDamage for the first fault of the whole content.
    void Finish() const;

private:
    CKesDPMLibraryManager& LibraryOf(int key) const;
    CKesDPMDPD& DefinitionOf(int key) const;
    void NotePropertyOrProductId(int id);

    StoreContent& m_content;
    std::unordered_map<int, CKesDPMLibraryManager*> m_libraries;
    std::unordered_map<int, CKesDPMDPC*> m_dpcs;
    std::unordered_map<int, CKesDPMDPD*> m_dpds;
    std::unordered_set<int> m_propertyAndProductIds;
    // The range of those ids, which most records' ids lie outside of.
    int m_nLowestPropertyOrProductId = INT_MAX;
    int m_nHighestPropertyOrProductId = INT_MIN;
    // The definition of the last record asked about.
    CKesDPMDPD* m_pLastOwner = nullptr;
    int m_nLastOwnerKey = 0;
};

}  // namespace kesdpm
