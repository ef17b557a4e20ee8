// The host's lookups of an air-duct material by display name.

#include "kes/StringUtils.h"
#include "kesdpm/GuidText.h"
#include "kesmaterial/CMaterialManage.h"
#include "CatalogueNames.h"

namespace {

// The air-duct material named `strName` (suffix removed) that has a value of the property
// `strPropName`: the first whose name is exactly `strName`, else the first whose name
// matches when letter case is ignored. Names are unique only as typed, so `Steel` and
// `steel` may both exist, and each must answer for itself. A name without "(系统)" is
// searched among the user materials only. strName is left without its suffix.
CMaterialLibPropVal* FindDuctValue(CMaterialManage& manage, CString& strName,
                                   const CString& strPropName) {
    CMaterialTypeItem* pType = manage.GetDuctWindSet();
    const bool bSys = strName.Find(kesmaterial::detail::kSystemSuffix) >= 0;
    strName.Replace(
        CString(bSys ? kesmaterial::detail::kSystemSuffix : kesmaterial::detail::kUserSuffix),
        CString());
    if (pType == nullptr) return nullptr;
    const int nCount = bSys ? pType->GetCountSys() : pType->GetCountUser();
    for (const bool bExact : {true, false}) {
        for (int i = 0; i < nCount; ++i) {
            CMaterialLibItem* pItem = bSys ? pType->GetItemSys(i) : pType->GetItemUser(i);
            if (pItem == nullptr) continue;
            const CString& strItemName = pItem->GetMaterialName();
            const bool bMatch =
                bExact ? strItemName == strName
                       : strItemName != strName && strItemName.CompareNoCase(strName) == 0;
            if (!bMatch) continue;
            if (CMaterialLibPropVal* pVal = pItem->GetPropW(strPropName)) return pVal;
        }
    }
    return nullptr;
}

CMaterialLibItem* FindItemAsWritten(CMaterialManage& manage, const CString& strGuid,
                                    CMaterialTypeItem** ppType) {
    for (int i = 0; i < manage.GetCount(); ++i) {
        CMaterialTypeItem* pType = manage.GetItem(i);
        if (pType == nullptr) continue;
        if (CMaterialLibItem* pItem = pType->GetItem(strGuid)) {
            if (ppType != nullptr) *ppType = pType;
            return pItem;
        }
    }
    return nullptr;
}

}  // namespace

CMaterialLibItem* CMaterialManage::FindItem(const CString& strGuid, CMaterialTypeItem** ppType) {
    // A GUID is found as the store holds it, or else in the store's form: pasted from a
    // Windows tool in upper case or in braces, it still names its material.
    if (CMaterialLibItem* pItem = FindItemAsWritten(*this, strGuid, ppType)) return pItem;
    CString canonical;
    if (!kesdpm::CanonicalGuid(strGuid, canonical) || canonical == strGuid) return nullptr;
    return FindItemAsWritten(*this, canonical, ppType);
}

double CMaterialManage::GetDuctMaterialDensity(CString strName) {
    CMaterialLibPropVal* pVal =
        FindDuctValue(*this, strName, kesmaterial::detail::kDensityProperty);
    // Mode 2 reads the leading number, so a density typed as "1.2.3" counts as 1.2, as the
    // editor's range check read it when it was accepted.
    return pVal == nullptr ? 0.0 : StringUtils::StrToDbl(pVal->GetPropVal(), 2);
}

CString CMaterialManage::GetDuctMaterialShort(CString strName) {
    CMaterialLibPropVal* pVal =
        FindDuctValue(*this, strName, kesmaterial::detail::kAbbreviationProperty);
    return pVal == nullptr ? strName : pVal->GetPropVal();
}
