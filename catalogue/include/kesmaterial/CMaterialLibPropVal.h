#pragma once
/// @file
/// One property value of a material: the text of one property, under the property's id.

#include "kes/CString.h"
#include "kesmaterial/CatalogueExport.h"
#include "kesmaterial/KesLong.h"

class CMaterialLibItem;
class CMaterialTypeProp;

/// One property value of a material: a text under a property id, the column of the
/// material's record it is written to. Owned by its material; used on one thread at a time,
/// as its catalogue is.
class KESMATERIAL_API CMaterialLibPropVal {
public:
    CMaterialLibPropVal();  ///< An empty value of property 0, of no material.
    /// A value of that definition: its property id and default text, not marked.
    explicit CMaterialLibPropVal(CMaterialTypeProp* pProp);
    CMaterialLibPropVal(const CMaterialLibPropVal& other);  ///< Copies every field.
    /// Copies every field; the modified flag ends equal to the source's.
    CMaterialLibPropVal& operator=(CMaterialLibPropVal& other);
    ~CMaterialLibPropVal();  ///< Nothing beyond its own fields goes with it.

    KesLong GetMaterialId();                  ///< The id of the material it belongs to.
    void SetMaterialId(KesLong nMaterialId);  ///< Marks when it changes.
    KesLong GetPropId();                      ///< The property id, the record's column.
    void SetPropId(KesLong nPropId);          ///< Marks when it changes.
    CString GetPropVal();                     ///< The text.
    void SetPropVal(CString strPropVal);      ///< Marks when it changes (case-sensitive).

    bool IsModified();                 ///< Whether it changed since the catalogue read or saved it.
    void SetModified(bool bModified);  ///< Sets or clears the mark as given.

    CMaterialLibItem* GetMaterialItem();            ///< Its material (the owner); may be null.
    void SetMaterialItem(CMaterialLibItem* pItem);  ///< Sets the owner link; owns nothing.

private:
    // Makes its values from the record's texts in place, which changes nothing to note.
    friend class CMaterialLibItem;
    KesLong m_nMaterialId = 0;
    KesLong m_nPropId = 0;
    CString m_strPropVal;
    // A mark is its material's too, so that the save finds it without a walk.
    void NoteChanged();
    bool m_bModified = false;
    CMaterialLibItem* m_pMaterialItem = nullptr;  // owner, not owned
};
