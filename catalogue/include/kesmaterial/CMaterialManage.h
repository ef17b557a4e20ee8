#pragma once
// Root of the material catalogue: one material type per definition of the system library.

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
}  // namespace kesmaterial::detail

// Threads: Init over an open store, GetDuctMaterialDensity, GetDuctMaterialShort and
// MaterialTool::GetMaterialName may run on several threads at once, each on a catalogue of
// its own; a catalogue itself, and every change (New, Add, Delete, Save, the setters), is
// used by one thread at a time, while no other thread uses the store.
//
// Lifetime: a catalogue holds the state of the store it was built from. When the store
// moves on (another catalogue's save, Reload, DiscardWork, Close, Open) the catalogue is
// stale: its Save and New are refused with eStale and change nothing; everything else keeps
// answering from what it holds, and no pointer it hands out dangles. Init builds it again.
class KESMATERIAL_API CMaterialManage {
public:
    // The four material kinds callers ask for by value; any other value is the empty name.
    enum MATERIAL_TYIPE {
        MATERIAL_DUCT_WIND = 1,   // "风管管材"
        MATERIAL_KEEP_HOT = 2,    // "保温材料"
        MATERIAL_DUCT_WATER = 3,  // "水管管材"
        MATERIAL_FIRE_PROOF = 4,  // "防火包覆材料"
    };

    CMaterialManage();
    CMaterialManage(const CMaterialManage&) = delete;
    CMaterialManage& operator=(const CMaterialManage&) = delete;
    ~CMaterialManage();

    // Empties the catalogue and builds it from the store's "User" library. False when the
    // store is not open or lacks that library; the store's GetLastStatus tells which.
    bool Init();
    // Appends the types of a system library, with the user library beside it.
    bool Init(CKesDPMLibraryManager* pSysLib, CKesDPMLibraryManager* pUserLib);

    int GetCount();
    CMaterialTypeItem* GetItem(int i);  // null out of range
    CMaterialTypeItem* GetItemSetByType(CString strTypeName);
    CMaterialTypeItem* GetItemSetByType(MATERIAL_TYIPE eType);
    CMaterialTypeItem* GetDuctWindSet();
    CMaterialTypeItem* GetKeepHotSet();
    CMaterialTypeItem* GetDuctWaterSet();
    CMaterialTypeItem* GetFireProofSet();
    // The material of that GUID in any type, system or user, and its type; null when none.
    // The GUID is found as the store holds it or, in upper case or braces, in its lower-case
    // form (kesdpm/GuidText.h).
    CMaterialLibItem* FindItem(const CString& strGuid, CMaterialTypeItem** ppType = nullptr);

    // Saves every type, all or nothing: one write of the store for all of them. False when
    // a type or the store refuses; then the store holds none of it and every type keeps its
    // edits for another Save. Refused with eStale once the catalogue is stale.
    bool Save();
    // See CMaterialTypeItem::IsStale.
    bool IsStale();

    // The density and the short name of an air-duct material by display name: "name(系统)"
    // searches the system materials, any other text the user materials, letter case
    // ignored. 0.0, or the name without its suffix, when no material answers.
    double GetDuctMaterialDensity(CString strName);
    CString GetDuctMaterialShort(CString strName);

protected:
    void DeleteAll();

private:
    // Hands a merged catalogue over in place of this one's content.
    friend struct kesmaterial::detail::MergeAccess;
    std::vector<std::unique_ptr<CMaterialTypeItem>> m_arrType;
    CKesDPMManager* m_pDPMManager = nullptr;  // the store's
    std::shared_ptr<kesmaterial::detail::CatalogueState> m_pState;
};
