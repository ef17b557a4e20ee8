/*
 * Lists the display names of one kind of material for the host, and tells whether a text names
 * such a kind. GetMaterialName turns the kind and bWater into one type, builds that type in a
 * catalogue that lives only for the call, and appends the system names, then the user names, to
 * whatever arrName already holds.
 */
#include "kesmaterial/MaterialTool.h"

#include <utility>

#include "kesmaterial/CMaterialManage.h"
#include "CatalogueNames.h"
#include "LookupAccess.h"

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

    // Only the kind's type is built: the others would be read and dropped unseen.
    CMaterialManage::MATERIAL_TYIPE eType = CMaterialManage::MATERIAL_DUCT_WATER;
    CString strLeaveOut;  // system names containing it are left out
    // Letter case is ignored. A text that matches none of the kinds compared here keeps the water
    // duct type, whatever bWater says, and leaves no name out.
    if (strKind.CompareNoCase(kMaterialKinds[0]) == 0) {
        eType = bWater ? CMaterialManage::MATERIAL_DUCT_WATER : CMaterialManage::MATERIAL_DUCT_WIND;
    } else if (strKind.CompareNoCase(kMaterialKinds[1]) == 0) {
        eType = CMaterialManage::MATERIAL_KEEP_HOT;
        strLeaveOut = bWater ? u"风" : u"水";
    } else if (strKind.CompareNoCase(kMaterialKinds[2]) == 0) {
        eType = CMaterialManage::MATERIAL_FIRE_PROOF;
        strLeaveOut = bWater ? u"风" : u"水";
    }

    CMaterialManage manage;
    // A failed start-up simply yields no type.
    kesmaterial::detail::LookupAccess::InitKind(manage, eType);
    CMaterialTypeItem* pType = manage.GetItemSetByType(eType);
    if (pType == nullptr) return;

    for (int i = 0; i < pType->GetCountSys(); ++i) {
        CMaterialLibItem* pItem = pType->GetItemSys(i);
        if (pItem == nullptr) continue;
        CString strName = DisplayName(pItem);
        // Position 0 is a match too, hence >= 0. The text searched includes the system suffix,
        // which contains neither of the two characters and so never causes a match itself.
        if (!strLeaveOut.IsEmpty() && strName.Find(strLeaveOut) >= 0) continue;
        arrName.Add(std::move(strName));
    }
    // User materials are listed whatever their names contain: strLeaveOut applies to system ones
    // only.
    for (int i = 0; i < pType->GetCountUser(); ++i) {
        CMaterialLibItem* pItem = pType->GetItemUser(i);
        if (pItem != nullptr) arrName.Add(DisplayName(pItem));
    }
}

// Compares as GetMaterialName does, without regard to letter case.
bool IsMaterialKind(const CString& strKind) {
    for (const char16_t* kind : kMaterialKinds) {
        if (strKind.CompareNoCase(kind) == 0) return true;
    }
    return false;
}

}  // namespace MaterialTool
