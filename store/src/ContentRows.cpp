#include "ContentRows.h"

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
    StoreAccess::Saved(*dpd) = true;
    m_dpds[key] = dpd;
    return dpd;
}

void ContentRows::Property(int id, int definitionKey, const CString& propertyAlias,
                           const CString& paramAlias, const CString& unit,
                           const CString& defValue) {
    m_propertyAndProductIds.insert(id);
    m_content.AddProperty(DefinitionOf(definitionKey), id, propertyAlias, paramAlias, unit,
                          defValue);
}

void ContentRows::Product(int id, int definitionKey) {
    m_propertyAndProductIds.insert(id);
    m_content.AddProduct(DefinitionOf(definitionKey), id);
}

CKesDPMDPD* ContentRows::RecordOwner(int id, int definitionKey, std::u16string_view guid,
                                     const unsigned char* values, std::size_t size) {
    const auto owner = m_dpds.find(definitionKey);
    if (owner == m_dpds.end()) {
        m_content.LeaveOut(id, guid, CString(), "it belongs to no definition");
        return nullptr;
    }
    const CString& definition = StoreAccess::Name(*owner->second);
    if (m_propertyAndProductIds.count(id) != 0) {
        m_content.LeaveOut(id, guid, definition, "its id is a property's or a product's");
        return nullptr;
    }
    if (!ValuesReadable(values, size)) {
        m_content.LeaveOut(id, guid, definition, "its values are unreadable");
        return nullptr;
    }
    return owner->second;
}

void ContentRows::Finish() const {
    if (std::string fault = FindContentFault(m_content); !fault.empty()) {
        throw ContentDamage{std::move(fault)};
    }
}

}  // namespace kesdpm
