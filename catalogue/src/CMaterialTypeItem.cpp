#include "kesmaterial/CMaterialTypeItem.h"

#include <algorithm>
#include <limits>

#include "kesdpm/CKesDPMDPD.h"
#include "kesdpm/CKesDPMLibraryManager.h"
#include "kesdpm/CKesDPMManager.h"
#include "CatalogueState.h"
#include "Prefetch.h"
#include "PropIdList.h"
#include "CatalogueNames.h"

namespace {

constexpr char16_t kNewNameFormat[] = u"新建材料%d";
constexpr char16_t kNewNamePrefix[] = u"新建材料";
constexpr int kDefaultNameColumn = 2;
constexpr int kDefaultFireColumn = 8;
constexpr KES::OperatorType kOperatorSaved = 1;
constexpr std::uint64_t kIdSpace = std::uint64_t{1} << 32;

bool IsBlank(char16_t ch) {
    return ch == u' ' || ch == u'\t' || ch == u'\n' || ch == u'\v' || ch == u'\f' || ch == u'\r';
}

// The fire column read as a decimal integer, leniently: leading blanks, an optional sign,
// then digits up to the first other character. Only whether it is non-zero matters, so a
// number of any length is fine.
bool ReadsAsNonZero(std::u16string_view text) {
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && IsBlank(text[i])) ++i;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
    bool bNonZero = false;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        if (text[i] != u'0') bNonZero = true;
    }
    return bNonZero;
}

// n when the name is exactly the new-material name formed with n, else 0.
long long NewNameNumber(const CString& name) {
    const int nPrefix = static_cast<int>(std::char_traits<char16_t>::length(kNewNamePrefix));
    const int n = name.GetLength();
    if (n <= nPrefix || n - nPrefix > 18 || name.Left(nPrefix) != CString(kNewNamePrefix)) return 0;
    if (name[nPrefix] == u'0') return 0;
    long long value = 0;
    for (int i = nPrefix; i < n; ++i) {
        const char16_t ch = name[i];
        if (ch < u'0' || ch > u'9') return 0;
        value = value * 10 + (ch - u'0');
    }
    return value;
}

template <typename List>
void DestroyInOrder(List& list) {
    for (auto& p : list) p.reset();
    list.clear();
}

}  // namespace

CMaterialTypeItem::CMaterialTypeItem() = default;

// Destroying a long list waits on each material and on the value block it releases: asking
// for both ahead makes (b) at 100,000 about 2 ms (15 %) faster (bench/README.md, "Speed
// tricks").
void CMaterialTypeItem::DestroyMaterials(MaterialList& list) {
    constexpr std::size_t kAhead = kesmaterial::detail::kDestroyPrefetchAhead;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i + 2 * kAhead < list.size()) {
            kesmaterial::detail::PrefetchObject(list[i + 2 * kAhead].get(),
                                                sizeof(CMaterialLibItem));
        }
        if (i + kAhead < list.size()) list[i + kAhead]->m_snapshot.Prefetch();
        list[i].reset();
    }
    list.clear();
}

CMaterialTypeItem::~CMaterialTypeItem() {
    kesmaterial::detail::PropIdList::Release(m_pPropIds);
    DestroyInOrder(m_arrProp);
    DestroyMaterials(m_arrSys);
    // The materials go with the index: no need to take them out of it one by one.
    m_mapUserNameCount.clear();
    m_mapUserIdCount.clear();
    DestroyMaterials(m_arrUser);
    DestroyMaterials(m_arrDelete);
}

bool CMaterialTypeItem::Init(CKesDPMDPD* pSysDPD, CKesDPMDPD* pUserDPD, CKesDPMManager* pDPMManager,
                             CKesDPMLibraryManager* pUserLib) {
    m_pSysDPD = pSysDPD;
    m_pUserDPD = pUserDPD;
    m_pDPMManager = pDPMManager;
    m_pUserLib = pUserLib;
    if (pSysDPD == nullptr) return false;
    // Before anything is read: the state the catalogue builds on. A catalogue's Init gives
    // its types one shared state afterwards.
    m_pState = std::make_shared<kesmaterial::detail::CatalogueState>();
    m_pState->stamp = CKesDPMManager::GetKesDPMManager()->GetStateStamp();

    bool bHasRecords = false;
    {
        CStoreList<CKesDPM_DPD_Serial*> serials;
        pSysDPD->GetAllSerial(serials, 0);
        bHasRecords = serials.GetCount() > 0;
        if (bHasRecords) {
            if (CKesDPM_DPD_Serial* pFirst = serials.GetAt(0)) {
                m_nTypeId = pFirst->GetProductId();
                m_nSortNum = m_nTypeId;
            }
            m_strTypeName = pSysDPD->GetDPDName();
        }
    }
    m_nNewIdHint = 0;  // the ids of new materials start from the type id

    InitProp();
    if (bHasRecords) InitMatLib(m_arrSys, true);
    if (m_pUserDPD != nullptr) InitMatLib(m_arrUser, false);
    return true;
}

