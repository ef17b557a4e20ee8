#include "kesmaterial/MaterialTool.h"

#include "kesmaterial/CMaterialManage.h"
#include "CatalogueNames.h"

namespace MaterialTool {

void GetMaterialName(const CString& strKind, CStringArray& arrName, bool bWater) {
    const auto DisplayName = [](CMaterialLibItem* pItem) {
        const std::u16string_view name = pItem->NameView();
        const std::u16string_view suffix =
            pItem->IsSys() ? kesmaterial::detail::kSystemSuffix : kesmaterial::detail::kUserSuffix;
        std::u16string text;
        text.reserve(name.size() + suffix.size());
        text.append(name).append(suffix);
        return CString(std::move(text));
    };

    CMaterialManage manage;
    manage.Init();  // a failed start-up simply yields fewer or no types

    CMaterialTypeItem* pType = nullptr;
    CString strLeaveOut;  // system names containing it are left out
    if (strKind.CompareNoCase(kMaterialKinds[0]) == 0) {
        pType = bWater ? manage.GetDuctWaterSet() : manage.GetDuctWindSet();
    } else if (strKind.CompareNoCase(kMaterialKinds[1]) == 0) {
        pType = manage.GetKeepHotSet();
        strLeaveOut = bWater ? u"风" : u"水";
    } else if (strKind.CompareNoCase(kMaterialKinds[2]) == 0) {
        pType = manage.GetFireProofSet();
        strLeaveOut = bWater ? u"风" : u"水";
    } else {
        pType = manage.GetDuctWaterSet();
    }
    if (pType == nullptr) return;

    for (int i = 0; i < pType->GetCountSys(); ++i) {
        CMaterialLibItem* pItem = pType->GetItemSys(i);
        if (pItem == nullptr) continue;
        const CString strName = DisplayName(pItem);
        if (!strLeaveOut.IsEmpty() && strName.Find(strLeaveOut) >= 0) continue;
        arrName.Add(strName);
    }
    for (int i = 0; i < pType->GetCountUser(); ++i) {
        CMaterialLibItem* pItem = pType->GetItemUser(i);
        if (pItem != nullptr) arrName.Add(DisplayName(pItem));
    }
}

bool IsMaterialKind(const CString& strKind) {
    for (const char16_t* kind : kMaterialKinds) {
        if (strKind.CompareNoCase(kind) == 0) return true;
    }
    return false;
}

}  // namespace MaterialTool
