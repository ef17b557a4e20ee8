/*
 * Holds one material of the catalogue and builds its parts as late as it can. Init takes a
 * snapshot of the store's record; the GUID, and after TakeNameFromSnapshot the name, are read as
 * views into it until a different text is set. Property values wait as a list of ids until
 * EnsureValues makes them. The setters of the ids, the texts and the system and fire flags ignore
 * an equal value; otherwise they mark the material modified and report through NoteChanged to the
 * type whose user list holds it.
 */
#include "kesmaterial/CMaterialLibItem.h"

#include <new>
#include <utility>

#include "kesdpm/CKesDPMDPD.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/CMaterialTypeProp.h"
#include "CatalogueNames.h"
#include "MaterialHandles.h"
#include "MaterialPool.h"
#include "MaterialTextEdits.h"
#include "MaterialTypeLink.h"
#include "PropIdList.h"

// Allocated by Own at the first write, so a material that still reads both texts from its snapshot
// can do without it; readers must allow for null.
struct CMaterialLibItem::OwnTexts {
    CString name;
    CString guid;
};

CMaterialLibItem::CMaterialLibItem() = default;

CMaterialLibItem::OwnTexts& CMaterialLibItem::Own() {
    if (m_pOwnTexts == nullptr) m_pOwnTexts = std::make_unique<OwnTexts>();
    return *m_pOwnTexts;
}

void* CMaterialLibItem::operator new(std::size_t size) {
    static_assert(alignof(CMaterialLibItem) <= alignof(void*),
                  "the material pool packs its blocks at pointer alignment");
    // A class made from this one has a size of its own and takes the general allocator.
    if (size != sizeof(CMaterialLibItem)) return ::operator new(size);
    return kesmaterial::detail::AllocateMaterial(size);
}

// The size test has to mirror the one in operator new, so that a block goes back to the allocator
// it came from.
void CMaterialLibItem::operator delete(void* block, std::size_t size) noexcept {
    if (size != sizeof(CMaterialLibItem)) {
        ::operator delete(block);
        return;
    }
    kesmaterial::detail::FreeMaterial(block, size);
}

CMaterialLibItem::~CMaterialLibItem() {
    if (m_bWaitingForAdd && m_pMadeBy != nullptr) m_pMadeBy->ForgetWaiting(this);
    // The slot is kept plus one, so that 0 can mean no handle: a stored 1 releases slot 0.
    if (m_nHandleSlot != 0 && m_pMadeBy != nullptr && m_pMadeBy->m_pHandles != nullptr)
        m_pMadeBy->m_pHandles->Release(m_nHandleSlot - 1);
    ReleaseValues();
}

// Takes the other's values and marks but not its snapshot: name and GUID come over as texts. The
// type item is set before the name, because SetMaterialName finds the name property through it.
CMaterialLibItem& CMaterialLibItem::operator=(CMaterialLibItem& other) {
    // Copying into itself would destroy the values it copies from.
    if (this == &other) return *this;
    kesmaterial::detail::NoteMaterialTextEdit();

    m_pSerial = other.m_pSerial;
    m_pTypeItem = other.m_pTypeItem;
    SetGUID(CString(other.GuidView()));
    DeleteAll();
    other.EnsureValues();
    for (const auto& pSource : other.m_arrPropVal) {
        auto pVal = std::make_unique<CMaterialLibPropVal>();
        if (pSource != nullptr) *pVal = *pSource;
        // The value assignment also copied the source's owner; without this line, later edits of
        // the copy would be reported to the other material.
        pVal->SetMaterialItem(this);
        m_arrPropVal.push_back(std::move(pVal));
    }
    SetMaterialId(other.m_nMaterialId);
    SetMaterialName(CString(other.NameView()));
    SetTypeId(other.m_nTypeId);
    SetIsSys(other.m_bSys);
    m_bModified = other.m_bModified;
    // After the plain copy of the flag, so a differing fire flag leaves the target marked.
    SetIsFire(other.m_bFire);
    // It may hold the other's record now, and its plain-copied marks told nobody.
    NoteRecordChanged();
    return *this;
}

