#include "kesmaterial/CMaterialLibItem.h"

#include "kesdpm/CKesDPMDPD.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/CMaterialTypeProp.h"

namespace {
const CString kNameProp = u"名称";
}

CMaterialLibItem::CMaterialLibItem() = default;

CMaterialLibItem::~CMaterialLibItem()
{
    DeleteAll();
}

CMaterialLibItem& CMaterialLibItem::operator=(CMaterialLibItem& other)
{
    // Copying into itself would destroy the values it copies from.
    if (this == &other) return *this;

    m_pSerial = other.m_pSerial;
    m_pTypeItem = other.m_pTypeItem;
    SetGUID(other.m_strGUID);
    DeleteAll();
    for (const auto& pSource : other.m_arrPropVal) {
        auto pVal = std::make_unique<CMaterialLibPropVal>();
        if (pSource != nullptr) *pVal = *pSource;
        pVal->SetMaterialItem(this);
        m_arrPropVal.push_back(std::move(pVal));
    }
    SetMaterialId(other.m_nMaterialId);
    SetMaterialName(other.m_strMaterialName);
    SetTypeId(other.m_nTypeId);
    SetIsSys(other.m_bSys);
    m_bModified = other.m_bModified;
    // After the plain copy of the flag, so a differing fire flag leaves the target marked.
    SetIsFire(other.m_bFire);
    return *this;
}

bool CMaterialLibItem::Init(CKesDPM_DPD_Serial* pSerial, KesLong nTypeId)
{
    m_pSerial = pSerial;
    if (pSerial == nullptr) return false;

    AssignMaterialId(pSerial->GetProductId());
    m_strGUID = pSerial->GetGuid();
    m_nTypeId = nTypeId;
    m_bModified = false;

    DeleteAll();
    if (m_pTypeItem == nullptr) return true;
    const int nCount = m_pTypeItem->GetCountProp();
    m_arrPropVal.reserve(static_cast<std::size_t>(nCount));
    for (int i = 0; i < nCount; ++i) {
        CMaterialTypeProp* pProp = m_pTypeItem->GetItemProp(i);
        auto pVal = std::make_unique<CMaterialLibPropVal>();
        pVal->SetMaterialItem(this);
        pVal->SetMaterialId(m_nMaterialId);
        pVal->SetPropId(pProp->GetPropId());
        pVal->SetPropVal(pSerial->GetValue(pProp->GetPropId()));
        pVal->SetModified(false);
        m_arrPropVal.push_back(std::move(pVal));
    }
    return true;
}

CKesDPM_DPD_Serial* CMaterialLibItem::GetSerial() { return m_pSerial; }
void CMaterialLibItem::SetSerial(CKesDPM_DPD_Serial* pSerial) { m_pSerial = pSerial; }

KesLong CMaterialLibItem::GetMaterialId() { return m_nMaterialId; }

void CMaterialLibItem::SetMaterialId(KesLong nMaterialId)
{
    if (nMaterialId == m_nMaterialId) return;
    AssignMaterialId(nMaterialId);
    m_bModified = true;
    for (const auto& pVal : m_arrPropVal) {
        if (pVal != nullptr) pVal->SetMaterialId(nMaterialId);
    }
}

CString CMaterialLibItem::GetMaterialName() { return m_strMaterialName; }

void CMaterialLibItem::SetMaterialName(CString strName)
{
    if (strName == m_strMaterialName) return;
    AssignName(strName);
    m_bModified = true;
    if (CMaterialLibPropVal* pVal = GetPropW(kNameProp)) pVal->SetPropVal(strName);
}

KesLong CMaterialLibItem::GetTypeId() { return m_nTypeId; }

void CMaterialLibItem::SetTypeId(KesLong nTypeId)
{
    if (nTypeId == m_nTypeId) return;
    m_nTypeId = nTypeId;
    m_bModified = true;
}

bool CMaterialLibItem::IsSys() { return m_bSys; }

void CMaterialLibItem::SetIsSys(bool bSys)
{
    if (bSys == m_bSys) return;
    m_bSys = bSys;
    m_bModified = true;
}

bool CMaterialLibItem::IsFire() { return m_bFire; }

void CMaterialLibItem::SetIsFire(bool bFire)
{
    if (bFire == m_bFire) return;
    m_bFire = bFire;
    m_bModified = true;
}

CString CMaterialLibItem::GetGUID() { return m_strGUID; }

void CMaterialLibItem::SetGUID(CString strGUID)
{
    if (strGUID == m_strGUID) return;
    m_strGUID = std::move(strGUID);
    m_bModified = true;
}

bool CMaterialLibItem::IsModified() { return m_bModified; }
void CMaterialLibItem::SetModified(bool bModified) { m_bModified = bModified; }

CMaterialTypeItem* CMaterialLibItem::GetTypeItem() { return m_pTypeItem; }
void CMaterialLibItem::SetTypeItem(CMaterialTypeItem* pTypeItem) { m_pTypeItem = pTypeItem; }

int CMaterialLibItem::GetCount() { return static_cast<int>(m_arrPropVal.size()); }

CMaterialLibPropVal* CMaterialLibItem::GetItem(int i)
{
    if (i < 0 || i >= GetCount()) return nullptr;
    return m_arrPropVal[static_cast<std::size_t>(i)].get();
}

void CMaterialLibItem::AddProp(CMaterialLibPropVal* pVal)
{
    m_arrPropVal.emplace_back(pVal);
}

CMaterialLibPropVal* CMaterialLibItem::GetPropW(KesLong nPropId)
{
    for (const auto& pVal : m_arrPropVal) {
        if (pVal != nullptr && pVal->GetPropId() == nPropId) return pVal.get();
    }
    return nullptr;
}

CMaterialLibPropVal* CMaterialLibItem::GetPropW(CString strName)
{
    if (m_pTypeItem == nullptr) return nullptr;
    const int nCount = m_pTypeItem->GetCountProp();
    for (int i = 0; i < nCount; ++i) {
        CMaterialTypeProp* pProp = m_pTypeItem->GetItemProp(i);
        if (pProp->GetPropName() == strName) return GetPropW(pProp->GetPropId());
    }
    return nullptr;
}

void CMaterialLibItem::DeleteAll()
{
    for (auto& pVal : m_arrPropVal) pVal.reset();
    m_arrPropVal.clear();
}

void CMaterialLibItem::AssignName(const CString& strName)
{
    if (m_pUserListOwner != nullptr) m_pUserListOwner->OnUserNameChanged(m_strMaterialName, strName);
    m_strMaterialName = strName;
}

void CMaterialLibItem::AssignMaterialId(KesLong nMaterialId)
{
    if (m_pUserListOwner != nullptr) m_pUserListOwner->OnUserIdChanged(m_nMaterialId, nMaterialId);
    m_nMaterialId = nMaterialId;
}
