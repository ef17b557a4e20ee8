// The save of a type's user list into its user definition, on its own or as one part of
// a catalogue's save (CMaterialManage::Save): all or nothing, in the store and in the
// catalogue.

#include <cassert>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kesdpm/CKesDPMDPD.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/CMaterialLibPropVal.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/MaterialValueCheck.h"
#include "CatalogueState.h"
#include "ChangedMaterials.h"
#include "Prefetch.h"
#include "UserOrder.h"

namespace {

constexpr KES::OperatorType kOperatorSaved = 1;

}  // namespace

bool CMaterialTypeItem::IsStale() { return m_pState != nullptr && !m_pState->stamp.IsCurrent(); }

bool CMaterialTypeItem::HasUnsavedWork() {
    if (m_bPendingPersist || m_bOrderChanged || m_bAddedSinceSave || !m_arrDelete.empty() ||
        !m_setDroppedSerial.empty())
        return true;
    for (const auto& pItem : m_arrUser) {
        // A material stays marked after its save: its values tell whether it changed since.
        if (pItem->m_pSerial == nullptr || (!pItem->m_bModified && !pItem->AnyValueModified()))
            continue;
        for (const auto& pVal : pItem->m_arrPropVal) {
            if (pVal != nullptr && pVal->GetPropVal() != pItem->m_pSerial->GetValue(
                                                             static_cast<int>(pVal->GetPropId())))
                return true;
        }
    }
    return false;
}

bool kesmaterial::detail::RefuseStale() {
    CKesDPMManager::GetKesDPMManager()->SetLastStatus(
        KES::eStale, "the catalogue was built on an older state of the store; build it again");
    return false;
}

void CMaterialTypeItem::SettleKeptRecords(const CStoreList<CKesDPM_DPD_Serial*>& current,
                                          bool& bPersist) {
    std::unordered_set<CKesDPM_DPD_Serial*> held;
    held.reserve(m_arrUser.size() + m_arrDelete.size());
    for (const MaterialList* pList : {&m_arrUser, &m_arrDelete}) {
        for (const auto& pItem : *pList) held.insert(pItem->m_pSerial);
    }
    std::vector<CKesDPM_DPD_Serial*> kept;
    std::unordered_set<CKesDPM_DPD_Serial*> seen;
    const auto keep = [&](CKesDPM_DPD_Serial* pSerial) {
        if (pSerial == nullptr || held.count(pSerial) != 0) return;
        if (m_setDroppedSerial.count(pSerial) != 0) {
            bPersist = true;
            return;
        }
        if (seen.insert(pSerial).second) kept.push_back(pSerial);
    };
    // The earlier list first: a save that failed half-way may have left the definition
    // without some of them.
    for (CKesDPM_DPD_Serial* pSerial : m_arrKeptSerial) keep(pSerial);
    for (int i = 0; i < current.GetCount(); ++i) keep(current.GetAt(i));
    m_arrKeptSerial = std::move(kept);
}

void CMaterialTypeItem::StageUserOrderMark(kesmaterial::detail::TypeSave& save, bool& bPersist) {
    using kesmaterial::detail::kUserOrderColumn;
    using kesmaterial::detail::kUserOrderMark;
    m_bUserOrderMarkPending = m_bUserOrderMarked;
    if (m_pSysDPD == nullptr || m_arrUser.empty()) return;
    CStoreList<CKesDPM_DPD_Product*> products;
    m_pSysDPD->GetAllProduct(products, 0);
    // With one product the load's order is the record order anyway.
    if (products.GetCount() < 2 && !m_bUserOrderMarked) return;
    std::unordered_map<int, int> position;
    for (int p = products.GetCount() - 1; p >= 0; --p) {
        if (CKesDPM_DPD_Product* pProduct = products.GetAt(p))
            position[pProduct->GetObjectId()] = p;  // the first product of an id counts
    }
    // In product order when the products of the list's records never go back.
    bool bInProductOrder = true;
    int nLast = -1;
    for (const auto& pItem : m_arrUser) {
        if (pItem->m_pSerial == nullptr) continue;
        const auto it = position.find(pItem->m_pSerial->GetProductId());
        if (it == position.end()) continue;
        if (it->second < nLast) {
            bInProductOrder = false;
            break;
        }
        nLast = it->second;
    }
    const auto setMark = [&](CKesDPM_DPD_Serial* pSerial, std::u16string_view mark) {
        CKesDPMValueSnapshot before = pSerial->GetValueSnapshot();
        if (before.GetValueView(kUserOrderColumn) == mark) return;
        save.valuesBefore.emplace_back(pSerial, std::move(before));
        pSerial->SetValue(CString(mark), kUserOrderColumn);
        bPersist = true;
    };
    if (!bInProductOrder) {
        CKesDPM_DPD_Serial* pFirst = nullptr;
        for (const auto& pItem : m_arrUser) {
            if ((pFirst = pItem->m_pSerial) != nullptr) break;
        }
        if (pFirst != nullptr) setMark(pFirst, kUserOrderMark);
        m_bUserOrderMarkPending = true;
    } else if (m_bUserOrderMarked) {
        // Back in product order: the file is again as one without the mark.
        for (const MaterialList* pList : {&m_arrUser, &m_arrDelete}) {
            for (const auto& pItem : *pList) {
                if (pItem->m_pSerial != nullptr) setMark(pItem->m_pSerial, u"");
            }
        }
        for (CKesDPM_DPD_Serial* pSerial : m_arrKeptSerial) setMark(pSerial, u"");
        m_bUserOrderMarkPending = false;
    }
}