// Loads the material from a record without marking it modified. The type item must be set
// beforehand: without one no property ids become pending and the material has no values. A null
// serial returns false with the id, texts and values left as they were.
bool CMaterialLibItem::Init(CKesDPM_DPD_Serial* pSerial, KesLong nTypeId) {
    // A material that holds nothing yet (one a list loads) has nothing a search read.
    if (m_pSerial != nullptr || !m_arrPropVal.empty() || !NameView().empty())
        kesmaterial::detail::NoteMaterialTextEdit();
    m_pSerial = pSerial;
    if (pSerial == nullptr) return false;

    AssignMaterialId(pSerial->GetProductId());
    // The name may still be a view into the old snapshot, so it is copied out before that snapshot
    // is replaced.
    KeepNameOfSnapshot();
    m_snapshot = pSerial->GetValueSnapshot();
    m_bGuidFromSnapshot = true;
    if (m_pOwnTexts != nullptr) m_pOwnTexts->guid.Empty();
    m_nTypeId = nTypeId;
    m_bModified = false;

    // Must come before the new ids are set, since it clears the pending ones too.
    ReleaseValues();
    if (m_pTypeItem != nullptr) {
        const auto& propIds = kesmaterial::detail::MaterialTypeLink::PropIds(*m_pTypeItem);
        if (!propIds.IsEmpty()) m_pendingPropIds = propIds;
    }
    return true;
}

// The view points into the snapshot or the own text and holds only until that changes; the getters
// hand out a copy.
std::u16string_view CMaterialLibItem::NameView() const {
    if (m_bNameFromSnapshot) return m_snapshot.GetValueView(m_nNameColumn);
    return m_pOwnTexts != nullptr ? std::u16string_view(m_pOwnTexts->name.str())
                                  : std::u16string_view();
}

std::u16string_view CMaterialLibItem::GuidView() const {
    if (m_bGuidFromSnapshot) return m_snapshot.GetGuidView();
    return m_pOwnTexts != nullptr ? std::u16string_view(m_pOwnTexts->guid.str())
                                  : std::u16string_view();
}

// Unlike AssignName, this notes no text edit and tells no type about the new name.
void CMaterialLibItem::TakeNameFromSnapshot(int nColumn) {
    if (m_pOwnTexts != nullptr) m_pOwnTexts->name.Empty();
    m_nNameColumn = nColumn;
    m_bNameFromSnapshot = true;
}

void CMaterialLibItem::KeepNameOfSnapshot() {
    if (!m_bNameFromSnapshot) return;
    Own().name = CString(m_snapshot.GetValueView(m_nNameColumn));
    m_bNameFromSnapshot = false;
}

// Turns the pending ids into values, in their order, after those already held. Methods that count,
// find or add values call this first; with nothing pending it returns at once.
void CMaterialLibItem::EnsureValues() {
    if (m_pendingPropIds.IsNull()) return;
    // Taken out first: nothing below may find the values pending again.
    const kesmaterial::detail::PropIdRef propIds = std::move(m_pendingPropIds);
    const std::vector<KesLong>& ids = propIds.Get()->ids;
    const CKesDPMValueSnapshot& values = m_snapshot;
    m_arrPropVal.reserve(m_arrPropVal.size() + ids.size());
    // m_nMaterialId is still the one Init read: every change of it makes the values first.
    for (const KesLong nPropId : ids) {
        // Set in place: the made values are as the record holds them, no change to note.
        auto pVal = std::make_unique<CMaterialLibPropVal>();
        pVal->m_nMaterialId = m_nMaterialId;
        pVal->m_nPropId = nPropId;
        pVal->m_strPropVal = values.GetValue(nPropId);
        pVal->m_pMaterialItem = this;
        m_arrPropVal.push_back(std::move(pVal));
    }
}