void CMaterialTypeItem::InitProp() {
    CStoreList<CKesDPM_DPD_Property*> props;
    m_pSysDPD->GetAllProperty(props, 0);
    for (int i = 0; i < props.GetCount(); ++i) {
        auto pProp = std::make_unique<CMaterialTypeProp>();
        pProp->SetTypeId(m_nTypeId);
        if (pProp->Init(props.GetAt(i), m_pDPMManager)) m_arrProp.push_back(std::move(pProp));
    }
    auto* pIds = new kesmaterial::detail::PropIdList();
    pIds->ids.reserve(m_arrProp.size());
    for (const auto& pProp : m_arrProp) pIds->ids.push_back(pProp->GetPropId());
    kesmaterial::detail::PropIdList::Release(m_pPropIds);
    m_pPropIds = pIds;
}

void CMaterialTypeItem::InitMatLib(MaterialList& list, bool bSys) {
    const bool bUserList = &list == &m_arrUser;
    if (bUserList) IndexClear();
    DestroyMaterials(list);

    CKesDPMDPD* pDPD = bSys ? m_pSysDPD : m_pUserDPD;
    if (pDPD == nullptr || m_pSysDPD == nullptr) return;

    // The columns come from the system definition, for the user list too.
    int nNameColumn = kDefaultNameColumn;
    int nFireColumn = kDefaultFireColumn;
    CStoreList<CKesDPM_DPD_Property*> props;
    m_pSysDPD->GetAllProperty(props, 0);
    for (int i = 0; i < props.GetCount(); ++i) {
        CKesDPM_DPD_Property* pProp = props.GetAt(i);
        if (pProp == nullptr) continue;
        const CString strParam = pProp->GetParamAlias();
        if (strParam.CompareNoCase(kesmaterial::detail::kNameParam) == 0)
            nNameColumn = pProp->GetObjectId();
        if (strParam.CompareNoCase(kesmaterial::detail::kFireParam) == 0)
            nFireColumn = pProp->GetObjectId();
    }

    CStoreList<CKesDPM_DPD_Product*> products;
    m_pSysDPD->GetAllProduct(products, 0);
    CStoreList<CKesDPM_DPD_Serial*> serials;
    pDPD->GetAllSerial(serials, 0);

    // What SetTypeItem, SetIsSys, SetMaterialName with the name column's text, SetIsFire
    // and Init leave behind, without copying a text: the name stays in the snapshot.
    const auto load = [&](CKesDPM_DPD_Serial* pSerial) {
        auto pItem = std::make_unique<CMaterialLibItem>();
        pItem->m_pTypeItem = this;
        pItem->m_bSys = bSys;
        if (!pItem->Init(pSerial, m_nTypeId)) return;
        pItem->m_bFire = ReadsAsNonZero(pItem->m_snapshot.GetValueView(nFireColumn));
        pItem->TakeNameFromSnapshot(nNameColumn);
        list.push_back(std::move(pItem));
        if (bUserList) IndexAdd(list.back().get());
    };
    // Materials come in product order, then record order.
    if (products.GetCount() == 1) {
        // The usual definition: one product, no grouping needed.
        list.reserve(static_cast<std::size_t>(serials.GetCount()));
        CKesDPM_DPD_Product* pProduct = products.GetAt(0);
        if (pProduct == nullptr) return;
        const int nProductId = pProduct->GetObjectId();
        for (int i = 0; i < serials.GetCount(); ++i) {
            CKesDPM_DPD_Serial* pSerial = serials.GetAt(i);
            if (pSerial != nullptr && pSerial->GetProductId() == nProductId) load(pSerial);
        }
        return;
    }
    // Grouping the records by product once keeps a definition with many products linear.
    std::unordered_map<int, std::vector<CKesDPM_DPD_Serial*>> byProduct;
    for (int i = 0; i < serials.GetCount(); ++i) {
        CKesDPM_DPD_Serial* pSerial = serials.GetAt(i);
        if (pSerial != nullptr) byProduct[pSerial->GetProductId()].push_back(pSerial);
    }
    for (int p = 0; p < products.GetCount(); ++p) {
        CKesDPM_DPD_Product* pProduct = products.GetAt(p);
        if (pProduct == nullptr) continue;
        const auto group = byProduct.find(pProduct->GetObjectId());
        if (group == byProduct.end()) continue;
        for (CKesDPM_DPD_Serial* pSerial : group->second) load(pSerial);
    }
}

