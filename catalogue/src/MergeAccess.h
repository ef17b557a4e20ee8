#pragma once
// What the merge of a catalogue's work (CMaterialMerge.cpp) reads and rearranges inside the
// catalogue's classes: the user definition as the catalogue read it, the deleted materials,
// whether a list was rearranged, and the hand-over of a whole catalogue.

#include <utility>

#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/CMaterialTypeItem.h"

namespace kesmaterial::detail {

struct MergeAccess {
    // The user definition of the store the type was built from; null when it has none.
    static CKesDPMDPD* UserDefinition(CMaterialTypeItem& type) { return type.m_pUserDPD; }
    static CMaterialTypeItem::MaterialList& UserList(CMaterialTypeItem& type) {
        return type.m_arrUser;
    }
    static CMaterialTypeItem::MaterialList& DeletedList(CMaterialTypeItem& type) {
        return type.m_arrDelete;
    }
    static bool IsOrderChanged(CMaterialTypeItem& type) { return type.m_bOrderChanged; }
    static void MarkOrderChanged(CMaterialTypeItem& type) { type.m_bOrderChanged = true; }
    // Values still to be made from the record are as the record held them at Init.
    static bool AreValuesUntouched(CMaterialLibItem& item) {
        return !item.m_pendingPropIds.IsNull() && item.m_arrPropVal.empty();
    }
    static void Swap(CMaterialManage& a, CMaterialManage& b) {
        std::swap(a.m_arrType, b.m_arrType);
        std::swap(a.m_pDPMManager, b.m_pDPMManager);
        std::swap(a.m_pState, b.m_pState);
    }
};

}  // namespace kesmaterial::detail
