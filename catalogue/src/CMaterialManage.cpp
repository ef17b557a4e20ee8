#include "kesmaterial/CMaterialManage.h"

#include "kes/CStringArray.h"
#include "kesdpm/CKesDPMDPD.h"
#include "kesdpm/CKesDPMLibraryManager.h"
#include "kesdpm/CKesDPMManager.h"

namespace {

const CString kUserLibrary = u"User";
const CString kMaterialDPC = u"材质";

CString TypeNameOf(CMaterialManage::MATERIAL_TYIPE eType)
{
    switch (eType) {
    case CMaterialManage::MATERIAL_DUCT_WIND: return u"风管管材";
    case CMaterialManage::MATERIAL_KEEP_HOT: return u"保温材料";
    case CMaterialManage::MATERIAL_DUCT_WATER: return u"水管管材";
    case CMaterialManage::MATERIAL_FIRE_PROOF: return u"防火包覆材料";
    }
    return CString();
}

}  // namespace

CMaterialManage::CMaterialManage() : m_pDPMManager(CKesDPMManager::GetKesDPMManager()) {}

CMaterialManage::~CMaterialManage()
{
    DeleteAll();
}

bool CMaterialManage::Init()
{
    DeleteAll();
    if (m_pDPMManager == nullptr) return false;

    CKesDPMLibraryManager* pUserLib = nullptr;
    if (m_pDPMManager->GetLibrary(kUserLibrary, pUserLib) != KES::eOk || pUserLib == nullptr) {
        return false;
    }
    CKesDPMDPC* pDPC = nullptr;
    if (pUserLib->GetDPC(kMaterialDPC, pDPC) != KES::eOk || pDPC == nullptr) return false;

    // Only the first included library holds the system materials.
    CStoreList<CKesDPM_DPC_Include*> includes;
    pDPC->GetAllInclude(includes, 0);
    CKesDPMLibraryManager* pSysLib = nullptr;
    if (includes.GetCount() > 0) {
        CKesDPM_DPC_Include* pFirst = includes.GetAt(0);
        if (pFirst == nullptr) return false;
        if (m_pDPMManager->GetLibrary(pFirst->GetLibraryName(), pSysLib) != KES::eOk ||
            pSysLib == nullptr) {
            return false;
        }
    }
    return Init(pSysLib, pUserLib);
}

bool CMaterialManage::Init(CKesDPMLibraryManager* pSysLib, CKesDPMLibraryManager* pUserLib)
{
    if (pSysLib == nullptr) return true;

    CStringArray names;
    if (pSysLib->GetAllDPDName(names) == 0) return false;
    for (const CString& strName : names) {
        CKesDPMDPD* pSysDPD = nullptr;
        if (pSysLib->GetDPD(strName, pSysDPD) != KES::eOk || pSysDPD == nullptr) return false;
        // A type without a user definition is normal: the first new material makes one.
        CKesDPMDPD* pUserDPD = nullptr;
        if (pUserLib != nullptr) pUserLib->GetDPD(strName, pUserDPD);

        auto pType = std::make_unique<CMaterialTypeItem>();
        if (pType->Init(pSysDPD, pUserDPD, m_pDPMManager, pUserLib)) {
            m_arrType.push_back(std::move(pType));
        }
    }
    return true;
}

int CMaterialManage::GetCount() { return static_cast<int>(m_arrType.size()); }

CMaterialTypeItem* CMaterialManage::GetItem(int i)
{
    if (i < 0 || i >= GetCount()) return nullptr;
    return m_arrType[static_cast<std::size_t>(i)].get();
}

CMaterialTypeItem* CMaterialManage::GetItemSetByType(CString strTypeName)
{
    for (const auto& pType : m_arrType) {
        if (pType->GetTypeName() == strTypeName) return pType.get();
    }
    return nullptr;
}

CMaterialTypeItem* CMaterialManage::GetItemSetByType(MATERIAL_TYIPE eType)
{
    return GetItemSetByType(TypeNameOf(eType));
}

CMaterialTypeItem* CMaterialManage::GetDuctWindSet() { return GetItemSetByType(MATERIAL_DUCT_WIND); }
CMaterialTypeItem* CMaterialManage::GetKeepHotSet() { return GetItemSetByType(MATERIAL_KEEP_HOT); }
CMaterialTypeItem* CMaterialManage::GetDuctWaterSet() { return GetItemSetByType(MATERIAL_DUCT_WATER); }
CMaterialTypeItem* CMaterialManage::GetFireProofSet() { return GetItemSetByType(MATERIAL_FIRE_PROOF); }

bool CMaterialManage::Save()
{
    for (const auto& pType : m_arrType) {
        if (!pType->Save()) return false;
    }
    return true;
}

void CMaterialManage::DeleteAll()
{
    for (auto& pType : m_arrType) pType.reset();
    m_arrType.clear();
}