bool CMaterialLibItem::AnyValueModified() {
    // Values not made yet are as Init read them: unmarked.
    for (const auto& pVal : m_arrPropVal) {
        if (pVal != nullptr && pVal->IsModified()) return true;
    }
    return false;
}

CKesDPM_DPD_Serial* CMaterialLibItem::GetSerial() { return m_pSerial; }
void CMaterialLibItem::SetSerial(CKesDPM_DPD_Serial* pSerial) {
    if (pSerial == m_pSerial) return;
    m_pSerial = pSerial;
    // The list is told, but the material is not marked modified: its own data did not change.
    NoteRecordChanged();
}

KesLong CMaterialLibItem::GetMaterialId() { return m_nMaterialId; }

void CMaterialLibItem::SetMaterialId(KesLong nMaterialId) {
    if (nMaterialId == m_nMaterialId) return;
    // Made while the old id still stands, so that the loop below sees a difference and marks them.
    // Going from 0 to 7, each value is made with 0, then set to 7 and marked; made afterwards,
    // they would hold 7 unmarked.
    EnsureValues();
    AssignMaterialId(nMaterialId);
    m_bModified = true;
    NoteChanged();
    for (const auto& pVal : m_arrPropVal) {
        if (pVal != nullptr) pVal->SetMaterialId(nMaterialId);
    }
}

CString CMaterialLibItem::GetMaterialName() { return CString(NameView()); }

// The name is held twice, in the material and in its name property's value, and this sets both.
// Writing to the value alone does not rename the material.
void CMaterialLibItem::SetMaterialName(CString strName) {
    if (std::u16string_view(strName.str()) == NameView()) return;
    if (CMaterialLibPropVal* pVal = GetPropW(kesmaterial::detail::kNameProperty))
        pVal->SetPropVal(strName);
    AssignName(std::move(strName));
    m_bModified = true;
    NoteChanged();
}

KesLong CMaterialLibItem::GetTypeId() { return m_nTypeId; }

void CMaterialLibItem::SetTypeId(KesLong nTypeId) {
    if (nTypeId == m_nTypeId) return;
    m_nTypeId = nTypeId;
    m_bModified = true;
    NoteChanged();
}

bool CMaterialLibItem::IsSys() { return m_bSys; }

void CMaterialLibItem::SetIsSys(bool bSys) {
    if (bSys == m_bSys) return;
    m_bSys = bSys;
    m_bModified = true;
    NoteChanged();
}

bool CMaterialLibItem::IsFire() { return m_bFire; }

void CMaterialLibItem::SetIsFire(bool bFire) {
    if (bFire == m_bFire) return;
    m_bFire = bFire;
    m_bModified = true;
    NoteChanged();
}

CString CMaterialLibItem::GetGUID() { return CString(GuidView()); }

void CMaterialLibItem::SetGUID(CString strGUID) {
    if (std::u16string_view(strGUID.str()) == GuidView()) return;
    Own().guid = std::move(strGUID);
    m_bGuidFromSnapshot = false;
    m_bModified = true;
    NoteChanged();
}

bool CMaterialLibItem::IsModified() { return m_bModified; }
// Clearing the mark is reported to nobody and leaves the values' own marks standing.
void CMaterialLibItem::SetModified(bool bModified) {
    m_bModified = bModified;
    if (bModified) NoteChanged();
}

// A material outside a user list has no owner here, so its changes stay with its own mark.
void CMaterialLibItem::NoteChanged() {
    if (m_pUserListOwner != nullptr) m_pUserListOwner->NoteUserMaterialChanged(this);
}

void CMaterialLibItem::NoteRecordChanged() {
    if (m_pUserListOwner != nullptr) m_pUserListOwner->NoteUserListChanged();
}

CMaterialTypeItem* CMaterialLibItem::GetTypeItem() { return m_pTypeItem; }
void CMaterialLibItem::SetTypeItem(CMaterialTypeItem* pTypeItem) {
    // The type is where a search looks for the abbreviation's property.
    if (pTypeItem != m_pTypeItem) kesmaterial::detail::NoteMaterialTextEdit();
    m_pTypeItem = pTypeItem;
}

