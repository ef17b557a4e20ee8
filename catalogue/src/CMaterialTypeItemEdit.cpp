// The user list's changes: new materials, deletions and their undoing, and the index that
// finds a user material by name and id.

#include <algorithm>
#include <memory>

#include "kesdpm/CKesDPMDPD.h"
#include "kesdpm/CKesDPMLibraryManager.h"
#include "kesdpm/CKesDPMManager.h"
#include "CatalogueNames.h"
#include "CatalogueState.h"
#include "UserListIndex.h"
#include "kesmaterial/CMaterialTypeItem.h"

void CMaterialTypeItem::New(CMaterialLibItem*& pItem) {
    pItem = nullptr;
    CKesDPMManager* pStore = CKesDPMManager::GetKesDPMManager();
    // A record made now would belong to a store the catalogue no longer reads.
    if (IsStale()) {
        kesmaterial::detail::RefuseStale();
        return;
    }
    // A type whose system definition holds no records has no id and no name: a material
    // made there could never be found again by either, so none is made.
    if (m_strTypeName.IsEmpty()) {
        pStore->SetLastStatus(KES::eInvalid,
                              "a material type without system materials takes no new material");
        return;
    }
    if (m_pUserDPD == nullptr) {
        if (m_pDPMManager != nullptr) {
            if (CKesDPMTemplateManager* pTemplates = m_pDPMManager->GetTemplateManager()) {
                pTemplates->HasDPT(m_strTypeName);
            }
        }
        if (m_pUserLib == nullptr) {
            pStore->SetLastStatus(KES::eNotFound,
                                  "the store has no user library for new materials");
            return;
        }
        CKesDPMDPD* pCreated = nullptr;
        const KES::ErrorStatus status = m_pUserLib->CreateDPD(m_strTypeName, pCreated);
        if (status != KES::eOk || pCreated == nullptr) {
            pStore->SetLastStatus(status == KES::eOk ? KES::eFailed : status,
                                  "the user definition of a material type could not be made");
            return;  // the next New tries again
        }
        m_pUserDPD = pCreated;
    }

    auto pNew = std::make_unique<CMaterialLibItem>();
    pNew->SetTypeItem(this);
    pNew->m_pMadeBy = this;
    pNew->SetMaterialName(GetNewName());
    pNew->SetTypeId(m_nTypeId);
    pNew->SetIsSys(false);

    // The store owns the record from here on, whatever becomes of the material.
    auto* pSerial = new CKesDPM_DPD_Serial();
    pSerial->SetImageId(1);
    pSerial->SetShapeId(1);
    pSerial->SetProductId(m_nTypeId);

    for (const auto& pProp : m_arrProp) {
        auto* pVal = new CMaterialLibPropVal(pProp.get());
        pNew->AddProp(pVal);
        pVal->SetMaterialItem(pNew.get());
        if (pProp->GetPropName() == kesmaterial::detail::kNameProperty)
            pVal->SetPropVal(pNew->GetMaterialName());
        pSerial->SetValue(pVal->GetPropVal(), pVal->GetPropId());
    }
    pNew->SetSerial(pSerial);
    pNew->SetGUID(pSerial->GetGuid());
    pNew->m_bWaitingForAdd = true;
    m_setWaitingNew.insert(pNew.get());
    EnsureIndex().AddWaiting(pNew->NameView());
    pItem = pNew.release();
    pStore->SetLastStatus(KES::eOk);
}

bool CMaterialTypeItem::Add(CMaterialLibItem* pItem) {
    CKesDPMManager* pStore = CKesDPMManager::GetKesDPMManager();
    const auto refuse = [pStore](const char* why) {
        pStore->SetLastStatus(KES::eInvalid, std::string("Add refused: ") + why);
        return false;
    };
    if (pItem == nullptr) return refuse("no material given");
    // Another type's or catalogue's material would be written where its record is not, or
    // not at all; a system material and one in a list have an owner that would destroy it
    // a second time.
    if (pItem->m_pMadeBy != this) {
        return refuse(
            "the material was not made by this material type's New (another type, another "
            "catalogue, or made with new)");
    }
    if (pItem->m_bSys) return refuse("a system material joins no user list");
    if (pItem->m_pUserListOwner != nullptr) return refuse("the material is in a user list already");
    for (const MaterialList* pList : {&m_arrDelete, &m_arrSetAside}) {
        for (const auto& pKept : *pList) {
            if (pKept.get() == pItem)
                return refuse("the material is deleted: Undelete brings it back");
        }
    }
    m_arrUser.emplace_back(pItem);
    IndexAdd(pItem);
    // After IndexAdd: its name stays taken throughout, so the next New need not look back.
    if (pItem->m_bWaitingForAdd) ForgetWaiting(pItem);
    m_bAddedSinceSave = true;
    pStore->SetLastStatus(KES::eOk);
    return true;
}

void CMaterialTypeItem::Delete(CMaterialLibItem* pItem) {
    if (pItem == nullptr || pItem->m_pUserListOwner != this) return;
    const auto it = std::find_if(m_arrUser.begin(), m_arrUser.end(),
                                 [pItem](const auto& p) { return p.get() == pItem; });
    std::unique_ptr<CMaterialLibItem> pOwned = std::move(*it);
    m_arrUser.erase(it);
    IndexRemove(pItem);

    if (pItem->m_nMaterialId > 0) {
        m_arrDelete.push_back(std::move(pOwned));  // stored before: drops out at the next Save
    } else {
        if (pItem->m_pSerial != nullptr) m_setDroppedSerial.insert(pItem->m_pSerial);
        pOwned.reset();
    }
}

