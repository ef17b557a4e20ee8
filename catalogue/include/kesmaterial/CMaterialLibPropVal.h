#pragma once
// One property value of a material: the text of one property, under the property's id.

#include "kes/CString.h"
#include "kesmaterial/CatalogueExport.h"
#include "kesmaterial/KesLong.h"

class CMaterialLibItem;
class CMaterialTypeProp;

class KESMATERIAL_API CMaterialLibPropVal {
public:
    CMaterialLibPropVal();
    // A value of that definition: its property id and default text, not marked.
    explicit CMaterialLibPropVal(CMaterialTypeProp* pProp);
    CMaterialLibPropVal(const CMaterialLibPropVal& other);
    // Copies every field; the modified flag ends equal to the source's.
    CMaterialLibPropVal& operator=(CMaterialLibPropVal& other);
    ~CMaterialLibPropVal();

    KesLong GetMaterialId();
    void SetMaterialId(KesLong nMaterialId);  // marks when it changes
    KesLong GetPropId();
    void SetPropId(KesLong nPropId);  // marks when it changes
    CString GetPropVal();
    void SetPropVal(CString strPropVal);  // marks when it changes (case-sensitive)

    bool IsModified();
    void SetModified(bool bModified);

    CMaterialLibItem* GetMaterialItem();
    void SetMaterialItem(CMaterialLibItem* pItem);

private:
    KesLong m_nMaterialId = 0;
    KesLong m_nPropId = 0;
    CString m_strPropVal;
    bool m_bModified = false;
    CMaterialLibItem* m_pMaterialItem = nullptr;  // owner, not owned
};
