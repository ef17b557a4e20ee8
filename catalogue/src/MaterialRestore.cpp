/*
 * Puts a material back to what one revision of its history recorded, or makes it anew under its
 * old GUID when the catalogue no longer has it. Restore first picks the entry and the type, and a
 * refusal there returns null with the reason in strProblem before any value is set. Then it
 * settles a free name, writes the values and the name, and gives a remade material its GUID and
 * its place in the user list.
 */
#include "kesmaterial/MaterialRestore.h"

#include <algorithm>

#include "CatalogueNames.h"
#include "kesdpm/CKesDPMDPD.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialLibPropVal.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/CMaterialTypeProp.h"
#include "kesmaterial/CatalogueTexts.h"
#include "kesmaterial/MaterialDuplicate.h"

namespace MaterialRestore {
namespace {

// A column the state does not hold gives the same empty text as one recorded empty.
CString ValueOf(const CKesDPMHistoryState& state, KesLong nColumn) {
    for (const auto& [column, text] : state.values) {
        if (column == nColumn) return text;
    }
    return CString();
}

}  // namespace

CMaterialLibItem* Restore(CMaterialManage& manage, const std::vector<CKesDPMHistoryEntry>& history,
                          long long revision, CString& strProblem) {
    strProblem.Empty();
    CMaterialTypeItem* pType = nullptr;
    CMaterialLibItem* pItem = history.empty() ? nullptr : manage.FindItem(history[0].guid, &pType);
    if (pItem != nullptr && pItem->IsSys()) {
        strProblem = kSelectUserMaterialText;
        return nullptr;
    }
    const CKesDPMHistoryEntry* chosen = nullptr;
    int nDeletedAt = -1;  // the place of its last delete
    // The whole history is read, as later entries decide: a delete at place 4 sets nDeletedAt to
    // 4, and a following entry that names the material sets it back to -1.
    for (const CKesDPMHistoryEntry& each : history) {
        if (each.revision == revision && !each.guid.IsEmpty()) chosen = &each;
        if (each.action == CKesDPMHistoryAction::eDelete)
            nDeletedAt = each.state.place;
        else if (!each.guid.IsEmpty())
            nDeletedAt = -1;
    }
    if (chosen == nullptr) {
        strProblem.Format(u"revision %d does not name the material", revision);
        return nullptr;
    }
    const CKesDPMHistoryEntry& entry = *chosen;
    if (entry.guid.IsEmpty() || entry.action == CKesDPMHistoryAction::eLoad ||
        entry.action == CKesDPMHistoryAction::ePrune) {
        strProblem = u"the entry names no material";
        return nullptr;
    }
    if (entry.action == CKesDPMHistoryAction::eDelete) {
        strProblem = u"the material was deleted by this revision: restore an earlier one";
        return nullptr;
    }
    // Without a type from the lookup, the definition recorded in the entry selects it.
    if (pType == nullptr) pType = manage.GetItemSetByType(entry.state.definition);
    if (pType == nullptr) {
        strProblem = CString(u"the catalogue has no type ") + entry.state.definition;
        return nullptr;
    }
    // The name as it was, unless another user material carries it now.
    KesLong nNameProp = 0;
    for (int i = 0; i < pType->GetCountProp(); ++i) {
        CMaterialTypeProp* pProp = pType->GetItemProp(i);
        if (pProp != nullptr && pProp->GetPropName() == kesmaterial::detail::kNameProperty)
            nNameProp = pProp->GetPropId();
    }
    CString strName = ValueOf(entry.state, nNameProp);
    // A taken name "A" becomes "A-副本", or "A-副本2" when that is taken as well.
    if (pType->IsNameExist(strName, pItem))
        strName = MaterialDuplicate::GetCopyName(*pType, strName);

    // Noted before New fills pItem, because the steps after the values still depend on it.
    const bool bDeleted = pItem == nullptr;
    if (bDeleted) {
        pType->New(pItem);
        if (pItem == nullptr) {
            strProblem =
                CString(u"the store refused the user definition of ") + pType->GetTypeName();
            return nullptr;
        }
    }
    // Goes by the type's present properties, so one without a recorded value is emptied. The name
    // is left to SetMaterialName, which gets the settled name instead of the recorded one.
    for (int i = 0; i < pType->GetCountProp(); ++i) {
        CMaterialTypeProp* pProp = pType->GetItemProp(i);
        if (pProp == nullptr || pProp->GetPropId() == nNameProp) continue;
        if (CMaterialLibPropVal* pVal = pItem->GetPropW(pProp->GetPropId()))
            pVal->SetPropVal(ValueOf(entry.state, pProp->GetPropId()));
    }
    pItem->SetMaterialName(strName);
    if (bDeleted) {
        // The same material, wherever a host refers to it by its GUID.
        if (CKesDPM_DPD_Serial* pRecord = pItem->GetSerial()) pRecord->SetGuid(entry.guid);
        pItem->SetGUID(entry.guid);
        pType->Add(pItem);
        // Counted after Add, so that the material itself is included. With five user materials
        // nLast is 4: place 2 stays 2, place 7 becomes 4, and an unknown place (-1) also gives 4.
        const int nLast = pType->GetCountUser() - 1;
        const int nPlace = nDeletedAt >= 0 ? nDeletedAt : entry.state.place;
        pType->MoveUser(pItem, nPlace >= 0 ? std::min(nPlace, nLast) : nLast);
    }
    return pItem;
}

}  // namespace MaterialRestore