int CMaterialLibItem::GetCount() {
    EnsureValues();
    return static_cast<int>(m_arrPropVal.size());
}

CMaterialLibPropVal* CMaterialLibItem::GetItem(int i) {
    // GetCount makes the pending values, so the index is tested against the full list. The entry
    // returned can still be null if AddProp was given null.
    if (i < 0 || i >= GetCount()) return nullptr;
    return m_arrPropVal[static_cast<std::size_t>(i)].get();
}

// Takes ownership of the value. Pending values are made first so that they keep their places ahead
// of the new one.
void CMaterialLibItem::AddProp(CMaterialLibPropVal* pVal) {
    EnsureValues();
    kesmaterial::detail::NoteMaterialTextEdit();
    m_arrPropVal.emplace_back(pVal);
    // A value that names another material (or none) tells this one nothing of its changes:
    // every save of its list goes through the whole list.
    if (pVal != nullptr && pVal->GetMaterialItem() != this) m_bUnlinkedValue = true;
    // A value marked before it was added could not report to this list, so its mark is passed on
    // now.
    if (pVal != nullptr && pVal->IsModified()) NoteChanged();
    NoteRecordChanged();
}

// With two values of the same property, the first one is found.
CMaterialLibPropVal* CMaterialLibItem::GetPropW(KesLong nPropId) {
    EnsureValues();
    for (const auto& pVal : m_arrPropVal) {
        if (pVal != nullptr && pVal->GetPropId() == nPropId) return pVal.get();
    }
    return nullptr;
}

// Goes from name to property id through the type's definitions, then from id to value. The first
// definition of that name decides: if the material has no value for it, the result is null.
CMaterialLibPropVal* CMaterialLibItem::GetPropW(CString strName) {
    // Without values no name can find one; the search of the definitions is skipped.
    if (m_pTypeItem == nullptr || (m_arrPropVal.empty() && m_pendingPropIds.IsNull())) {
        return nullptr;
    }
    const int nCount = m_pTypeItem->GetCountProp();
    for (int i = 0; i < nCount; ++i) {
        CMaterialTypeProp* pProp = m_pTypeItem->GetItemProp(i);
        if (pProp->GetPropName() == strName) return GetPropW(pProp->GetPropId());
    }
    return nullptr;
}

// Notes the text edit that ReleaseValues leaves out, but neither marks the material modified nor
// tells its list.
void CMaterialLibItem::DeleteAll() {
    kesmaterial::detail::NoteMaterialTextEdit();
    ReleaseValues();
}

void CMaterialLibItem::ReleaseValues() {
    // Ids left pending would bring the values back at the next EnsureValues.
    m_pendingPropIds.Reset();
    for (auto& pVal : m_arrPropVal) pVal.reset();
    m_arrPropVal.clear();
}

void CMaterialLibItem::AssignName(CString strName) {
    kesmaterial::detail::NoteMaterialTextEdit();
    // Brings the old name into own.name, which is passed on below. Renaming "A" to "B" then
    // reports "A" and "B"; without this step the old name would be reported as empty.
    KeepNameOfSnapshot();
    OwnTexts& own = Own();
    if (m_pUserListOwner != nullptr) {
        kesmaterial::detail::MaterialTypeLink::NameChanged(*m_pUserListOwner, own.name, strName);
    } else if (m_bWaitingForAdd && m_pMadeBy != nullptr) {
        kesmaterial::detail::MaterialTypeLink::WaitingNameChanged(*m_pMadeBy, own.name, strName);
    }
    own.name = std::move(strName);
}

// Sets no mark, so Init can use it too. The list hears of the change before the old id is
// overwritten.
void CMaterialLibItem::AssignMaterialId(KesLong nMaterialId) {
    if (m_pUserListOwner != nullptr) {
        kesmaterial::detail::MaterialTypeLink::IdChanged(*m_pUserListOwner, m_nMaterialId,
                                                         nMaterialId);
    }
    m_nMaterialId = nMaterialId;
}
