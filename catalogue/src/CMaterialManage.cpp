#include "kesmaterial/CMaterialManage.h"

#include <climits>

#include "kes/CStringArray.h"
#include "kesdpm/CKesDPMDPD.h"
#include "kesdpm/CKesDPMLibraryManager.h"
#include "kesdpm/CKesDPMManager.h"
#include "CatalogueState.h"

namespace {

constexpr char16_t kUserLibrary[] = u"User";
constexpr char16_t kMaterialDPC[] = u"材质";

// The texts must equal the definition names in the system library, because GetItemSetByType
// compares them with the type names.
CString TypeNameOf(CMaterialManage::MATERIAL_TYIPE eType) {
    switch (eType) {
        case CMaterialManage::MATERIAL_DUCT_WIND:
            return u"风管管材";
        case CMaterialManage::MATERIAL_KEEP_HOT:
            return u"保温材料";
        case CMaterialManage::MATERIAL_DUCT_WATER:
            return u"水管管材";
        case CMaterialManage::MATERIAL_FIRE_PROOF:
            return u"防火包覆材料";
    }
    return CString();
}

}  // namespace

CMaterialManage::CMaterialManage() : m_pDPMManager(CKesDPMManager::GetKesDPMManager()) {}

CMaterialManage::~CMaterialManage() {
    // First: a look on another thread may ask the catalogue while it goes.
    if (m_nWorkHolder != 0) m_pDPMManager->RemoveWorkHolder(m_nWorkHolder);
    DeleteAll();
}

bool CMaterialManage::HasUnsavedWork() {
    for (const auto& pType : m_arrType) {
        if (pType->HasUnsavedWork()) return true;
    }
    return false;
}

bool CMaterialManage::Init() { return InitTypes(nullptr); }

bool CMaterialManage::InitKind(MATERIAL_TYIPE eType) {
    const CString strTypeName = TypeNameOf(eType);
    return InitTypes(&strTypeName);
}

bool CMaterialManage::InitOnly(int nType) {
    // No type stands at a negative position.
    return InitTypes(nullptr, nType < 0 ? INT_MAX : nType);
}

bool CMaterialManage::InitTypes(const CString* pOnlyType, int nOnlyAt) {
    if (m_pDPMManager == nullptr) return false;
    // What other programs saved is taken in first, so that the catalogue is built from it.
    // The edits of this catalogue go with its rebuilding anyway.
    if (m_nWorkHolder != 0) {
        m_pDPMManager->RemoveWorkHolder(m_nWorkHolder);
        m_nWorkHolder = 0;
    }
    DeleteAll();
    m_pDPMManager->CheckOtherSaves();
    const auto reading = m_pDPMManager->LockForReading();
    m_nWorkHolder = m_pDPMManager->AddWorkHolder([this] { return HasUnsavedWork(); });
    const auto fail = [this](KES::ErrorStatus status, const char* message) {
        m_pDPMManager->SetLastStatus(status == KES::eOk ? KES::eFailed : status, message);
        return false;
    };
    if (!m_pDPMManager->IsOpen()) return fail(KES::eNoStore, "no store is open");

    CKesDPMLibraryManager* pUserLib = nullptr;
    if (const KES::ErrorStatus status = m_pDPMManager->GetLibrary(kUserLibrary, pUserLib);
        status != KES::eOk || pUserLib == nullptr) {
        return fail(status, "the store has no library \"User\"");
    }
    CKesDPMDPC* pDPC = nullptr;
    if (const KES::ErrorStatus status = pUserLib->GetDPC(kMaterialDPC, pDPC);
        status != KES::eOk || pDPC == nullptr) {
        return fail(status, "the user library has no material collection");
    }

    // Only the first included library holds the system materials.
    CStoreList<CKesDPM_DPC_Include*> includes;
    pDPC->GetAllInclude(includes, 0);
    CKesDPMLibraryManager* pSysLib = nullptr;
    if (includes.GetCount() > 0) {
        CKesDPM_DPC_Include* pFirst = includes.GetAt(0);
        if (pFirst == nullptr) return fail(KES::eFailed, "the material collection is unreadable");
        if (const KES::ErrorStatus status =
                m_pDPMManager->GetLibrary(pFirst->GetLibraryName(), pSysLib);
            status != KES::eOk || pSysLib == nullptr) {
            return fail(status, "the system library of the material collection is missing");
        }
    }
    if (!AddTypes(pSysLib, pUserLib, pOnlyType, nOnlyAt))
        return fail(KES::eFailed, "the system library is unreadable");
    m_pDPMManager->SetLastStatus(KES::eOk);
    return true;
}

bool CMaterialManage::Init(CKesDPMLibraryManager* pSysLib, CKesDPMLibraryManager* pUserLib) {
    return AddTypes(pSysLib, pUserLib, nullptr);
}

