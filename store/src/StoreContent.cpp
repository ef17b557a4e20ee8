#include "StoreContent.h"

#include <climits>
#include <unordered_set>

#include "Guid.h"

namespace kesdpm {

// Members are initialized in the order the class declares them: the unit object must stay declared
// before the common manager, which is given its pointer.
StoreContent::StoreContent()
    : m_pUnitDPO(StoreAccess::Make<CKesDPMDPOUnit>()),
      m_pCommon(StoreAccess::Make<CKesDPMCommonManager>(m_pUnitDPO.get())),
      m_pTemplates(StoreAccess::Make<CKesDPMTemplateManager>()) {}

StoreContent::~StoreContent() = default;

CKesDPMLibraryManager* StoreContent::AddLibrary(const CString& name, int key) {
    // Libraries and definitions draw from one key counter. After a given key of 7 the next new key
    // is 8; a given key is not checked for duplicates.
    if (key == 0) key = m_nNextKey;
    NoteKey(key);
    m_arrLibrary.push_back(StoreAccess::Make<CKesDPMLibraryManager>(this, key, name));
    return m_arrLibrary.back().get();
}

CKesDPMDPD* StoreContent::AddDPD(CKesDPMLibraryManager& library, const CString& name, int key) {
    if (key == 0) key = m_nNextKey;
    NoteKey(key);
    m_arrDPD.push_back(StoreAccess::Make<CKesDPMDPD>(key, name));
    CKesDPMDPD* dpd = m_arrDPD.back().get();
    StoreAccess::Dpds(library).push_back(dpd);
    return dpd;
}

CKesDPMDPC* StoreContent::AddDPC(CKesDPMLibraryManager& library, const CString& name) {
    m_arrDPC.push_back(StoreAccess::Make<CKesDPMDPC>(name));
    CKesDPMDPC* dpc = m_arrDPC.back().get();
    StoreAccess::Dpcs(library).push_back(dpc);
    return dpc;
}

void StoreContent::AddInclude(CKesDPMDPC& dpc, const CString& libraryName) {
    m_arrInclude.push_back(StoreAccess::Make<CKesDPM_DPC_Include>(libraryName));
    StoreAccess::Includes(dpc).push_back(m_arrInclude.back().get());
}

CKesDPM_DPD_Property* StoreContent::AddProperty(CKesDPMDPD& dpd, int id,
                                                const CString& propertyAlias,
                                                const CString& paramAlias, const CString& unit,
                                                const CString& defValue) {
    NoteObjectId(id);
    m_arrProperty.push_back(
        StoreAccess::Make<CKesDPM_DPD_Property>(id, propertyAlias, paramAlias, unit, defValue));
    StoreAccess::Properties(dpd).push_back(m_arrProperty.back().get());
    return m_arrProperty.back().get();
}

CKesDPM_DPD_Product* StoreContent::AddProduct(CKesDPMDPD& dpd, int id) {
    NoteObjectId(id);
    m_arrProduct.push_back(StoreAccess::Make<CKesDPM_DPD_Product>(id));
    StoreAccess::Products(dpd).push_back(m_arrProduct.back().get());
    return m_arrProduct.back().get();
}

CKesDPM_DPD_Serial* StoreContent::MakeSerial(int id) {
    NoteObjectId(id);
    m_arrSerial.push_back(StoreAccess::Make<CKesDPM_DPD_Serial>(id));
    return m_arrSerial.back().get();
}

void StoreContent::Adopt(CKesDPM_DPD_Serial& serial) {
    // Ownership passes here, so the record must come from new and have no other owner. It joins no
    // definition's list.
    m_arrSerial.emplace_back(&serial);
    StoreAccess::SetObjectId(serial, NewObjectId());
    // NewObjectId does not raise the maximum itself; without this, the next record could get the
    // same id.
    NoteObjectId(serial.GetObjectId());
    StoreAccess::SetGuid(serial, NewGuid());
}

void StoreContent::NoteModified(CKesDPM_DPD_Serial& serial) {
    // Copies the present state and leaves the Modified flag to the caller. A second call before
    // the flag is cleared would list the record twice.
    m_arrModified.push_back({&serial, serial.GetValueSnapshot(), serial.GetProductId(),
                             serial.GetShapeId(), serial.GetImageId()});
}

void StoreContent::ClearModified() {
    // The flags are reached through this list, so they must be reset before it is emptied.
    for (const ModifiedRecord& record : m_arrModified)
        StoreAccess::Modified(*record.serial) = false;
    m_arrModified.clear();
}

void StoreContent::RestoreModified(const std::unordered_set<const CKesDPM_DPD_Serial*>& saved) {
    std::vector<ModifiedRecord> unsaved;
    for (ModifiedRecord& record : m_arrModified) {
        if (saved.count(record.serial) == 0) {
            // The entry moves on with its snapshot, in the same order. If A, B and C changed and
            // only B is not in the saved set, A and C are restored and B alone stays listed.
            unsaved.push_back(std::move(record));
            continue;
        }
        CKesDPM_DPD_Serial& serial = *record.serial;
        StoreAccess::RestoreValues(serial, std::move(record.savedValues));
        StoreAccess::SetIds(serial, record.savedProduct, record.savedShape, record.savedImage);
        StoreAccess::Modified(serial) = false;
    }
    m_arrModified = std::move(unsaved);
}

void StoreContent::LeaveOut(int id, std::u16string_view guid, const CString& definition,
                            std::string problem) {
    NoteObjectId(id);
    LeftOut left;
    left.record.id = id;
    left.record.guid = CString(guid);
    left.record.definition = definition;
    left.record.problem = std::move(problem);
    m_arrDamaged.push_back(std::move(left));
}

void StoreContent::AddUnit(const CString& unitName, const CString& symbol) {
    m_arrUnit.push_back(StoreAccess::Make<CKesDPM_DPOUNIT_Unit>(unitName, symbol));
    StoreAccess::Units(*m_pUnitDPO).push_back(m_arrUnit.back().get());
}

void StoreContent::AddTemplate(const CString& name) {
    StoreAccess::TemplateNames(*m_pTemplates).push_back(name);
}

int StoreContent::NewObjectId() {
    if (m_idSource) {
        if (m_nIdNext >= m_nIdEnd) {
            int first = 0;
            int count = 0;
            if (m_idSource(first, count) && first > 0 && count > 0 && first <= INT_MAX - count) {
                m_nIdNext = first;
                m_nIdEnd = first + count;
            }
        }
        if (m_nIdNext < m_nIdEnd) return m_nIdNext++;
    }
    if (m_nMaxObjectId < INT_MAX) return m_nMaxObjectId + 1;
    std::unordered_set<int> used;
    for (const auto& p : m_arrProperty) used.insert(p->GetObjectId());
    for (const auto& p : m_arrProduct) used.insert(p->GetObjectId());
    for (const auto& s : m_arrSerial) used.insert(s->GetObjectId());
    for (const LeftOut& left : m_arrDamaged) used.insert(left.record.id);
    int id = 1;
    while (used.count(id) != 0) ++id;
    return id;
}

// Names are not kept unique by AddLibrary; among equal ones the first added is found.
CKesDPMLibraryManager* StoreContent::FindLibrary(const CString& name) const {
    for (const auto& library : m_arrLibrary) {
        if (StoreAccess::Name(*library) == name) return library.get();
    }
    return nullptr;
}

}  // namespace kesdpm