bool CMaterialTypeItem::CheckBeforeSave(kesmaterial::detail::TypeSave& save) {
    const auto refuse = [this](CMaterialLibItem& item, const CString& what) {
        CKesDPMManager::GetKesDPMManager()->SetLastStatus(
            KES::eInvalid, "the user material '" + item.GetMaterialName().ToUtf8() + "' of '" +
                               m_strTypeName.ToUtf8() + "' cannot be saved: " + what.ToUtf8());
        return false;
    };
    const auto check = [&](CMaterialLibItem& item) {
        // What was loaded and not touched since is written back as it stands.
        const bool bChanged = item.m_nMaterialId <= 0 || item.m_bModified ||
                              (!item.m_arrPropVal.empty() && item.AnyValueModified());
        if (!bChanged) return true;
        item.EnsureValues();
        for (const auto& pProp : m_arrProp) {
            if (pProp == nullptr) continue;
            CMaterialLibPropVal* pVal = item.GetPropW(pProp->GetPropId());
            const CString caption = MaterialValueCheck::RowCaption(*pProp);
            const CString text = pVal != nullptr ? pVal->GetPropVal() : CString();
            // A value when it is not what the record holds (as read, or as New made it from
            // the definition's default): a text the host set. A name the record holds is
            // asked only whether another material has taken it meanwhile: an older store's
            // name that today's rules refuse (a tab, say) must not stop a change of its
            // density from saving.
            const bool bName =
                MaterialValueCheck::KindOfCaption(caption) == MaterialValueCheck::RowKind::Name;
            const bool bAsRecorded =
                item.m_pSerial != nullptr &&
                item.m_pSerial->GetValue(static_cast<int>(pProp->GetPropId())) == text;
            if (!bName && (pVal == nullptr || bAsRecorded)) continue;
            if (bName && bAsRecorded) {
                if (IsNameExist(text, &item))
                    return refuse(item, caption + u" “" + text + u"”: " +
                                            CString(MaterialValueCheck::kNameExists));
                continue;
            }
            const MaterialValueCheck::Verdict verdict =
                MaterialValueCheck::Check(caption, text, this, &item);
            if (!verdict.bAccepted) {
                return refuse(item, caption + u" “" + text + u"”: " + verdict.strMessage);
            }
        }
        return true;
    };
    // A list as saved has no new material: only the marked ones can have changed.
    CStoreList<CKesDPM_DPD_Serial*> current;
    save.markedOnly = m_pUserDPD != nullptr && m_pUserDPD->GetAllSerial(current, 0) == KES::eOk &&
                      IsUserListAsSaved(current);
    if (save.markedOnly) {
        for (CMaterialLibItem* pItem : m_pChanged->Marked()) {
            if (!check(*pItem)) return false;
        }
        return true;
    }
    for (const auto& pOwned : m_arrUser) {
        if (!check(*pOwned)) return false;
    }
    return true;
}

