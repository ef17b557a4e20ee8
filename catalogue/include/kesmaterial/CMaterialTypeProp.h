#pragma once
// One property definition of a material type, made from a property of the system definition.

#include "kes/CString.h"
#include "kesmaterial/CatalogueExport.h"
#include "kesmaterial/KesLong.h"

class CKesDPM_DPD_Property;
class CKesDPMManager;

class KESMATERIAL_API CMaterialTypeProp {
public:
    CMaterialTypeProp();
    CMaterialTypeProp(const CMaterialTypeProp& other);
    CMaterialTypeProp& operator=(const CMaterialTypeProp& other);
    ~CMaterialTypeProp();

    // Fills the definition from a store property; false for a null property.
    bool Init(CKesDPM_DPD_Property* pProperty, CKesDPMManager* pDPMManager);

    KesLong GetPropId();
    KesLong GetTypeId();
    void SetTypeId(KesLong nTypeId);
    KesLong GetDataType();
    KesLong GetIndexId();
    KesLong GetSortNum();
    CString GetPropName();
    CString GetUnit();
    CString GetDefaultVal();
    bool IsReadOnly();

private:
    CKesDPM_DPD_Property* m_pProperty = nullptr;  // the store's
    KesLong m_nPropId = 0;
    KesLong m_nTypeId = 0;
    KesLong m_nDataType = 0;
    CString m_strPropName;
    CString m_strUnit;
    CString m_strDefaultVal;
    KesLong m_nIndexId = 0;
    KesLong m_nSortNum = 0;
    bool m_bReadOnly = false;
    CKesDPMManager* m_pDPMManager = nullptr;  // the store's
};
