#pragma once
// A definition (DPD) with its properties, products and serial records.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kes/CString.h"
#include "kesdpm/CKesDPMObject.h"
#include "kesdpm/KesDPMExport.h"
#include "kesdpm/KesTypes.h"

class CKesDPMDPD;
namespace kesdpm {
class ValueBlock;
}

// A serial record's GUID and values as they stood when the snapshot was taken: a later
// change of the record does not show in it, and it stays readable after the store has
// dropped the record. Copying one copies no text. A default-made snapshot holds nothing.
class KESDPM_API CKesDPMValueSnapshot {
public:
    CKesDPMValueSnapshot() noexcept = default;
    CKesDPMValueSnapshot(const CKesDPMValueSnapshot& other) noexcept;
    CKesDPMValueSnapshot(CKesDPMValueSnapshot&& other) noexcept;
    CKesDPMValueSnapshot& operator=(const CKesDPMValueSnapshot& other) noexcept;
    CKesDPMValueSnapshot& operator=(CKesDPMValueSnapshot&& other) noexcept;
    ~CKesDPMValueSnapshot();

    // The text under a column (a property's object id); empty when the record held none.
    CString GetValue(int column) const;
    // The same without a copy; valid while this snapshot lives.
    std::u16string_view GetValueView(int column) const;
    CString GetGuid() const;
    std::u16string_view GetGuidView() const;
    // Asks the processor for the texts ahead of their release, for a caller that releases
    // many snapshots, which lie apart in memory. Changes nothing.
    void Prefetch() const noexcept;
    // Asks for the first lines of the texts (the slots, the GUID, the first values), for a
    // caller about to read a value of many snapshots in a row. Changes nothing.
    void PrefetchValues() const noexcept;

private:
    friend class kesdpm::StoreAccess;
    const kesdpm::ValueBlock* m_pBlock = nullptr;  // one reference held
};

class KESDPM_API CKesDPM_DPD_Property : public CKesDPMObject {
public:
    CString GetPropertyAlias() const;  // the name shown to users
    CString GetParamAlias() const;     // the key, such as "Name" or "IsFire"
    CString GetUnit() const;
    CString GetDefValue() const;

private:
    friend class kesdpm::StoreAccess;
    friend struct kesdpm::StoreDeleter;
    CKesDPM_DPD_Property(int objectId, CString propertyAlias, CString paramAlias, CString unit,
                         CString defValue);
    ~CKesDPM_DPD_Property() override;

    CString m_strPropertyAlias;
    CString m_strParamAlias;
    CString m_strUnit;
    CString m_strDefValue;
};

class KESDPM_API CKesDPM_DPD_Product : public CKesDPMObject {
private:
    friend class kesdpm::StoreAccess;
    friend struct kesdpm::StoreDeleter;
    explicit CKesDPM_DPD_Product(int objectId);
    ~CKesDPM_DPD_Product() override;
};

// One serial record. A record made with the public constructor already has a fresh unique
// GUID and object id, and belongs to the open store from that moment on: the store
// destroys it (added to a definition or not), never its maker.
class KESDPM_API CKesDPM_DPD_Serial : public CKesDPMObject {
public:
    CKesDPM_DPD_Serial();

    CString GetGuid() const;
    // Gives the record another GUID: an imported material keeps the identity it had in the
    // store it comes from.
    void SetGuid(const CString& guid);
    int GetProductId() const;
    void SetProductId(int productId);
    int GetShapeId() const;
    void SetShapeId(int shapeId);
    int GetImageId() const;
    void SetImageId(int imageId);
    // The text under a column (a property's object id); empty when the record holds none.
    CString GetValue(int column) const;
    void SetValue(const CString& value, int column);
    // The GUID and every value at once, unchanged by later SetValue calls; no text is copied.
    CKesDPMValueSnapshot GetValueSnapshot() const;
    // Puts back every value of a snapshot taken of this record, as one change. False, and
    // nothing changes, for a snapshot of another record.
    bool RestoreValues(const CKesDPMValueSnapshot& taken);

private:
    friend class kesdpm::StoreAccess;
    friend struct kesdpm::StoreDeleter;
    // A record read from a file or a document: no GUID yet, not registered anywhere.
    explicit CKesDPM_DPD_Serial(int objectId);
    ~CKesDPM_DPD_Serial() override;

    // The GUID and the values in one block, the values in the order first set; replaced,
    // never changed, by SetValue.
    CKesDPMValueSnapshot m_values;
    // The definition whose list holds the record: the one it was added to, while that
    // definition's list is still the one it was added to (see m_nListGeneration).
    CKesDPMDPD* m_pOwnerDPD = nullptr;
    std::uint64_t m_nOwnerList = 0;
    int m_nProductId = 0;
    int m_nShapeId = 0;
    int m_nImageId = 0;
    bool m_bModified = false;  // a value, product, shape or image changed since the last save
};

class KESDPM_API CKesDPMDPD {
public:
    CString GetDPDName() const;
    KES::ErrorStatus GetAllProperty(CStoreList<CKesDPM_DPD_Property*>& list, int flag = 0);
    KES::ErrorStatus GetAllProduct(CStoreList<CKesDPM_DPD_Product*>& list, int flag = 0);
    KES::ErrorStatus GetAllSerial(CStoreList<CKesDPM_DPD_Serial*>& list, int flag = 0);
    // Empties the record list; the records stay alive (the store keeps them).
    KES::ErrorStatus RemoveAllSerial();
    // Appends a record; the store keeps it.
    KES::ErrorStatus AddSerial(CKesDPM_DPD_Serial* serial);

private:
    friend class kesdpm::StoreAccess;
    friend struct kesdpm::StoreDeleter;
    CKesDPMDPD(int key, CString name);
    ~CKesDPMDPD();

    int m_nKey;  // the store's own key of the definition, never shown
    CString m_strDPDName;
    std::vector<CKesDPM_DPD_Property*> m_arrProperty;
    std::vector<CKesDPM_DPD_Product*> m_arrProduct;
    std::vector<CKesDPM_DPD_Serial*> m_arrSerial;
    // The record list as the file holds it, to write only the difference (records live as
    // long as the store, so their addresses name them).
    std::vector<const CKesDPM_DPD_Serial*> m_arrSavedSerial;
    bool m_bSaved = false;  // the definition itself is in the file
    // Counts RemoveAllSerial calls: emptying the list leaves every record of it in no list
    // without a visit to each.
    std::uint64_t m_nListGeneration = 0;
};
