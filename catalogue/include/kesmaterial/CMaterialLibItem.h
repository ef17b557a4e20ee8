#pragma once
/// @file
/// One material of a material type: name, ids, GUID, flags, its serial record in the store and
/// one property value per property definition of its type.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "kes/CString.h"
#include "kesdpm/CKesDPMDPD.h"
#include "kesmaterial/CMaterialLibPropVal.h"
#include "kesmaterial/CatalogueExport.h"
#include "kesmaterial/KesLong.h"

class CMaterialTypeItem;
class CStringArray;
namespace kesmaterial::detail {
struct PropIdList;

// One counted reference to a type's property ids, dropped with the handle; null when it
// refers to none. Only the catalogue makes, copies and drops these, so its members are
// defined with the list, in the catalogue's own PropIdList.h.
class PropIdRef {
public:
    PropIdRef() = default;
    inline PropIdRef(const PropIdRef& other) noexcept;
    inline PropIdRef(PropIdRef&& other) noexcept;
    inline PropIdRef& operator=(PropIdRef other) noexcept;
    inline ~PropIdRef();

    // A new list of these ids, this the one reference to it.
    static inline PropIdRef Make(std::vector<KesLong> ids);

    const PropIdList* Get() const noexcept { return m_pList; }
    bool IsNull() const noexcept { return m_pList == nullptr; }
    // Null, or a list without ids.
    inline bool IsEmpty() const noexcept;
    inline void Reset() noexcept;

private:
    const PropIdList* m_pList = nullptr;
};
struct MergeAccess;
}  // namespace kesmaterial::detail
namespace MaterialTool {
KESMATERIAL_API void GetMaterialName(const CString& strKind, CStringArray& arrName, bool bWater);
}

/// One material: its name, ids, GUID, system and fire flags, the serial record it is
/// written to, and one property value per property definition of its type.
///
/// Materials of a catalogue are owned by their type (CMaterialTypeItem): its system and user
/// lists and the deleted ones awaiting a save. A material of CMaterialTypeItem::New is the
/// caller's until CMaterialTypeItem::Add takes it. The serial record is the store's, never
/// the material's. Used on one thread at a time, as its catalogue is.
///
/// The marking setters store a different value and mark the material modified, so that the
/// next Save writes it; an equal value changes nothing.
class KESMATERIAL_API CMaterialLibItem {
public:
    /// An empty material of no type and no record. No type's Add takes one made so: only a
    /// type's New makes materials that go into a catalogue.
    CMaterialLibItem();
    CMaterialLibItem(const CMaterialLibItem&) = delete;  ///< Copy with operator= instead.
    /// Copies a material with its values (fresh value objects); the copy refers to the same
    /// record and type. What makes a backup of a material under edit, and puts it back.
    CMaterialLibItem& operator=(CMaterialLibItem& other);
    /// Destroys the values; the serial record is the store's and stays.
    ~CMaterialLibItem();

    /// Materials come from a pool of their own (a catalogue holds one per record); a
    /// finished thread's share goes back to the pool.
    static void* operator new(std::size_t size);
    /// Gives the block back to the pool it came from.
    static void operator delete(void* block, std::size_t size) noexcept;

    /// Fills the material from a serial record: the id from its product, the GUID and the
    /// values from a snapshot of it, not modified. Its type must be set before (the values
    /// follow the type's property definitions). False, with only the record cleared, for
    /// null.
    bool Init(CKesDPM_DPD_Serial* pSerial, KesLong nTypeId);

    CKesDPM_DPD_Serial* GetSerial();  ///< The store's record; null for a material of none.
    /// Sets the record without reading it or marking anything.
    void SetSerial(CKesDPM_DPD_Serial* pSerial);

    /// The material id: the product id of its record. New materials get one at their first
    /// save.
    KesLong GetMaterialId();
    void SetMaterialId(KesLong nMaterialId);  ///< Marking; every value takes the id too.
    CString GetMaterialName();                ///< The name, as the "名称" value holds it.
    void SetMaterialName(CString strName);    ///< Marking; the "名称" value follows.
    KesLong GetTypeId();                      ///< The id of its type.
    void SetTypeId(KesLong nTypeId);          ///< Marking.
    bool IsSys();                             ///< A system material, never changed or saved.
    void SetIsSys(bool bSys);                 ///< Marking.
    bool IsFire();                            ///< The fire flag, from the "IsFire" column.
    void SetIsFire(bool bFire);               ///< Marking.
    CString GetGUID();                        ///< Its lasting identity from one load to the next.
    void SetGUID(CString strGUID);            ///< Marking.

    /// Whether the material itself was marked (a value's own mark is apart:
    /// CMaterialLibPropVal::IsModified).
    bool IsModified();
    void SetModified(bool bModified);  ///< Sets or clears the mark as given.