bool CMaterialManage::AddTypes(CKesDPMLibraryManager* pSysLib, CKesDPMLibraryManager* pUserLib,
                               const CString* pOnlyType, int nOnlyAt) {
    // Taken before anything is read: the state every type builds on.
    if (m_pState == nullptr) {
        m_pState = std::make_shared<kesmaterial::detail::CatalogueState>();
        m_pState->stamp = CKesDPMManager::GetKesDPMManager()->GetStateStamp();
    }
    if (pSysLib == nullptr) return true;

    CStringArray names;
    if (pSysLib->GetAllDPDName(names) == 0) return false;
    int nAt = -1;  // the position of the type the definition makes
    for (const CString& strName : names) {
        CKesDPMDPD* pSysDPD = nullptr;
        if (pSysLib->GetDPD(strName, pSysDPD) != KES::eOk || pSysDPD == nullptr) return false;
        // Every definition is still looked up, so that one the store cannot give ends the
        // start-up as it ends a whole one; only the first type of the name is built.
        if (pOnlyType != nullptr &&
            (pSysDPD->GetDPDName() != *pOnlyType || GetItemSetByType(*pOnlyType) != nullptr)) {
            continue;
        }
        // Init makes a type of every definition the store gives.
        if (nOnlyAt >= 0 && ++nAt != nOnlyAt) continue;
        // A type without a user definition is normal: the first new material makes one.
        CKesDPMDPD* pUserDPD = nullptr;
        if (pUserLib != nullptr) pUserLib->GetDPD(strName, pUserDPD);

        auto pType = std::make_unique<CMaterialTypeItem>();
        if (pType->Init(pSysDPD, pUserDPD, m_pDPMManager, pUserLib)) {
            pType->m_pState = m_pState;
            m_arrType.push_back(std::move(pType));
        }
    }
    return true;
}

int CMaterialManage::GetCount() { return static_cast<int>(m_arrType.size()); }

CMaterialTypeItem* CMaterialManage::GetItem(int i) {
    if (i < 0 || i >= GetCount()) return nullptr;
    return m_arrType[static_cast<std::size_t>(i)].get();
}

CMaterialTypeItem* CMaterialManage::GetItemSetByType(CString strTypeName) {
    for (const auto& pType : m_arrType) {
        if (pType->GetTypeName() == strTypeName) return pType.get();
    }
    return nullptr;
}

CMaterialTypeItem* CMaterialManage::GetItemSetByType(MATERIAL_TYIPE eType) {
    return GetItemSetByType(TypeNameOf(eType));
}

CMaterialTypeItem* CMaterialManage::GetDuctWindSet() {
    return GetItemSetByType(MATERIAL_DUCT_WIND);
}
CMaterialTypeItem* CMaterialManage::GetKeepHotSet() { return GetItemSetByType(MATERIAL_KEEP_HOT); }
CMaterialTypeItem* CMaterialManage::GetDuctWaterSet() {
    return GetItemSetByType(MATERIAL_DUCT_WATER);
}
CMaterialTypeItem* CMaterialManage::GetFireProofSet() {
    return GetItemSetByType(MATERIAL_FIRE_PROOF);
}

// A catalogue that has no state yet, before Init, does not count as stale.
bool CMaterialManage::IsStale() { return m_pState != nullptr && !m_pState->stamp.IsCurrent(); }

bool CMaterialManage::Save() {
    if (IsStale()) return kesmaterial::detail::RefuseStale();
    // Before anything is staged: a refused material leaves every type as it was.
    std::vector<kesmaterial::detail::TypeSave> saves(m_arrType.size());
    for (std::size_t i = 0; i < m_arrType.size(); ++i) {
        if (!m_arrType[i]->CheckBeforeSave(saves[i])) return false;
    }
    CKesDPMManager* pStore = CKesDPMManager::GetKesDPMManager();
    // Taken back in the reverse order: a record a later type took from an earlier one's
    // list is free again when the earlier one puts its list back.
    const auto unstage = [&](std::size_t count) {
        for (std::size_t i = count; i-- > 0;) m_arrType[i]->Unstage(saves[i]);
    };
    bool bPersist = false;
    bool bListWritten = false;
    for (std::size_t i = 0; i < m_arrType.size(); ++i) {
        // A list written for an earlier type may be one this type reads too: it then goes
        // through its whole list.
        if (bListWritten) saves[i].markedOnly = false;
        if (!m_arrType[i]->Stage(saves[i])) {
            unstage(i + 1);
            return false;
        }
        bPersist = bPersist || saves[i].persist;
        bListWritten = bListWritten || saves[i].staged;
    }
    if (bPersist) {
        if (m_pDPMManager == nullptr) {
            unstage(m_arrType.size());
            pStore->SetLastStatus(KES::eNoStore, "the catalogue has no store");
            return false;
        }
        if (m_pDPMManager->SaveWork() != KES::eOk) {
            unstage(m_arrType.size());
            return false;
        }
    }
    for (const auto& pType : m_arrType) pType->FinishSave();
    if (m_pState != nullptr) m_pState->stamp = pStore->GetStateStamp();
    pStore->SetLastStatus(KES::eOk);
    return true;
}

void CMaterialManage::DeleteAll() {
    for (auto& pType : m_arrType) pType.reset();
    m_arrType.clear();
    // Lets the next Init take a fresh stamp instead of keeping the old one.
    m_pState.reset();
}
