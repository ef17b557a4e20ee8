#pragma once
/// @file
/// Root of the material catalogue: one material type per definition of the system library.

#include <memory>
#include <vector>

#include "kes/CString.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/CatalogueExport.h"

class CKesDPMManager;
class CKesDPMLibraryManager;
namespace kesmaterial::detail {
struct CatalogueState;
struct MergeAccess;
struct LookupAccess;
}  // namespace kesmaterial::detail

/// The material catalogue: one CMaterialTypeItem per definition of the store's system
/// library, in the store's order, each with its system and user materials.
///
/// A host builds one over the open store with Init, reads and edits it, and writes the user
/// materials back with Save. Every catalogue is a graph of its own: two catalogues share
/// nothing but the store. The catalogue owns its types, and they own their materials; the
/// store's objects are never destroyed by it.
///
/// Threads: Init over an open store, GetDuctMaterialDensity, GetDuctMaterialShort and
/// MaterialTool::GetMaterialName may run on several threads at once, each on a catalogue of
/// its own; a catalogue itself, and every change (New, Add, Delete, Save, the setters), is
/// used by one thread at a time, while no other thread uses the store.
///
/// Lifetime: a catalogue holds the state of the store it was built from. When the store
/// moves on (another catalogue's save, Reload, DiscardWork, Close, Open, or another
/// program's save taken in by a later Init) the catalogue is stale: its Save and New are refused
/// with KES::eStale and change nothing; everything else keeps answering from what it holds, and no
/// pointer it hands out dangles. Init builds it again.
class KESMATERIAL_API CMaterialManage {
public:
    /// The four material kinds callers ask for by value; any other value is the empty name.
    enum MATERIAL_TYIPE {
        MATERIAL_DUCT_WIND = 1,   ///< "风管管材", air-duct pipe material.
        MATERIAL_KEEP_HOT = 2,    ///< "保温材料", insulation material.
        MATERIAL_DUCT_WATER = 3,  ///< "水管管材", water-pipe material.
        MATERIAL_FIRE_PROOF = 4,  ///< "防火包覆材料", fire-proof wrap material.
    };

    CMaterialManage();  ///< An empty catalogue: no types until Init.
    CMaterialManage(const CMaterialManage&) = delete;
    CMaterialManage& operator=(const CMaterialManage&) = delete;
    /// Destroys the types and their materials, saved or not; nothing reaches the store.
    ~CMaterialManage();

    /// Empties the catalogue and builds it from the store's "User" library, its DPC "材质"
    /// and the system library that the DPC's first include names. False when the store is
    /// not open or lacks one of them; the store's GetLastStatus tells which (KES::eNoStore,
    /// KES::eNotFound). First the store takes in other programs' saves, unless this process
    /// holds unsaved work (CKesDPMManager::CheckOtherSaves); while the catalogue holds edits
    /// not yet saved, it holds such take-ins off.
    bool Init();
    /// Appends the types of a system library, with the user library beside it (either may
    /// be null: no types, or no user materials). Both stay the store's.
    bool Init(CKesDPMLibraryManager* pSysLib, CKesDPMLibraryManager* pUserLib);
    /// Init with only the type at position `nType` of Init's types built, for a reader that
    /// goes through the types one at a time and so holds one type's materials at a time (an
    /// export of every material). The other definitions are looked up as Init looks them up
    /// and left out, so that the result and the store's status are Init's. GetCount is then
    /// 1, or 0 when Init builds no type at that position.
    bool InitOnly(int nType);

    int GetCount();                     ///< The types.
    CMaterialTypeItem* GetItem(int i);  ///< The type at that position; null out of range.
    /// The type of exactly that name; null when there is none.
    CMaterialTypeItem* GetItemSetByType(CString strTypeName);
    /// The type of one of the four kinds; null for another value or a type not in the store.
    CMaterialTypeItem* GetItemSetByType(MATERIAL_TYIPE eType);
    CMaterialTypeItem* GetDuctWindSet();   ///< The type "风管管材", or null.
    CMaterialTypeItem* GetKeepHotSet();    ///< The type "保温材料", or null.
    CMaterialTypeItem* GetDuctWaterSet();  ///< The type "水管管材", or null.
    CMaterialTypeItem* GetFireProofSet();  ///< The type "防火包覆材料", or null.
    /// The material of that GUID in any type, system or user, and its type in `*ppType`
    /// when given; null when none. The GUID is found as the store holds it or, in upper case
    /// or braces, in its lower-case form (kesdpm/GuidText.h).
    CMaterialLibItem* FindItem(const CString& strGuid, CMaterialTypeItem** ppType = nullptr);

    /// Saves every type, all or nothing: one write of the store for all of them. False when
    /// a type or the store refuses; then the store holds none of it and every type keeps its
    /// edits for another Save. Refused with KES::eStale once the catalogue is stale, and
    /// with KES::eInvalid for a material that `kesmaterial load` would refuse (see
    /// CMaterialTypeItem::Save). The store's GetLastStatus tells why.
    bool Save();
    /// Whether the store has moved on since Init (see CMaterialTypeItem::IsStale).
    bool IsStale();
    /// Whether any type holds edits not yet saved (CMaterialTypeItem::HasUnsavedWork).
    bool HasUnsavedWork();

    /// The density of an air-duct material by display name: "name(系统)" searches the
    /// system materials, any other text the user materials, letter case ignored. The "密度"
    /// value read as a number; 0.0 when no material answers.
    double GetDuctMaterialDensity(CString strName);
    /// The "缩写" value of an air-duct material, found as GetDuctMaterialDensity finds it;
    /// the name without its suffix when no material answers.
    CString GetDuctMaterialShort(CString strName);

protected:
    /// Destroys every type.
    void DeleteAll();

private:
    // Hands a merged catalogue over in place of this one's content.
    friend struct kesmaterial::detail::MergeAccess;
    // Builds the one type a lookup of display names reads.
    friend struct kesmaterial::detail::LookupAccess;
    // Init and Init(pSysLib, pUserLib), with only the type of the name `*pOnlyType` built
    // when it is given: the others are looked up as Init looks them up, and left out.
    bool InitTypes(const CString* pOnlyType, int nOnlyAt = -1);
    // Init with only the type of that kind built.
    bool InitKind(MATERIAL_TYIPE eType);
    // With `nOnlyAt` of 0 or more, only the type at that position is built.
    bool AddTypes(CKesDPMLibraryManager* pSysLib, CKesDPMLibraryManager* pUserLib,
                  const CString* pOnlyType, int nOnlyAt = -1);
    std::vector<std::unique_ptr<CMaterialTypeItem>> m_arrType;
    CKesDPMManager* m_pDPMManager = nullptr;  // the store's
    std::shared_ptr<kesmaterial::detail::CatalogueState> m_pState;
    int m_nWorkHolder = 0;  // this catalogue's place among the store's work holders; 0: none
};
