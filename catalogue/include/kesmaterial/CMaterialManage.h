#pragma once
// Root of the material catalogue: one material type per definition of the system library.

#include <memory>
#include <vector>

#include "kes/CString.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/CatalogueExport.h"

class CKesDPMManager;
class CKesDPMLibraryManager;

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

    // Empties the catalogue and builds it from the store's "User" library.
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

    // Saves every type in catalogue order; false at the first type that fails.
    bool Save();

    // The density and the short name of an air-duct material by display name: "name(系统)"
    // searches the system materials, any other text the user materials, letter case
    // ignored. 0.0, or the name without its suffix, when no material answers.
    double GetDuctMaterialDensity(CString strName);
    CString GetDuctMaterialShort(CString strName);

protected:
    void DeleteAll();

private:
    std::vector<std::unique_ptr<CMaterialTypeItem>> m_arrType;
    CKesDPMManager* m_pDPMManager = nullptr;  // the store's
};
