#pragma once
/// @file
/// One material type: the property schema from its system definition, its system materials,
/// its user materials and the user materials deleted since the last save.

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "kes/CString.h"
#include "kesdpm/KesTypes.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialTypeProp.h"
#include "kesmaterial/CatalogueExport.h"
#include "kesmaterial/KesLong.h"

class CKesDPMDPD;
class CKesDPMManager;
class CKesDPMLibraryManager;
class CKesDPM_DPD_Serial;
namespace kesmaterial::detail {
struct CatalogueState;
struct TypeSave;
struct MaterialTypeLink;
class UserListIndex;
class ChangedMaterials;
struct MergeAccess;
class MaterialHandles;
class ListSearchText;
}  // namespace kesmaterial::detail

/// One material type: a definition of the system library, such as "风管管材", with its
/// property definitions, its system materials (read-only), its user materials (read from and
/// written to the user library's definition of the same name) and the user materials deleted
/// since the last save.
///
/// Owned by its catalogue (CMaterialManage), and it owns its property definitions and
/// materials; the store's definitions and records stay the store's. Used on one thread at a
/// time, as its catalogue is. Lists are in the store's order and read by position; a
/// position below 0 or past the end gives null.
class KESMATERIAL_API CMaterialTypeItem {
public:
    /// A list of materials that the type owns.
    using MaterialList = std::vector<std::unique_ptr<CMaterialLibItem>>;

    CMaterialTypeItem();  ///< An empty type; Init fills it.
    CMaterialTypeItem(const CMaterialTypeItem&) = delete;
    CMaterialTypeItem& operator=(const CMaterialTypeItem&) = delete;
    /// Destroys its property definitions and materials, and any material of its New still
    /// waiting for Add is told so (the caller still owns and deletes that one).
    ~CMaterialTypeItem();

    /// Start-up: the type id and name from the system definition's first record, the
    /// property definitions from its properties, then the system materials and, when
    /// `pUserDPD` is given, the user materials. False (and no store call) for a null system
    /// definition. Called once; every pointer given stays the store's.
    bool Init(CKesDPMDPD* pSysDPD, CKesDPMDPD* pUserDPD, CKesDPMManager* pDPMManager,
              CKesDPMLibraryManager* pUserLib);

    /// The product id of the system definition's first record; 0 for a definition without
    /// records.
    KesLong GetTypeId();
    KesLong GetSortNum();  ///< The same as the type id.
    /// The system definition's name; empty for a definition without records.
    CString GetTypeName();

    int GetCountProp();                     ///< The property definitions.
    CMaterialTypeProp* GetItemProp(int i);  ///< Null out of range.

    int GetCount(bool bSys);  ///< The system (`bSys`) or the user materials.
    int GetCountSys();        ///< The system materials.
    int GetCountUser();       ///< The user materials.
    /// The system (`bSys`) or the user material at that position; null out of range.
    CMaterialLibItem* GetItem(int i, bool bSys);
    CMaterialLibItem* GetItemSys(int i);   ///< Null out of range.
    CMaterialLibItem* GetItemUser(int i);  ///< Null out of range.
    /// The material of exactly that GUID, the system list first; null for "" or none.
    CMaterialLibItem* GetItem(CString strGuid);