    CMaterialTypeItem* GetTypeItem();  ///< Its type; not owned, may be null.
    /// Sets the type the values are read against; not owned. Does not move the material
    /// to that type's lists.
    void SetTypeItem(CMaterialTypeItem* pTypeItem);

    int GetCount();                           ///< The property values.
    CMaterialLibPropVal* GetItem(int i);      ///< The value at that position; null out of range.
    void AddProp(CMaterialLibPropVal* pVal);  ///< Takes ownership; the value is not changed.
    /// The first value of that property id; null when it has none.
    CMaterialLibPropVal* GetPropW(KesLong nPropId);
    /// The value of its type's property definition of that name (without unit, compared
    /// whole and case-sensitively); null when there is none, or without a type.
    CMaterialLibPropVal* GetPropW(CString strName);

protected:
    /// Destroys every property value.
    void DeleteAll();

private:
    friend class CMaterialTypeItem;
    // A value's mark is its material's too (NoteChanged).
    friend class CMaterialLibPropVal;
    // Searches name and abbreviation without making every material's values.
    friend class CMaterialMatch;
    // Tells untouched values from edited ones without making them.
    friend struct kesmaterial::detail::MergeAccess;
    // Builds each display name from the name in place, with one allocation.
    friend void MaterialTool::GetMaterialName(const CString& strKind, CStringArray& arrName,
                                              bool bWater);

    // Every change of the name or the id goes through these, so that the type whose user
    // list holds the material keeps its name and id index current.
    void AssignName(CString strName);
    void AssignMaterialId(KesLong nMaterialId);
    // The material or one of its values got a mark; it took another record. The type whose
    // user list holds it saves only what is marked while its list stays as saved.
    void NoteChanged();
    void NoteRecordChanged();

    // A catalogue is built for every drop-down list of the host, which shows a few names
    // and nothing else. So Init keeps a snapshot of the record's texts (its GUID and values
    // as they were at Init, whatever the record does later) and reads from it only what is
    // asked for: the values are made at the first question about them, and the GUID and,
    // for a material loaded by its type, the name are read from the snapshot until they
    // are set.
    void EnsureValues();
    // The values go, and nothing is noted: for the material's own end and its Init.
    void ReleaseValues();
    bool AnyValueModified();
    std::u16string_view NameView() const;
    std::u16string_view GuidView() const;
    // The name is the snapshot's text in that column from now on.
    void TakeNameFromSnapshot(int nColumn);
    // Before the snapshot is replaced: the name keeps what it read.
    void KeepNameOfSnapshot();

    struct OwnTexts;
    OwnTexts& Own();

    // A catalogue holds one material per record, so the members are ordered to leave no
    // padding, and the texts that only a set name or GUID needs are held apart.
    CKesDPM_DPD_Serial* m_pSerial = nullptr;   // the store's
    CMaterialTypeItem* m_pTypeItem = nullptr;  // not owned
    // The name and the GUID once set (until then the snapshot holds them); null while both
    // are read from the snapshot, as for every material loaded by its type.
    std::unique_ptr<OwnTexts> m_pOwnTexts;
    std::vector<std::unique_ptr<CMaterialLibPropVal>> m_arrPropVal;
    // The record's texts as Init found them.
    CKesDPMValueSnapshot m_snapshot;
    // The property ids of the type at Init, while the values are still to be made from
    // m_snapshot; null when there is nothing to make.
    kesmaterial::detail::PropIdRef m_pendingPropIds;
    // The type whose user list holds this material (null outside a user list). Not always
    // m_pTypeItem: assignment and SetTypeItem change that one freely.
    CMaterialTypeItem* m_pUserListOwner = nullptr;
    // The type that made the material (its New, or loading its lists): the only one whose
    // Add takes it. Neither assignment nor SetTypeItem changes it.
    CMaterialTypeItem* m_pMadeBy = nullptr;
    KesLong m_nMaterialId = 0;
    KesLong m_nTypeId = 0;
    // The slot of its handle in m_pMadeBy's handles, plus one; 0 until HandleOf is asked.
    std::uint32_t m_nHandleSlot = 0;
    int m_nNameColumn = 0;
    bool m_bSys = true;
    bool m_bModified = false;
    // It holds a value of AddProp that is not linked to it (NoteChanged).
    bool m_bUnlinkedValue = false;
    bool m_bFire = false;
    bool m_bNameFromSnapshot = false;  // else the own name
    bool m_bGuidFromSnapshot = false;  // else the own GUID
    // Made by New and not yet added: m_pMadeBy keeps it in its waiting list.
    bool m_bWaitingForAdd = false;
};