void CMaterialTypeItem::DeleteUndoable(CMaterialLibItem* pItem) {
    if (pItem == nullptr || pItem->m_pUserListOwner != this) return;
    if (pItem->m_nMaterialId > 0) {
        Delete(pItem);
        return;
    }
    const auto it = std::find_if(m_arrUser.begin(), m_arrUser.end(),
                                 [pItem](const auto& p) { return p.get() == pItem; });
    m_arrSetAside.push_back(std::move(*it));
    m_arrUser.erase(it);
    IndexRemove(pItem);
    // As for a destroyed one: should its record ever be in the definition, it drops out.
    if (pItem->m_pSerial != nullptr) m_setDroppedSerial.insert(pItem->m_pSerial);
}

bool CMaterialTypeItem::Undelete(CMaterialLibItem* pItem, int nTo) {
    if (pItem == nullptr) return false;
    for (MaterialList* pList : {&m_arrDelete, &m_arrSetAside}) {
        const auto it = std::find_if(pList->begin(), pList->end(),
                                     [pItem](const auto& p) { return p.get() == pItem; });
        if (it == pList->end()) continue;
        std::unique_ptr<CMaterialLibItem> pOwned = std::move(*it);
        pList->erase(it);
        if (pList == &m_arrSetAside && pItem->m_pSerial != nullptr)
            m_setDroppedSerial.erase(pItem->m_pSerial);
        const std::size_t nAt =
            std::min(static_cast<std::size_t>(std::max(nTo, 0)), m_arrUser.size());
        m_arrUser.insert(m_arrUser.begin() + static_cast<std::ptrdiff_t>(nAt), std::move(pOwned));
        IndexAdd(pItem);
        return true;
    }
    return false;
}

bool CMaterialTypeItem::IsNameExist(CString strName, CMaterialLibItem* pExclude) {
    int nCount = EnsureIndex().NameCount(strName);
    // pExclude only counts when it is one of the user materials.
    if (nCount > 0 && pExclude != nullptr && pExclude->m_pUserListOwner == this &&
        pExclude->NameView() == std::u16string_view(strName.str())) {
        --nCount;
    }
    return nCount > 0;
}

CString CMaterialTypeItem::GetNewName() { return EnsureIndex().NewName(); }

void CMaterialTypeItem::ForgetWaiting(CMaterialLibItem* pItem) {
    m_setWaitingNew.erase(pItem);
    pItem->m_bWaitingForAdd = false;
    if (m_pUserIndex != nullptr) m_pUserIndex->RemoveWaiting(pItem->NameView());
}

std::uint32_t CMaterialTypeItem::MaterialIdBase() const {
    // Two's-complement wrap-around, as the 32-bit id arithmetic has always behaved.
    return static_cast<std::uint32_t>(m_nTypeId) * 1000u + 1u;
}

KesLong CMaterialTypeItem::GetNewMaterialId() { return EnsureIndex().NewMaterialId(); }

// ---- index of the user list ----

kesmaterial::detail::UserListIndex& CMaterialTypeItem::EnsureIndex() {
    if (m_pUserIndex != nullptr) return *m_pUserIndex;
    m_pUserIndex = std::make_unique<kesmaterial::detail::UserListIndex>(MaterialIdBase());
    m_pUserIndex->Reserve(m_arrUser.size());
    for (const auto& pItem : m_arrUser) m_pUserIndex->Add(pItem->NameView(), pItem->m_nMaterialId);
    for (CMaterialLibItem* pItem : m_setWaitingNew) m_pUserIndex->AddWaiting(pItem->NameView());
    return *m_pUserIndex;
}

void CMaterialTypeItem::IndexAdd(CMaterialLibItem* pItem) {
    NoteUserListChanged();
    pItem->m_pUserListOwner = this;
    if (m_pUserIndex != nullptr) m_pUserIndex->Add(pItem->NameView(), pItem->m_nMaterialId);
}

void CMaterialTypeItem::IndexRemove(CMaterialLibItem* pItem) {
    NoteUserListChanged();
    pItem->m_pUserListOwner = nullptr;
    if (m_pUserIndex != nullptr) m_pUserIndex->Remove(pItem->NameView(), pItem->m_nMaterialId);
}

void CMaterialTypeItem::IndexClear() {
    NoteUserListChanged();
    for (const auto& pItem : m_arrUser) {
        if (pItem != nullptr) pItem->m_pUserListOwner = nullptr;
    }
    // A new index starts its hints afresh: valid for any list, as every hint only claims
    // that the values below it are taken.
    m_pUserIndex.reset();
}

void CMaterialTypeItem::OnUserNameChanged(const CString& strOld, const CString& strNew) {
    if (m_pUserIndex != nullptr) m_pUserIndex->Rename(strOld, strNew);
}

void CMaterialTypeItem::OnWaitingNameChanged(const CString& strOld, const CString& strNew) {
    if (m_pUserIndex != nullptr) m_pUserIndex->RenameWaiting(strOld, strNew);
}

void CMaterialTypeItem::OnUserIdChanged(KesLong nOld, KesLong nNew) {
    if (m_pUserIndex != nullptr) m_pUserIndex->ChangeId(nOld, nNew);
}
