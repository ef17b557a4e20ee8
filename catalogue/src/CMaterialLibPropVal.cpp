/*
 * Holds one property's text for a material; a setter that changes something marks the value and
 * reports to the owning material, which passes it on to its user list.
 */
#include "kesmaterial/CMaterialLibPropVal.h"

#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialTypeProp.h"
#include "MaterialTextEdits.h"

CMaterialLibPropVal::CMaterialLibPropVal() = default;

// Starts with the definition's default text, unmarked and without an owner.
CMaterialLibPropVal::CMaterialLibPropVal(CMaterialTypeProp* pProp) {
    if (pProp != nullptr) {
        m_nPropId = pProp->GetPropId();
        m_strPropVal = pProp->GetDefaultVal();
    }
}

CMaterialLibPropVal::CMaterialLibPropVal(const CMaterialLibPropVal& other) = default;

// Copies the mark and the owner as they are and reports to neither material, so a caller copying
// between materials must set the owner again.
CMaterialLibPropVal& CMaterialLibPropVal::operator=(CMaterialLibPropVal& other) {
    kesmaterial::detail::NoteMaterialTextEdit();
    m_nMaterialId = other.m_nMaterialId;
    m_nPropId = other.m_nPropId;
    m_strPropVal = other.m_strPropVal;
    m_bModified = other.m_bModified;
    m_pMaterialItem = other.m_pMaterialItem;
    return *this;
}

CMaterialLibPropVal::~CMaterialLibPropVal() = default;

KesLong CMaterialLibPropVal::GetMaterialId() { return m_nMaterialId; }

void CMaterialLibPropVal::SetMaterialId(KesLong nMaterialId) {
    if (nMaterialId == m_nMaterialId) return;
    m_nMaterialId = nMaterialId;
    m_bModified = true;
    NoteChanged();
}

KesLong CMaterialLibPropVal::GetPropId() { return m_nPropId; }

void CMaterialLibPropVal::SetPropId(KesLong nPropId) {
    if (nPropId == m_nPropId) return;
    // The id decides which value GetPropW finds, so changing it can change what a search reads.
    kesmaterial::detail::NoteMaterialTextEdit();
    m_nPropId = nPropId;
    m_bModified = true;
    NoteChanged();
}

CString CMaterialLibPropVal::GetPropVal() { return m_strPropVal; }

void CMaterialLibPropVal::SetPropVal(CString strPropVal) {
    if (strPropVal == m_strPropVal) return;
    kesmaterial::detail::NoteMaterialTextEdit();
    m_strPropVal = std::move(strPropVal);
    m_bModified = true;
    NoteChanged();
}

bool CMaterialLibPropVal::IsModified() { return m_bModified; }
void CMaterialLibPropVal::SetModified(bool bModified) {
    m_bModified = bModified;
    if (bModified) NoteChanged();
}

// Without an owner the mark stays here until AddProp looks at it.
void CMaterialLibPropVal::NoteChanged() {
    if (m_pMaterialItem != nullptr) m_pMaterialItem->NoteChanged();
}

CMaterialLibItem* CMaterialLibPropVal::GetMaterialItem() { return m_pMaterialItem; }
// AddProp does not set the owner, so call this before it; otherwise the material is flagged as
// holding an unlinked value.
void CMaterialLibPropVal::SetMaterialItem(CMaterialLibItem* pItem) { m_pMaterialItem = pItem; }
