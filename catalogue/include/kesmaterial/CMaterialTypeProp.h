#pragma once
/// @file
/// One property definition of a material type, made from a property of the system definition.

#include "kes/CString.h"
#include "kesmaterial/CatalogueExport.h"
#include "kesmaterial/KesLong.h"

class CKesDPM_DPD_Property;
class CKesDPMManager;

/// One property definition of a material type: the name, unit and default text of a
/// property of the type's system definition, and the property id under which every
/// material of the type keeps its value. Owned by its type.
class KESMATERIAL_API CMaterialTypeProp {
public:
    CMaterialTypeProp();                                           ///< An empty definition of id 0.
    CMaterialTypeProp(const CMaterialTypeProp& other);             ///< Copies every field.
    CMaterialTypeProp& operator=(const CMaterialTypeProp& other);  ///< Copies every field.
    ~CMaterialTypeProp();                                          ///< The store's property stays.

    /// Fills the definition from a store property: its id, name, default text and unit,
    /// the unit given by its symbol where the store's unit table knows it. False for a null
    /// property.
    bool Init(CKesDPM_DPD_Property* pProperty, CKesDPMManager* pDPMManager);

    KesLong GetPropId();              ///< The store property's object id, the record's column.
    KesLong GetTypeId();              ///< The id of its type.
    void SetTypeId(KesLong nTypeId);  ///< Set by the type that makes it.
    KesLong GetDataType();            ///< Always 0: the store keeps every value as text.
    KesLong GetIndexId();             ///< Always 0: the store gives no index.
    KesLong GetSortNum();             ///< Always 0: the definitions keep the store's order.
    /// The name without unit, such as "密度": what CMaterialLibItem::GetPropW and the
    /// command line's PROP=VALUE take.
    CString GetPropName();
    CString GetUnit();        ///< The unit's symbol ("kg/m³"), or the stored text; may be empty.
    CString GetDefaultVal();  ///< The text a new material's value starts with.
    bool IsReadOnly();        ///< Always false: every property may be edited.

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