    /// A new user material in `pItem` (in no list yet): a fresh record and GUID, every value
    /// at its definition's default, the name GetNewName() gives, which no user material and
    /// no other material of this type's New still waiting for Add has.
    ///
    /// Until Add takes it the caller owns it: one never added is the caller's to delete (its
    /// record stays the store's, and no Save writes it). `pItem` is null, with the store's
    /// GetLastStatus saying why, when the catalogue is stale (KES::eStale), when the user
    /// definition cannot be made (KES::eNotFound without a user library), or (KES::eInvalid)
    /// when the type has no system materials and so no id and no name.
    void New(CMaterialLibItem*& pItem);
    /// Appends a material made by this type's New, or one of this type's own that was taken
    /// out of its lists (the merge gives a deleted one back); the type owns it from then on.
    /// Anything else is refused with false, KES::eInvalid and nothing changed, the caller
    /// keeping what it gave: null, a material of another type or catalogue, a system
    /// material, one already in a user list, one that Delete keeps for the next Save
    /// (Undelete brings that back), one made with `new CMaterialLibItem()`.
    bool Add(CMaterialLibItem* pItem);
    /// Takes a user material out: kept for the next Save when stored before, else destroyed.
    /// Any other material is left alone.
    void Delete(CMaterialLibItem* pItem);
    /// A Delete that can be taken back (the library dialog's undo): the same, but a material
    /// that was never saved is set aside, never written, instead of destroyed; the type keeps
    /// it until it is destroyed itself.
    void DeleteUndoable(CMaterialLibItem* pItem);
    /// Brings back, as it was and with its record, a material that Delete keeps for the next
    /// Save or that DeleteUndoable set aside, at position nTo of the user list (the end when
    /// past it). False, with nothing changed, for any other material; the pointer is only
    /// compared, so one a Save let go of may be given.
    bool Undelete(CMaterialLibItem* pItem, int nTo);
    /// Whether a user material of the type other than `pExclude` (may be null) has exactly
    /// that name.
    bool IsNameExist(CString strName, CMaterialLibItem* pExclude);
    /// The first "新建材料n" (n from 1) that no user material and no material of New still
    /// waiting for Add carries.
    CString GetNewName();
    /// The first material id from the type id × 1000 + 1 on that no user material has; what
    /// a new material gets at its first save.
    KesLong GetNewMaterialId();
    /// Writes the user list into the user definition and persists when something changed.
    ///
    /// What it writes is what `kesmaterial load` takes: a new or changed material whose name
    /// another user material of the type has, whose name the material editor would refuse
    /// (empty, a forbidden character), or one of whose values set by the host the editor
    /// would refuse (not a number, out of range), is refused with KES::eInvalid, naming it,
    /// and nothing is written.
    ///
    /// False when the store refuses; then the store holds none of it (nothing is left
    /// pending, no definition shorter) and the catalogue keeps every edit for another Save.
    /// A record that two materials share (after an assignment) is written once. Refused
    /// with KES::eStale once the catalogue is stale (see IsStale). The store's GetLastStatus
    /// tells why it failed.
    bool Save();
    /// The store has changed since the catalogue was built (another catalogue's save, a
    /// Reload, DiscardWork, Close or Open): Save and New are refused, and everything else
    /// answers from what the catalogue holds. Init again to build on the store as it is now.
    bool IsStale();
    /// Whether the type holds edits that its next Save would write: materials added, changed,
    /// deleted or moved since the last Save. While any catalogue does, the store takes in no
    /// other program's save (CKesDPMManager::CheckOtherSaves).
    bool HasUnsavedWork();

    /// @name Order of the user list
    /// @{

    /// The position of a user material of this type, -1 for any other.
    int GetUserIndex(CMaterialLibItem* pItem);
    /// Moves a user material to position nTo of the user list, the others keeping their
    /// order; the next Save writes the list in its new order. False, with nothing changed,
    /// for a material that is not in the user list or a position outside it.
    bool MoveUser(CMaterialLibItem* pItem, int nTo);
    /// Whether the user list was reordered since the last Save.
    bool IsUserOrderChanged();
    /// Puts back what IsUserOrderChanged said: an undo that gives the list back the order it
    /// had before a move gives back this too, so that the next Save and a merge see no
    /// rearrangement that is not there.
    void RestoreUserOrderChanged(bool bChanged);
    /// @}

    /// A handle that names pItem, a material this type made (its New, or loading its lists),
    /// for as long as pItem lives, and that no other material is ever given, so that a
    /// handle kept past its material finds nothing (MaterialOf) instead of whatever material
    /// was made later in the same memory. The same handle at every call; 0 for null or a
    /// material of another type.
    std::uint64_t HandleOf(CMaterialLibItem* pItem);
    /// The material a handle of HandleOf names; null once that material is destroyed, and
    /// for 0. Handles are the type's own: ask the type that gave one.
    CMaterialLibItem* MaterialOf(std::uint64_t nHandle) const;

protected:
    /// Makes the property definitions from the system definition's properties.
    void InitProp();
    /// Fills the system (`bSys`) or the user list from its definition's records, the list
    /// emptied first.
    void InitMatLib(MaterialList& list, bool bSys);

private:
    // A material reaches only the property ids and the rename notices below.
    friend struct kesmaterial::detail::MaterialTypeLink;
    friend class CMaterialManage;
    friend struct kesmaterial::detail::MergeAccess;

    // The steps of a save (CMaterialTypeItemSave.cpp), for one type or for all the types of
    // a catalogue at once: Stage writes the user list into the store (false when the store
    // refuses: Unstage then), and after the store has written, FinishSave lets go of what
    // the save replaced.
    bool Stage(kesmaterial::detail::TypeSave& save);
    void Unstage(kesmaterial::detail::TypeSave& save);
    void FinishSave();
    // Sets m_arrKeptSerial from the definition's records before Save empties it.
    void SettleKeptRecords(const CStoreList<CKesDPM_DPD_Serial*>& current, bool& bPersist);

    // Index of the user list, kept current by every change of it and by the materials'
    // renames, so that the name and id queries need no scan of the list. Built at the first
    // query, not at Init: most catalogues (one per drop-down list) never ask.
    kesmaterial::detail::UserListIndex& EnsureIndex();
    // Destroys the materials in order and empties the list.
    static void DestroyMaterials(MaterialList& list);
    // The material joins / leaves the user list (its m_pUserListOwner) and the index.
    void IndexAdd(CMaterialLibItem* pItem);
    void IndexRemove(CMaterialLibItem* pItem);
    // No material is in the user list's index any more, and the index is gone.
    void IndexClear();
    void OnUserNameChanged(const CString& strOld, const CString& strNew);
    void OnWaitingNameChanged(const CString& strOld, const CString& strNew);
    void OnUserIdChanged(KesLong nOld, KesLong nNew);
    std::uint32_t MaterialIdBase() const;

