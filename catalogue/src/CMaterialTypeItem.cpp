#include "kesmaterial/CMaterialTypeItem.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "kesdpm/CKesDPMDPD.h"
#include "kesdpm/CKesDPMLibraryManager.h"
#include "kesdpm/CKesDPMManager.h"
#include "CatalogueNames.h"
#include "CatalogueState.h"
#include "ChangedMaterials.h"
#include "ListSearchText.h"
#include "MaterialHandles.h"
#include "Prefetch.h"
#include "PropIdList.h"
#include "UserListIndex.h"
#include "UserOrder.h"

namespace {

constexpr int kDefaultNameColumn = 2;
constexpr int kDefaultFireColumn = 8;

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
    // A material of New that outlives its type can join no list any more.
    for (CMaterialLibItem* pWaiting : m_setWaitingNew) {
        pWaiting->m_bWaitingForAdd = false;
        pWaiting->m_pMadeBy = nullptr;
    }
    // The handles go with the type: no need to retire them one by one.
    m_pHandles.reset();
    DestroyInOrder(m_arrProp);
    DestroyMaterials(m_arrSys);
    // The materials go with the index: no need to take them out of it one by one.
    m_pUserIndex.reset();
    DestroyMaterials(m_arrUser);
    DestroyMaterials(m_arrDelete);
    DestroyMaterials(m_arrSetAside);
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
    m_pUserIndex.reset();  // the ids of new materials start from the type id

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
    std::vector<KesLong> ids;
    ids.reserve(m_arrProp.size());
    for (const auto& pProp : m_arrProp) ids.push_back(pProp->GetPropId());
    m_propIds = kesmaterial::detail::PropIdRef::Make(std::move(ids));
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
        pItem->m_pMadeBy = this;
        pItem->m_bSys = bSys;
        if (!pItem->Init(pSerial, m_nTypeId)) return;
        pItem->m_bFire = ReadsAsNonZero(pItem->m_snapshot.GetValueView(nFireColumn));
        pItem->TakeNameFromSnapshot(nNameColumn);
        list.push_back(std::move(pItem));
        if (bUserList) IndexAdd(list.back().get());
    };
    if (bUserList) m_bUserOrderMarked = false;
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
    // A user list arranged across the products comes in the order its save wrote: each
    // record as often as it belongs to a product, a record of no product not at all.
    if (bUserList) {
        for (int i = 0; i < serials.GetCount() && !m_bUserOrderMarked; ++i) {
            CKesDPM_DPD_Serial* pSerial = serials.GetAt(i);
            m_bUserOrderMarked = pSerial != nullptr && pSerial->GetValueSnapshot().GetValueView(
                                                           kesmaterial::detail::kUserOrderColumn) ==
                                                           kesmaterial::detail::kUserOrderMark;
        }
    }
    if (m_bUserOrderMarked) {
        std::unordered_map<int, int> productCount;
        for (int p = 0; p < products.GetCount(); ++p) {
            if (CKesDPM_DPD_Product* pProduct = products.GetAt(p))
                ++productCount[pProduct->GetObjectId()];
        }
        for (int i = 0; i < serials.GetCount(); ++i) {
            CKesDPM_DPD_Serial* pSerial = serials.GetAt(i);
            if (pSerial == nullptr) continue;
            const auto count = productCount.find(pSerial->GetProductId());
            if (count == productCount.end()) continue;
            for (int k = 0; k < count->second; ++k) load(pSerial);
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