bool CMaterialTypeItem::Stage(kesmaterial::detail::TypeSave& save) {
    bool bPersist = m_bPendingPersist || m_bOrderChanged || !m_arrDelete.empty();
    // CheckBeforeSave found the list and the definition's records as saved, just before.
    if (save.markedOnly) return StageMarked(save, bPersist);

    // Records no material of the catalogue holds (their product is not shown) stay in the
    // definition; only the records of deleted materials drop out (SettleKeptRecords).
    // Usually the definition holds just the records of the user list in its order (as
    // loaded or last saved, new materials after them), and nothing is kept: that is then
    // checked on the one way through the list below, and the full reckoning runs only when
    // a record is found out of place.
    CStoreList<CKesDPM_DPD_Serial*> current;
    bool bKeptSettled = true;
    save.keptBefore = m_arrKeptSerial;
    if (m_pUserDPD != nullptr) {
        if (const KES::ErrorStatus status = m_pUserDPD->GetAllSerial(current, 0);
            status != KES::eOk) {
            CKesDPMManager::GetKesDPMManager()->SetLastStatus(
                status, "the user materials could not be read from the store");
            return false;
        }
        save.listBefore.reserve(static_cast<std::size_t>(current.GetCount()));
        for (int i = 0; i < current.GetCount(); ++i) save.listBefore.push_back(current.GetAt(i));
        const bool bMayHoldAll = m_arrKeptSerial.empty() && m_arrDelete.empty() &&
                                 m_setDroppedSerial.empty() &&
                                 static_cast<std::size_t>(current.GetCount()) <= m_arrUser.size();
        if (bMayHoldAll) {
            bKeptSettled = false;  // and nothing is kept so far
        } else {
            SettleKeptRecords(current, bPersist);
        }
        if (const KES::ErrorStatus status = m_pUserDPD->RemoveAllSerial(); status != KES::eOk) {
            CKesDPMManager::GetKesDPMManager()->SetLastStatus(
                status, "the user materials could not be written to the store");
            return false;
        }
        save.staged = true;
    }
    StageUserOrderMark(save, bPersist);
    // Refused: the record stands in a list already. After an assignment two materials share
    // one record; it is written once, where it first came.
    const auto add = [&](CKesDPM_DPD_Serial* pSerial) {
        const KES::ErrorStatus status = m_pUserDPD->AddSerial(pSerial);
        if (status == KES::eOk || status == KES::eExists) return true;
        CKesDPMManager::GetKesDPMManager()->SetLastStatus(
            status, "the user materials could not be written to the store");
        return false;
    };

    // The pass waits on each material and its record, which lie apart in memory: asking for
    // them ahead saves about 1 ms of CPU per save in the 100,000 store (bench/README.md,
    // "Speed tricks").
    constexpr std::size_t kAhead = kesmaterial::detail::kSavePrefetchAhead;
    const auto nCurrent = static_cast<std::size_t>(current.GetCount());
    std::vector<CMaterialLibItem*> order;
    std::vector<CMaterialLibItem*> marked;
    order.reserve(m_arrUser.size());
    bool bAllLinked = true;
    for (std::size_t i = 0; i < m_arrUser.size(); ++i) {
        if (i + 2 * kAhead < m_arrUser.size()) {
            kesmaterial::detail::PrefetchObject(m_arrUser[i + 2 * kAhead].get(),
                                                sizeof(CMaterialLibItem));
        }
        if (i + kAhead < m_arrUser.size())
            kesmaterial::detail::PrefetchLine(m_arrUser[i + kAhead]->m_pSerial);
        CMaterialLibItem* pItem = m_arrUser[i].get();
        CKesDPM_DPD_Serial* pSerial = pItem->m_pSerial;
        if (!bKeptSettled && i < nCurrent && current.GetAt(static_cast<int>(i)) != pSerial) {
            SettleKeptRecords(current, bPersist);
            bKeptSettled = true;
        }
        StageMaterial(*pItem, save, bPersist);
        if (pItem->m_bModified || pItem->AnyValueModified()) marked.push_back(pItem);
        bAllLinked = bAllLinked && pItem->m_pUserListOwner == this && !pItem->m_bUnlinkedValue;
        order.push_back(pItem);
        if (m_pUserDPD != nullptr && pSerial != nullptr && !add(pSerial)) return false;
    }
    // Every record of the definition was its material's, in place: nothing is kept.
    if (m_pUserDPD != nullptr) {
        for (CKesDPM_DPD_Serial* pSerial : m_arrKeptSerial) {
            if (!add(pSerial)) return false;
        }
        // What the next save compares its list with; a material that would not tell of its
        // changes keeps every save going through the whole list.
        CStoreList<CKesDPM_DPD_Serial*> written;
        if (bAllLinked && m_pUserDPD->GetAllSerial(written, 0) == KES::eOk) {
            if (m_pChanged == nullptr)
                m_pChanged = std::make_unique<kesmaterial::detail::ChangedMaterials>();
            m_pChanged->Propose(order, written, std::move(marked));
        }
    }
    save.persist = bPersist;
    return true;
}

