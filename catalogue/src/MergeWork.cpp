/*
 * Works out what a catalogue did to one type's user materials and replays it on a type's user
 * list. NoteWork compares each material with the record behind it and writes the result into a
 * TypeWork. TheyChanged holds the columns noted there against another material's record, which
 * tells whether both sides touched it. MakeAgain and Rearrange then act on the list, tied to the
 * notes by GUID alone. MakeAgain appends, so Rearrange has to run after it for a remade material
 * to reach its place.
 */
#include "MergeWork.h"

#include <unordered_set>
#include <utility>

#include "kesdpm/CKesDPMDPD.h"
#include "kesmaterial/CMaterialLibPropVal.h"
#include "kesmaterial/CMaterialTypeProp.h"
#include "CatalogueNames.h"
#include "MergeAccess.h"

namespace kesmaterial::detail {

namespace {

std::vector<Value> ValuesOf(CMaterialLibItem& item) {
    std::vector<Value> values;
    for (int i = 0; i < item.GetCount(); ++i) {
        if (CMaterialLibPropVal* pVal = item.GetItem(i))
            values.push_back({pVal->GetPropId(), pVal->GetPropVal()});
    }
    return values;
}

// Reads the record and not the material, so the result is the stored text even when the material
// has been edited.
std::vector<Value> ColumnsOf(CKesDPM_DPD_Serial& record, const std::vector<KesLong>& propIds) {
    std::vector<Value> values;
    values.reserve(propIds.size());
    for (const KesLong nPropId : propIds) values.push_back({nPropId, record.GetValue(nPropId)});
    return values;
}

}  // namespace

// Only the columns in `read` are compared, so an empty `read` gives false. A material without a
// record counts as changed, since nothing shows that it is the same.
bool TheyChanged(CMaterialLibItem& theirs, const std::vector<Value>& read) {
    CKesDPM_DPD_Serial* pRecord = theirs.GetSerial();
    if (pRecord == nullptr) return true;
    for (const Value& value : read) {
        if (pRecord->GetValue(value.nPropId) != value.strText) return true;
    }
    return false;
}

// Gives 0 when the type has no name property; MakeAgain then skips only a value whose id is 0.
KesLong NamePropId(CMaterialTypeItem& type) {
    for (int i = 0; i < type.GetCountProp(); ++i) {
        CMaterialTypeProp* pProp = type.GetItemProp(i);
        if (pProp != nullptr && pProp->GetPropName() == kesmaterial::detail::kNameProperty)
            return pProp->GetPropId();
    }
    return 0;
}

TypeWork NoteWork(CMaterialTypeItem& type) {
    TypeWork work;
    work.strTypeName = type.GetTypeName();
    std::vector<KesLong> propIds;
    for (int i = 0; i < type.GetCountProp(); ++i) {
        if (CMaterialTypeProp* pProp = type.GetItemProp(i)) propIds.push_back(pProp->GetPropId());
    }
    // What the store held when the catalogue read it or last saved: the records of the user
    // definition (a failed save put its list back).
    std::unordered_set<CKesDPM_DPD_Serial*> stored;
    if (CKesDPMDPD* pUserDPD = MergeAccess::UserDefinition(type)) {
        CStoreList<CKesDPM_DPD_Serial*> records;
        pUserDPD->GetAllSerial(records, 0);
        for (int i = 0; i < records.GetCount(); ++i) stored.insert(records.GetAt(i));
    }

    for (int i = 0; i < type.GetCountUser(); ++i) {
        CMaterialLibItem* pItem = type.GetItemUser(i);
        if (pItem == nullptr) continue;
        MaterialWork material;
        material.strGuid = pItem->GetGUID();
        CKesDPM_DPD_Serial* pRecord = pItem->GetSerial();
        // Being in the user definition, not merely having a record, is what makes a material
        // stored. This test comes first because a made material has no stored columns to compare
        // with.
        if (pRecord == nullptr || stored.count(pRecord) == 0) {
            material.eState = MaterialWork::Made;
        } else if (!MergeAccess::AreValuesUntouched(*pItem)) {
            for (const Value& value : ValuesOf(*pItem)) {
                // Texts are compared, so a value edited and then set back to the stored text
                // leaves the material Kept.
                if (pRecord->GetValue(value.nPropId) != value.strText)
                    material.changed.push_back(value.nPropId);
            }
            if (!material.changed.empty()) {
                material.eState = MaterialWork::Edited;
                // Takes every property column, not just the changed ones, so that TheyChanged also
                // notices a change to a column the catalogue left alone.
                material.read = ColumnsOf(*pRecord, propIds);
            }
        }
        if (material.eState != MaterialWork::Kept) {
            material.strName = pItem->GetMaterialName();
            material.bFire = pItem->IsFire();
            material.mine = ValuesOf(*pItem);
            work.bAnyWork = true;
        }
        // Kept materials go in too, with little more than their GUID, because Rearrange needs the
        // whole sequence.
        work.users.push_back(std::move(material));
    }
    for (const auto& pItem : MergeAccess::DeletedList(type)) {
        CKesDPM_DPD_Serial* pRecord = pItem->GetSerial();
        // A material that never reached the store leaves nothing to delete.
        if (pRecord == nullptr || stored.count(pRecord) == 0) continue;
        MaterialWork material;
        material.eState = MaterialWork::Deleted;
        material.strGuid = pItem->GetGUID();
        material.strName = pItem->GetMaterialName();
        material.read = ColumnsOf(*pRecord, propIds);
        work.deleted.push_back(std::move(material));
        work.bAnyWork = true;
    }
    work.bReordered = MergeAccess::IsOrderChanged(type);
    work.bAnyWork = work.bAnyWork || work.bReordered;
    return work;
}

// The material keeps the name New gave it, and the caller has to set the noted one. A value whose
// property the type does not have is dropped.
CMaterialLibItem* MakeAgain(CMaterialTypeItem& type, const MaterialWork& work, KesLong nNameProp) {
    CMaterialLibItem* pItem = nullptr;
    type.New(pItem);
    if (pItem == nullptr) return nullptr;
    for (const Value& value : work.mine) {
        if (value.nPropId == nNameProp) continue;  // the name comes with the others' names
        if (CMaterialLibPropVal* pVal = pItem->GetPropW(value.nPropId))
            pVal->SetPropVal(value.strText);
    }
    pItem->SetIsFire(work.bFire);
    // The same material, wherever a host refers to it by its GUID.
    if (!work.strGuid.IsEmpty()) {
        // The GUID goes to the record as well as to the material, so that the two agree.
        if (CKesDPM_DPD_Serial* pRecord = pItem->GetSerial()) pRecord->SetGuid(work.strGuid);
        pItem->SetGUID(work.strGuid);
    }
    type.Add(pItem);
    return pItem;
}

// Example: the list is A, X, B, Y and the work's order is B, A. B and A are placed as 0 and 1; X
// followed A and Y followed B, so the result is B, Y, A, X.
void Rearrange(CMaterialTypeItem& type, const TypeWork& work) {
    CMaterialTypeItem::MaterialList& list = MergeAccess::UserList(type);
    std::unordered_map<CString, std::vector<std::size_t>> byGuid;
    for (std::size_t i = 0; i < list.size(); ++i) byGuid[list[i]->GetGUID()].push_back(i);
    std::unordered_map<CString, std::size_t> taken;
    std::vector<std::size_t> placed;  // positions in `list`, in the catalogue's order
    std::vector<long> placedAt(list.size(), -1);
    for (const MaterialWork& material : work.users) {
        const auto it = byGuid.find(material.strGuid);
        // A material of the work that the list does not hold takes no place, and the rest close
        // up.
        if (it == byGuid.end()) continue;
        // Counts how many materials of this GUID are used up: the second entry with a repeated
        // GUID takes the second such position, so no position is placed twice.
        std::size_t& n = taken[material.strGuid];
        if (n >= it->second.size()) continue;
        const std::size_t pos = it->second[n++];
        placedAt[pos] = static_cast<long>(placed.size());
        placed.push_back(pos);
    }
    // after[k + 1]: what follows the k-th placed material; after[0]: what comes first.
    std::vector<std::vector<std::size_t>> after(placed.size() + 1);
    // -1 until a placed material is met, so anything before the first one lands in after[0].
    long last = -1;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (placedAt[i] >= 0) {
            last = placedAt[i];
        } else {
            after[static_cast<std::size_t>(last + 1)].push_back(i);
        }
    }
    CMaterialTypeItem::MaterialList result;
    result.reserve(list.size());
    // Each position is either in `placed` or in exactly one `after` group, so every element is
    // moved once and none is lost.
    for (std::size_t i : after[0]) result.push_back(std::move(list[i]));
    for (std::size_t k = 0; k < placed.size(); ++k) {
        result.push_back(std::move(list[placed[k]]));
        for (std::size_t i : after[k + 1]) result.push_back(std::move(list[i]));
    }
    list = std::move(result);
    MergeAccess::MarkOrderChanged(type);
}

}  // namespace kesmaterial::detail