    KesLong m_nTypeId = 0;
    CString m_strTypeName;
    KesLong m_nSortNum = 0;
    CKesDPMDPD* m_pSysDPD = nullptr;              // the store's
    CKesDPMDPD* m_pUserDPD = nullptr;             // the store's; made by the first New if absent
    CKesDPMManager* m_pDPMManager = nullptr;      // the store's
    CKesDPMLibraryManager* m_pUserLib = nullptr;  // the store's; may be null
    std::vector<std::unique_ptr<CMaterialTypeProp>> m_arrProp;
    // The property ids of m_arrProp, shared with the materials whose values wait to be made.
    kesmaterial::detail::PropIdRef m_propIds;
    MaterialList m_arrSys;
    MaterialList m_arrUser;
    MaterialList m_arrDelete;
    // Never-saved materials that DeleteUndoable took out; no Save writes them.
    MaterialList m_arrSetAside;

    // The names and ids of the user list; null until the first query. The materials of the
    // user list are those whose m_pUserListOwner is this.
    std::unique_ptr<kesmaterial::detail::UserListIndex> m_pUserIndex;
    // The marked materials of the user list, so that a save of a list unchanged since the
    // last one visits those only; null until the first save through the whole list.
    std::unique_ptr<kesmaterial::detail::ChangedMaterials> m_pChanged;
    // A material of the user list got a mark / the list changed otherwise (ChangedMaterials).
    void NoteUserMaterialChanged(CMaterialLibItem* pItem);
    void NoteUserListChanged();
    // The user list and the definition's records are as the last save left them.
    bool IsUserListAsSaved(const CStoreList<CKesDPM_DPD_Serial*>& current) const;
    // Stage's pass over the marked materials alone, for a list as saved.
    bool StageMarked(kesmaterial::detail::TypeSave& save, bool bPersist);
    // Gives a material its id if it has none and writes its values into its record when it
    // is marked; the part of Stage for one material, whichever pass visits it.
    void StageMaterial(CMaterialLibItem& item, kesmaterial::detail::TypeSave& save, bool& bPersist);

    // Records of the user definition that no loaded material holds (their product is no
    // product of the system definition): written back untouched after the user list.
    std::vector<CKesDPM_DPD_Serial*> m_arrKeptSerial;
    // Records of never-saved materials that Delete destroyed; they must not come back.
    std::unordered_set<CKesDPM_DPD_Serial*> m_setDroppedSerial;
    // A save found work but the store did not persist it; the next Save persists again.
    bool m_bPendingPersist = false;
    // The state of the store the catalogue was built from; shared by its types.
    std::shared_ptr<kesmaterial::detail::CatalogueState> m_pState;
    // The user list was reordered since the last Save: no material is marked by that, yet
    // the definition's records must be written in the new order.
    bool m_bOrderChanged = false;
    // A material joined the user list since the last Save (HasUnsavedWork).
    bool m_bAddedSinceSave = false;
    // A record of the user definition carries the order mark (catalogue/src/UserOrder.h):
    // as loaded, then as the last save left it; the save under way sets the one pending.
    bool m_bUserOrderMarked = false;
    bool m_bUserOrderMarkPending = false;
    // Puts the mark on the list's first record when the list is not in product order, and
    // takes marks away when it is.
    void StageUserOrderMark(kesmaterial::detail::TypeSave& save, bool& bPersist);
    // The new and changed user materials hold what the editor would let them hold, each name
    // once: false, with eInvalid naming the first that does not.
    // It also tells the save whether the list is as the last save left it (save.markedOnly).
    bool CheckBeforeSave(kesmaterial::detail::TypeSave& save);
    // Materials of New not yet added nor destroyed, whose names the next New leaves alone
    // (the index holds their names, renames included). A material tells its type when it
    // goes; the type tells them when it goes first.
    friend class CMaterialLibItem;
    std::unordered_set<CMaterialLibItem*> m_setWaitingNew;
    // The material is added or destroyed: it waits no more.
    void ForgetWaiting(CMaterialLibItem* pItem);
    // The handles given so far; made at the first HandleOf (most catalogues never ask).
    std::unique_ptr<kesmaterial::detail::MaterialHandles> m_pHandles;
    // What a search reads of the user list [0] and the system list [1], made at the first
    // search that asks (CMaterialMatch::PrepareList).
    friend class CMaterialMatch;
    std::unique_ptr<kesmaterial::detail::ListSearchText> m_pSearchText[2];
};