void CMaterialTypeItem::StageMaterial(CMaterialLibItem& item, kesmaterial::detail::TypeSave& save,
                                      bool& bPersist) {
    CKesDPM_DPD_Serial* pSerial = item.m_pSerial;
    if (item.m_nMaterialId <= 0) {
        item.SetMaterialId(GetNewMaterialId());
        bPersist = true;
    }
    const bool bValueMarked = !item.m_arrPropVal.empty() && item.AnyValueModified();
    if (pSerial != nullptr) pSerial->SetOperatorType(kOperatorSaved);
    if (item.m_bModified || bValueMarked) {
        if (pSerial != nullptr) {
            item.EnsureValues();
            save.valuesBefore.emplace_back(pSerial, pSerial->GetValueSnapshot());
            for (const auto& pVal : item.m_arrPropVal) {
                if (pVal != nullptr) pSerial->SetValue(pVal->GetPropVal(), pVal->GetPropId());
            }
        }
        bPersist = true;
    }
}

bool CMaterialTypeItem::StageMarked(kesmaterial::detail::TypeSave& save, bool bPersist) {
    // The definition holds the list's records in the list's order already, with the order
    // mark the last save settled for this very order; every record has been saved once.
    m_bUserOrderMarkPending = m_bUserOrderMarked;
    for (CMaterialLibItem* pItem : m_pChanged->Marked()) {
        assert(pItem->m_pUserListOwner == this);
        StageMaterial(*pItem, save, bPersist);
    }
    save.persist = bPersist;
    return true;
}

void CMaterialTypeItem::NoteUserMaterialChanged(CMaterialLibItem* pItem) {
    if (m_pChanged != nullptr) m_pChanged->Mark(pItem);
}

void CMaterialTypeItem::NoteUserListChanged() {
    if (m_pChanged != nullptr) m_pChanged->ForgetList();
}

bool CMaterialTypeItem::IsUserListAsSaved(const CStoreList<CKesDPM_DPD_Serial*>& current) const {
    return m_pChanged != nullptr && m_arrDelete.empty() && m_setDroppedSerial.empty() &&
           m_pChanged->IsAsSaved(m_arrUser, current);
}

void CMaterialTypeItem::Unstage(kesmaterial::detail::TypeSave& save) {
    // The store goes back to what it held before the save; the catalogue keeps its edits,
    // and the next Save writes them again.
    for (auto it = save.valuesBefore.rbegin(); it != save.valuesBefore.rend(); ++it) {
        it->first->RestoreValues(it->second);
    }
    if (save.staged && m_pUserDPD != nullptr) {
        m_pUserDPD->RemoveAllSerial();
        for (CKesDPM_DPD_Serial* pSerial : save.listBefore) m_pUserDPD->AddSerial(pSerial);
    }
    m_arrKeptSerial = std::move(save.keptBefore);
    if (save.persist || save.staged) m_bPendingPersist = true;
    // The store is back where it was, and so may be some marks: settle all at the next save.
    NoteUserListChanged();
    save = kesmaterial::detail::TypeSave{};
}

void CMaterialTypeItem::FinishSave() {
    m_bUserOrderMarked = m_bUserOrderMarkPending;
    m_bPendingPersist = false;
    m_bOrderChanged = false;
    m_bAddedSinceSave = false;
    DestroyMaterials(m_arrDelete);
    m_setDroppedSerial.clear();
    if (m_pChanged != nullptr) m_pChanged->Commit();
}

bool CMaterialTypeItem::Save() {
    if (IsStale()) return kesmaterial::detail::RefuseStale();
    kesmaterial::detail::TypeSave save;
    if (!CheckBeforeSave(save)) return false;
    CKesDPMManager* pStore = CKesDPMManager::GetKesDPMManager();
    if (!Stage(save)) {
        Unstage(save);
        return false;
    }
    if (save.persist) {
        // Until the store has written, the deleted materials stay, so that another Save
        // still finds the work to do.
        if (m_pDPMManager == nullptr) {
            Unstage(save);
            pStore->SetLastStatus(KES::eNoStore, "the material type has no store");
            return false;
        }
        if (m_pDPMManager->SaveWork() != KES::eOk) {
            Unstage(save);
            return false;
        }
    }
    FinishSave();
    if (m_pState != nullptr) m_pState->stamp = pStore->GetStateStamp();
    pStore->SetLastStatus(KES::eOk);
    return true;
}