KesLong CMaterialTypeItem::GetTypeId() { return m_nTypeId; }
KesLong CMaterialTypeItem::GetSortNum() { return m_nSortNum; }
CString CMaterialTypeItem::GetTypeName() { return m_strTypeName; }

int CMaterialTypeItem::GetCountProp() { return static_cast<int>(m_arrProp.size()); }

CMaterialTypeProp* CMaterialTypeItem::GetItemProp(int i) {
    if (i < 0 || i >= GetCountProp()) return nullptr;
    return m_arrProp[static_cast<std::size_t>(i)].get();
}

int CMaterialTypeItem::GetCount(bool bSys) { return bSys ? GetCountSys() : GetCountUser(); }
int CMaterialTypeItem::GetCountSys() { return static_cast<int>(m_arrSys.size()); }
int CMaterialTypeItem::GetCountUser() { return static_cast<int>(m_arrUser.size()); }

CMaterialLibItem* CMaterialTypeItem::GetItem(int i, bool bSys) {
    return bSys ? GetItemSys(i) : GetItemUser(i);
}

CMaterialLibItem* CMaterialTypeItem::GetItemSys(int i) {
    if (i < 0 || i >= GetCountSys()) return nullptr;
    return m_arrSys[static_cast<std::size_t>(i)].get();
}

CMaterialLibItem* CMaterialTypeItem::GetItemUser(int i) {
    if (i < 0 || i >= GetCountUser()) return nullptr;
    return m_arrUser[static_cast<std::size_t>(i)].get();
}

CMaterialLibItem* CMaterialTypeItem::GetItem(CString strGuid) {
    if (strGuid.IsEmpty()) return nullptr;
    for (const MaterialList* pList : {&m_arrSys, &m_arrUser}) {
        for (const auto& pItem : *pList) {
            if (pItem->GuidView() == std::u16string_view(strGuid.str())) return pItem.get();
        }
    }
    return nullptr;
}

bool CMaterialTypeItem::IsStale() { return m_pState != nullptr && !m_pState->stamp.IsCurrent(); }

bool kesmaterial::detail::RefuseStale() {
    CKesDPMManager::GetKesDPMManager()->SetLastStatus(
        KES::eStale, "the catalogue was built on an older state of the store; build it again");
    return false;
}

