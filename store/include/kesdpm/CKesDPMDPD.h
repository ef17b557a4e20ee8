#pragma once
/// @file
/// A definition (DPD) of the store with its properties, products and serial records, and
/// the snapshot of a record's values.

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

/// A serial record's GUID and values as they stood when the snapshot was taken.
///
/// A later change of the record does not show in it, and it stays readable after the store
/// has dropped the record (it holds a counted reference to the texts). Copying one copies no
/// text. A default-made snapshot holds nothing: its GUID and every value are empty.
class KESDPM_API CKesDPMValueSnapshot {
public:
    /// A snapshot of nothing.
    CKesDPMValueSnapshot() noexcept = default;
    /// Shares the texts of `other`.
    CKesDPMValueSnapshot(const CKesDPMValueSnapshot& other) noexcept;
    /// Takes the texts of `other`, which then holds nothing.
    CKesDPMValueSnapshot(CKesDPMValueSnapshot&& other) noexcept;
    /// Shares the texts of `other`, letting go of its own (self-assignment is safe).
    CKesDPMValueSnapshot& operator=(const CKesDPMValueSnapshot& other) noexcept;
    /// Takes the texts of `other`, letting go of its own.
    CKesDPMValueSnapshot& operator=(CKesDPMValueSnapshot&& other) noexcept;
    /// Lets go of the texts; the last snapshot of them frees them.
    ~CKesDPMValueSnapshot();

    /// The text under a column (a property's object id); empty when the record held none.
    CString GetValue(int column) const;
    /// The same without a copy; valid while this snapshot lives.
    std::u16string_view GetValueView(int column) const;
    /// The record's GUID as it stood; empty for a snapshot of nothing.
    CString GetGuid() const;
    /// The same without a copy; valid while this snapshot lives.
    std::u16string_view GetGuidView() const;
    /// Asks the processor for the texts ahead of their release, for a caller that releases
    /// many snapshots, which lie apart in memory. Changes nothing.
    void Prefetch() const noexcept;
    /// Asks for the first lines of the texts (the slots, the GUID, the first values), for a
    /// caller about to read a value of many snapshots in a row. Changes nothing.
    void PrefetchValues() const noexcept;

private:
    friend class kesdpm::StoreAccess;
    const kesdpm::ValueBlock* m_pBlock = nullptr;  // one reference held
};

/// One property of a definition: the column of its records that holds the property's
/// value is the property's object id. Made and owned by the store; read-only.
class KESDPM_API CKesDPM_DPD_Property : public CKesDPMObject {
public:
    CString GetPropertyAlias() const;  ///< The name shown to users, such as "密度".
    CString GetParamAlias() const;     ///< The key, such as "Name" or "IsFire".
    /// The unit's name as the store's unit table knows it ("kg/m3"); empty for none.
    CString GetUnit() const;
    CString GetDefValue() const;  ///< The text a new material's value starts with.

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

/// One product of a definition; a serial record names its product by the product's object
/// id. Made and owned by the store; it carries nothing but its id.
class KESDPM_API CKesDPM_DPD_Product : public CKesDPMObject {
private:
    friend class kesdpm::StoreAccess;
    friend struct kesdpm::StoreDeleter;
    explicit CKesDPM_DPD_Product(int objectId);
    ~CKesDPM_DPD_Product() override;
};

/// One serial record: a GUID, a product, a shape, an image and a value text per column.
///
/// A record made with the public constructor already has a fresh unique GUID and object id,
/// and belongs to the open store from that moment on: the store destroys it (added to a
/// definition or not), never its maker. Each setter that changes something marks the record,
/// and the next SaveWork writes it; setting what it holds already changes nothing.
class KESDPM_API CKesDPM_DPD_Serial : public CKesDPMObject {
public:
    /// A new record of the open store, with a fresh GUID and object id, in no definition
    /// until AddSerial. Never delete it: the store does.
    CKesDPM_DPD_Serial();

    CString GetGuid() const;  ///< Lower-case 8-4-4-4-12 for a new record; a loaded one as read.
    /// Gives the record another GUID: an imported material keeps the identity it had in the
    /// store it comes from.
    void SetGuid(const CString& guid);
    int GetProductId() const;          ///< The object id of the record's product; 0 for none.
    void SetProductId(int productId);  ///< Marks the record when the id differs.
    int GetShapeId() const;            ///< 0 unless set.
    void SetShapeId(int shapeId);      ///< Marks the record when the id differs.
    int GetImageId() const;            ///< 0 unless set.
    void SetImageId(int imageId);      ///< Marks the record when the id differs.
    /// The text under a column (a property's object id); empty when the record holds none.
    CString GetValue(int column) const;
    /// Puts a text under a column; marks the record when the text differs (an empty text
    /// under a column the record does not hold changes nothing).
    void SetValue(const CString& value, int column);
    /// The GUID and every value at once, unchanged by later SetValue calls; no text is copied.
    CKesDPMValueSnapshot GetValueSnapshot() const;
    /// Puts back every value of a snapshot taken of this record, as one change. False, and
    /// nothing changes, for a snapshot of another record.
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

/// A definition (DPD): a named table of the store, with its properties (the columns),
/// its products and its list of serial records. Made and owned by the store.
///
/// The Get... calls empty the given list and fill it in the store's order; they always
/// return KES::eOk, and `flag` is not read.
class KESDPM_API CKesDPMDPD {
public:
    CString GetDPDName() const;  ///< Unique within its library.
    /// The definition's properties. @return KES::eOk.
    KES::ErrorStatus GetAllProperty(CStoreList<CKesDPM_DPD_Property*>& list, int flag = 0);
    /// The definition's products. @return KES::eOk.
    KES::ErrorStatus GetAllProduct(CStoreList<CKesDPM_DPD_Product*>& list, int flag = 0);
    /// The records in the definition's list. @return KES::eOk.
    KES::ErrorStatus GetAllSerial(CStoreList<CKesDPM_DPD_Serial*>& list, int flag = 0);
    /// Empties the record list; the records stay alive (the store keeps them) and may be
    /// added again. @return KES::eOk.
    KES::ErrorStatus RemoveAllSerial();
    /// Appends a record to the list; the store keeps it, and the next SaveWork writes the
    /// list. @return KES::eOk; KES::eFailed for null; KES::eExists for a record that is in a
    /// list already (this one or another definition's), which stays where it is.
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
