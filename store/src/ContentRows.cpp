/*
 * Builds a content from table rows by remembering, for each key, the object made for it and
 * looking up the keys that later rows refer to. A missing library, definition or collection ends
 * the build with ContentDamage, while a record that cannot be placed or read is left out with a
 * reason and the build goes on. Properties and products have to be added before records are asked
 * about, because RecordOwner compares a record's id with those noted so far.
 */
#include "ContentRows.h"

#include <algorithm>

#include "ContentCheck.h"
#include "ValueCodec.h"

namespace kesdpm {

CKesDPMLibraryManager& ContentRows::LibraryOf(int key) const {
    const auto found = m_libraries.find(key);
    if (found == m_libraries.end()) throw ContentDamage{"an entry names a library that is missing"};
    return *found->second;
}

CKesDPMDPD& ContentRows::DefinitionOf(int key) const {
    const auto found = m_dpds.find(key);
    if (found == m_dpds.end()) throw ContentDamage{"an entry belongs to no definition"};
    return *found->second;
}

void ContentRows::Library(int key, const CString& name) {
    m_libraries[key] = m_content.AddLibrary(name, key);
}

void ContentRows::Collection(int key, int libraryKey, const CString& name) {
    m_dpcs[key] = m_content.AddDPC(LibraryOf(libraryKey), name);
}

void ContentRows::Include(int collectionKey, const CString& libraryName) {
    const auto found = m_dpcs.find(collectionKey);
    if (found == m_dpcs.end()) throw ContentDamage{"an include belongs to no collection"};
    m_content.AddInclude(*found->second, libraryName);
}

CKesDPMDPD* ContentRows::Definition(int key, int libraryKey, const CString& name) {
    CKesDPMDPD* dpd = m_content.AddDPD(LibraryOf(libraryKey), name, key);
    // The definition comes from the store's own table, so it is flagged as saved from the start.
    StoreAccess::Saved(*dpd) = true;
    m_dpds[key] = dpd;
    return dpd;
}

// Keeps the set and its range in step; an id missing from the range would get past the test in
// RecordOwner.
void ContentRows::NotePropertyOrProductId(int id) {
    m_propertyAndProductIds.insert(id);
    m_nLowestPropertyOrProductId = std::min(m_nLowestPropertyOrProductId, id);
    m_nHighestPropertyOrProductId = std::max(m_nHighestPropertyOrProductId, id);
}

void ContentRows::Property(int id, int definitionKey, const CString& propertyAlias,
                           const CString& paramAlias, const CString& unit,
                           const CString& defValue) {
    NotePropertyOrProductId(id);
    m_content.AddProperty(DefinitionOf(definitionKey), id, propertyAlias, paramAlias, unit,
                          defValue);
}

void ContentRows::Product(int id, int definitionKey) {
    NotePropertyOrProductId(id);
    m_content.AddProduct(DefinitionOf(definitionKey), id);
}

CKesDPMDPD* ContentRows::RecordOwner(int id, int definitionKey, std::u16string_view guid,
                                     const unsigned char* values, std::size_t size) {
    // Rows of one definition mostly come one after another: its last lookup answers them.
    if (m_pLastOwner == nullptr || definitionKey != m_nLastOwnerKey) {
        // A key that is not found leaves the remembered owner as it was, so a stray row between
        // two rows of one definition does not spoil the shortcut.
        const auto owner = m_dpds.find(definitionKey);
        if (owner == m_dpds.end()) {
            m_content.LeaveOut(id, guid, CString(), "it belongs to no definition");
            return nullptr;
        }
        m_pLastOwner = owner->second;
        m_nLastOwnerKey = definitionKey;
    }
    // If the noted ids run from 1 to 40, a record with id 5000 fails the range test and needs no
    // hash lookup. With none noted the range is INT_MAX to INT_MIN, which no id lies in.
    if (id >= m_nLowestPropertyOrProductId && id <= m_nHighestPropertyOrProductId &&
        m_propertyAndProductIds.count(id) != 0) {
        m_content.LeaveOut(id, guid, StoreAccess::Name(*m_pLastOwner),
                           "its id is a property's or a product's");
        return nullptr;
    }
    if (!ValuesReadable(values, size)) {
        m_content.LeaveOut(id, guid, StoreAccess::Name(*m_pLastOwner), "its values are unreadable");
        return nullptr;
    }
    return m_pLastOwner;
}

void ContentRows::Finish() const {
    // Two records with the same id are not noticed in RecordOwner; they come to light here and
    // refuse the whole content. Call it once all rows are in.
    if (std::string fault = FindContentFault(m_content); !fault.empty()) {
        throw ContentDamage{std::move(fault)};
    }
}

}  // namespace kesdpm