void CMaterialTypeItem::New(CMaterialLibItem*& pItem) {
    pItem = nullptr;
    CKesDPMManager* pStore = CKesDPMManager::GetKesDPMManager();
    // A record made now would belong to a store the catalogue no longer reads.
    if (IsStale()) {
        kesmaterial::detail::RefuseStale();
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
    pItem = pNew.release();
    pStore->SetLastStatus(KES::eOk);
}

void CMaterialTypeItem::Add(CMaterialLibItem* pItem) {
    // A material already in a user list has an owner; a second one would destroy it twice.
    if (pItem == nullptr || pItem->m_pUserListOwner != nullptr) return;
    m_arrUser.emplace_back(pItem);
    IndexAdd(pItem);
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

bool CMaterialTypeItem::IsNameExist(CString strName, CMaterialLibItem* pExclude) {
    EnsureIndex();
    const auto it = m_mapUserNameCount.find(strName);
    int nCount = it == m_mapUserNameCount.end() ? 0 : it->second;
    // pExclude only counts when it is one of the user materials.
    if (nCount > 0 && pExclude != nullptr && pExclude->m_pUserListOwner == this &&
        pExclude->NameView() == std::u16string_view(strName.str())) {
        --nCount;
    }
    return nCount > 0;
}

CString CMaterialTypeItem::GetNewName() {
    EnsureIndex();
    CString strName;
    long long n = m_nNewNameHint;
    for (;; ++n) {
        strName.Format(kNewNameFormat, n);
        if (m_mapUserNameCount.count(strName) == 0) break;
    }
    m_nNewNameHint = n;
    return strName;
}

std::uint32_t CMaterialTypeItem::MaterialIdBase() const {
    // Two's-complement wrap-around, as the 32-bit id arithmetic has always behaved.
    return static_cast<std::uint32_t>(m_nTypeId) * 1000u + 1u;
}

KesLong CMaterialTypeItem::GetNewMaterialId() {
    EnsureIndex();
    const std::uint32_t nBase = MaterialIdBase();
    std::uint64_t k = m_nNewIdHint;
    while (k < kIdSpace && m_mapUserIdCount.count(
                               static_cast<KesLong>(nBase + static_cast<std::uint32_t>(k))) != 0) {
        ++k;
    }
    m_nNewIdHint = k;
    return static_cast<KesLong>(nBase + static_cast<std::uint32_t>(k));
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

bool CMaterialTypeItem::Stage(kesmaterial::detail::TypeSave& save) {
    bool bPersist = m_bPendingPersist || m_bOrderChanged || !m_arrDelete.empty();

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
        if (pItem->m_nMaterialId <= 0) {
            pItem->SetMaterialId(GetNewMaterialId());
            bPersist = true;
        }
        const bool bValueMarked = !pItem->m_arrPropVal.empty() && pItem->AnyValueModified();
        if (pSerial != nullptr) pSerial->SetOperatorType(kOperatorSaved);
        if (pItem->m_bModified || bValueMarked) {
            if (pSerial != nullptr) {
                pItem->EnsureValues();
                save.valuesBefore.emplace_back(pSerial, pSerial->GetValueSnapshot());
                for (const auto& pVal : pItem->m_arrPropVal) {
                    if (pVal != nullptr) pSerial->SetValue(pVal->GetPropVal(), pVal->GetPropId());
                }
            }
            bPersist = true;
        }
        if (m_pUserDPD != nullptr && pSerial != nullptr && !add(pSerial)) return false;
    }
    // Every record of the definition was its material's, in place: nothing is kept.
    if (m_pUserDPD != nullptr) {
        for (CKesDPM_DPD_Serial* pSerial : m_arrKeptSerial) {
            if (!add(pSerial)) return false;
        }
    }
    save.persist = bPersist;
    return true;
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
    save = kesmaterial::detail::TypeSave{};
}

void CMaterialTypeItem::FinishSave() {
    m_bPendingPersist = false;
    m_bOrderChanged = false;
    DestroyMaterials(m_arrDelete);
    m_setDroppedSerial.clear();
}

bool CMaterialTypeItem::Save() {
    if (IsStale()) return kesmaterial::detail::RefuseStale();
    CKesDPMManager* pStore = CKesDPMManager::GetKesDPMManager();
    kesmaterial::detail::TypeSave save;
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

// ---- index of the user list ----

void CMaterialTypeItem::EnsureIndex() {
    if (m_bIndexBuilt) return;
    m_mapUserNameCount.reserve(m_arrUser.size());
    m_mapUserIdCount.reserve(m_arrUser.size());
    for (const auto& pItem : m_arrUser) {
        ++m_mapUserNameCount[CString(pItem->NameView())];
        ++m_mapUserIdCount[pItem->m_nMaterialId];
    }
    m_bIndexBuilt = true;
}

void CMaterialTypeItem::IndexAdd(CMaterialLibItem* pItem) {
    pItem->m_pUserListOwner = this;
    if (!m_bIndexBuilt) return;
    ++m_mapUserNameCount[CString(pItem->NameView())];
    ++m_mapUserIdCount[pItem->m_nMaterialId];
}

void CMaterialTypeItem::IndexRemove(CMaterialLibItem* pItem) {
    pItem->m_pUserListOwner = nullptr;
    if (!m_bIndexBuilt) return;
    ReleaseName(CString(pItem->NameView()));
    ReleaseId(pItem->m_nMaterialId);
}

void CMaterialTypeItem::IndexClear() {
    for (const auto& pItem : m_arrUser) {
        if (pItem != nullptr) pItem->m_pUserListOwner = nullptr;
    }
    m_mapUserNameCount.clear();
    m_mapUserIdCount.clear();
    m_bIndexBuilt = false;
    // Valid for any list: every hint only claims that the values below it are taken.
    m_nNewNameHint = 1;
    m_nNewIdHint = 0;
}

void CMaterialTypeItem::OnUserNameChanged(const CString& strOld, const CString& strNew) {
    if (!m_bIndexBuilt || strOld == strNew) return;
    ++m_mapUserNameCount[strNew];
    ReleaseName(strOld);
}

void CMaterialTypeItem::OnUserIdChanged(KesLong nOld, KesLong nNew) {
    if (!m_bIndexBuilt || nOld == nNew) return;
    ++m_mapUserIdCount[nNew];
    ReleaseId(nOld);
}

void CMaterialTypeItem::ReleaseName(const CString& strName) {
    const auto it = m_mapUserNameCount.find(strName);
    if (it == m_mapUserNameCount.end() || --it->second > 0) return;
    m_mapUserNameCount.erase(it);
    const long long n = NewNameNumber(strName);
    if (n > 0 && n < m_nNewNameHint) m_nNewNameHint = n;
}

void CMaterialTypeItem::ReleaseId(KesLong nId) {
    const auto it = m_mapUserIdCount.find(nId);
    if (it == m_mapUserIdCount.end() || --it->second > 0) return;
    m_mapUserIdCount.erase(it);
    const std::uint32_t k = static_cast<std::uint32_t>(nId) - MaterialIdBase();
    if (k < m_nNewIdHint) m_nNewIdHint = k;
}
