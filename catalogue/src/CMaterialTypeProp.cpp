/*
 * Copies one property definition out of the store into plain members, which the getters then
 * return without going back to the store. Init has to run first for the id, name, unit and default
 * value to be filled. The type id is not part of that and comes through SetTypeId.
 */
#include "kesmaterial/CMaterialTypeProp.h"

#include "kesdpm/CKesDPMDPD.h"
#include "kesdpm/CKesDPMManager.h"

CMaterialTypeProp::CMaterialTypeProp() = default;
CMaterialTypeProp::CMaterialTypeProp(const CMaterialTypeProp& other) = default;
CMaterialTypeProp& CMaterialTypeProp::operator=(const CMaterialTypeProp& other) = default;
CMaterialTypeProp::~CMaterialTypeProp() = default;

bool CMaterialTypeProp::Init(CKesDPM_DPD_Property* pProperty, CKesDPMManager* pDPMManager) {
    m_pDPMManager = pDPMManager;
    m_pProperty = pProperty;
    // Both pointers are already replaced here, while the id and texts keep what they held before
    // the call.
    if (pProperty == nullptr) return false;

    m_nPropId = pProperty->GetObjectId();
    m_strPropName = pProperty->GetPropertyAlias();
    m_strUnit = pProperty->GetUnit();
    if (!m_strUnit.IsEmpty() && m_pDPMManager != nullptr) {
        // Show the unit's symbol where the unit catalogue knows the unit; else the stored text.
        CKesDPMCommonManager* pCommon = m_pDPMManager->GetCommonManager();
        CKesDPMDPOUnit* pUnits = pCommon != nullptr ? pCommon->GetUnitDPO() : nullptr;
        if (pUnits != nullptr) {
            CKesDPM_DPOUNIT_Unit* pUnit = nullptr;
            pUnits->GetUnit(m_strUnit, pUnit, 0);
            // Until this point m_strUnit is the lookup key; afterwards it holds the symbol, which
            // RowCaption puts in brackets behind the name. A failed lookup leaves the key as the
            // text.
            if (pUnit != nullptr) m_strUnit = pUnit->GetSymbol();
        }
    }
    m_strDefaultVal = pProperty->GetDefValue();
    return true;
}

KesLong CMaterialTypeProp::GetPropId() { return m_nPropId; }
KesLong CMaterialTypeProp::GetTypeId() { return m_nTypeId; }
void CMaterialTypeProp::SetTypeId(KesLong nTypeId) { m_nTypeId = nTypeId; }
KesLong CMaterialTypeProp::GetDataType() { return m_nDataType; }
KesLong CMaterialTypeProp::GetIndexId() { return m_nIndexId; }
KesLong CMaterialTypeProp::GetSortNum() { return m_nSortNum; }
CString CMaterialTypeProp::GetPropName() { return m_strPropName; }
CString CMaterialTypeProp::GetUnit() { return m_strUnit; }
CString CMaterialTypeProp::GetDefaultVal() { return m_strDefaultVal; }
bool CMaterialTypeProp::IsReadOnly() { return m_bReadOnly; }
