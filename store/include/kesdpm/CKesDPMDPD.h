#pragma once
// A definition (DPD) with its properties, products and serial records.

#include "kes/CString.h"
#include "kesdpm/CKesDPMObject.h"
#include "kesdpm/KesTypes.h"

class CKesDPM_DPD_Property : public CKesDPMObject {
public:
    CString GetPropertyAlias() const;  // the name shown to users
    CString GetParamAlias() const;     // the key, such as "Name" or "IsFire"
    CString GetUnit() const;
    CString GetDefValue() const;
    // STORE-INTERNALS: constructor, fields and friends are the store's own.
};

class CKesDPM_DPD_Product : public CKesDPMObject {
public:
    // STORE-INTERNALS
};

// One serial record. A record made with the public constructor already has a fresh unique
// GUID and object id, and belongs to the open store from that moment on: the store
// destroys it (added to a definition or not), never its maker.
class CKesDPM_DPD_Serial : public CKesDPMObject {
public:
    CKesDPM_DPD_Serial();

    CString GetGuid() const;
    int GetProductId() const;
    void SetProductId(int productId);
    int GetShapeId() const;
    void SetShapeId(int shapeId);
    int GetImageId() const;
    void SetImageId(int imageId);
    // The text under a column (a property's object id); empty when the record holds none.
    CString GetValue(int column) const;
    void SetValue(const CString& value, int column);
    // STORE-INTERNALS: the destructor is not public.
};

class CKesDPMDPD {
public:
    CString GetDPDName() const;
    KES::ErrorStatus GetAllProperty(CStoreList<CKesDPM_DPD_Property*>& list, int flag = 0);
    KES::ErrorStatus GetAllProduct(CStoreList<CKesDPM_DPD_Product*>& list, int flag = 0);
    KES::ErrorStatus GetAllSerial(CStoreList<CKesDPM_DPD_Serial*>& list, int flag = 0);
    // Empties the record list; the records stay alive (the store keeps them).
    KES::ErrorStatus RemoveAllSerial();
    // Appends a record; the store keeps it.
    KES::ErrorStatus AddSerial(CKesDPM_DPD_Serial* serial);
    // STORE-INTERNALS
};
