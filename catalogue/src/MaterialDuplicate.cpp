#include "kesmaterial/MaterialDuplicate.h"

#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialLibPropVal.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/MaterialValueCheck.h"
#include "CatalogueNames.h"

namespace MaterialDuplicate {

CString GetCopyName(CMaterialTypeItem& type, const CString& strName) {
    const CString strSuffix(kesmaterial::detail::kCopySuffix);
    CString strCandidate = strName + strSuffix;
    for (long long n = 2; type.IsNameExist(strCandidate, nullptr); ++n) {
        CString strNumber;
        strNumber.Format(u"%d", n);
        strCandidate = strName + strSuffix + strNumber;
    }
    if (!MaterialValueCheck::Check(kesmaterial::detail::kNameProperty, strCandidate, &type, nullptr)
             .bAccepted) {
        return type.GetNewName();
    }
    return strCandidate;
}

CMaterialLibItem* Duplicate(CMaterialTypeItem& type, CMaterialLibItem& source) {
    // Named before the copy joins the list, so that the copy's own name is no obstacle.
    const CString strName = GetCopyName(type, source.GetMaterialName());
    CMaterialLibItem* pCopy = nullptr;
    type.New(pCopy);
    if (pCopy == nullptr) return nullptr;
    for (int i = 0; i < source.GetCount(); ++i) {
        CMaterialLibPropVal* pFrom = source.GetItem(i);
        if (pFrom == nullptr) continue;
        if (CMaterialLibPropVal* pTo = pCopy->GetPropW(pFrom->GetPropId())) {
            pTo->SetPropVal(pFrom->GetPropVal());
        }
    }
    // After the values: the name value takes the copy's name, not the original's.
    pCopy->SetMaterialName(strName);
    pCopy->SetIsFire(source.IsFire());
    type.Add(pCopy);
    return pCopy;
}

}  // namespace MaterialDuplicate
