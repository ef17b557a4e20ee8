#include "kesmaterial/CMaterialMerge.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "kesdpm/CKesDPMDPD.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialLibPropVal.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/CMaterialTypeProp.h"
#include "kesmaterial/MaterialDuplicate.h"
#include "CatalogueNames.h"
#include "MergeAccess.h"

using kesmaterial::detail::MergeAccess;

namespace {

struct Value {
    KesLong nPropId = 0;
    CString strText;
};

// One user material of the catalogue's work.
struct MaterialWork {
    enum State { Kept, Edited, Made, Deleted };
    State eState = Kept;
    CString strGuid;
    CString strName;  // the catalogue's
    bool bFire = false;
    std::vector<Value> mine;       // every value as the catalogue has it (Edited, Made)
    std::vector<Value> read;       // the property columns as the store held them (Edited, Deleted)
    std::vector<KesLong> changed;  // the properties whose value differs from `read` (Edited)
    int nConflict = -1;
};

struct TypeWork {
    CString strTypeName;
    std::vector<MaterialWork> users;  // the user list in the catalogue's order
    std::vector<MaterialWork> deleted;
    bool bReordered = false;
    bool bAnyWork = false;
};

CKesDPMManager& Store() { return *CKesDPMManager::GetKesDPMManager(); }

std::vector<Value> ValuesOf(CMaterialLibItem& item) {
    std::vector<Value> values;
    for (int i = 0; i < item.GetCount(); ++i) {
        if (CMaterialLibPropVal* pVal = item.GetItem(i))
            values.push_back({pVal->GetPropId(), pVal->GetPropVal()});
    }
    return values;
}

std::vector<Value> ColumnsOf(CKesDPM_DPD_Serial& record, const std::vector<KesLong>& propIds) {
    std::vector<Value> values;
    values.reserve(propIds.size());
    for (const KesLong nPropId : propIds) values.push_back({nPropId, record.GetValue(nPropId)});
    return values;
}

// The materials of a type's user list by GUID. A GUID that several materials carry (a loaded
// store may hold such) is matched in list order, each material once.
class GuidIndex {
public:
    explicit GuidIndex(CMaterialTypeItem& type) {
        for (int i = 0; i < type.GetCountUser(); ++i) {
            CMaterialLibItem* pItem = type.GetItemUser(i);
            if (pItem != nullptr) m_map[pItem->GetGUID()].items.push_back(pItem);
        }
    }
    CMaterialLibItem* Take(const CString& strGuid) {
        const auto it = m_map.find(strGuid);
        if (it == m_map.end() || it->second.next >= it->second.items.size()) return nullptr;
        return it->second.items[it->second.next++];
    }

private:
    struct Entry {
        std::vector<CMaterialLibItem*> items;
        std::size_t next = 0;
    };
    std::unordered_map<CString, Entry> m_map;
};

// Whether the other program saved the material otherwise than the catalogue read it.
bool TheyChanged(CMaterialLibItem& theirs, const std::vector<Value>& read) {
    CKesDPM_DPD_Serial* pRecord = theirs.GetSerial();
    if (pRecord == nullptr) return true;
    for (const Value& value : read) {
        if (pRecord->GetValue(value.nPropId) != value.strText) return true;
    }
    return false;
}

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
        if (pRecord == nullptr || stored.count(pRecord) == 0) {
            material.eState = MaterialWork::Made;
        } else if (!MergeAccess::AreValuesUntouched(*pItem)) {
            for (const Value& value : ValuesOf(*pItem)) {
                if (pRecord->GetValue(value.nPropId) != value.strText)
                    material.changed.push_back(value.nPropId);
            }
            if (!material.changed.empty()) {
                material.eState = MaterialWork::Edited;
                material.read = ColumnsOf(*pRecord, propIds);
            }
        }
        if (material.eState != MaterialWork::Kept) {
            material.strName = pItem->GetMaterialName();
            material.bFire = pItem->IsFire();
            material.mine = ValuesOf(*pItem);
            work.bAnyWork = true;
        }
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

// Makes the material of the catalogue's work anew in the type, with its values and GUID,
// at the end of the user list; null when the type cannot make a material.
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
        if (CKesDPM_DPD_Serial* pRecord = pItem->GetSerial()) pRecord->SetGuid(work.strGuid);
        pItem->SetGUID(work.strGuid);
    }
    type.Add(pItem);
    return pItem;
}

// Puts the user list in the catalogue's order; a material only the other program has stays
// after the material it followed there.
void Rearrange(CMaterialTypeItem& type, const TypeWork& work) {
    CMaterialTypeItem::MaterialList& list = MergeAccess::UserList(type);
    std::unordered_map<CString, std::vector<std::size_t>> byGuid;
    for (std::size_t i = 0; i < list.size(); ++i) byGuid[list[i]->GetGUID()].push_back(i);
    std::unordered_map<CString, std::size_t> taken;
    std::vector<std::size_t> placed;  // positions in `list`, in the catalogue's order
    std::vector<long> placedAt(list.size(), -1);
    for (const MaterialWork& material : work.users) {
        const auto it = byGuid.find(material.strGuid);
        if (it == byGuid.end()) continue;
        std::size_t& n = taken[material.strGuid];
        if (n >= it->second.size()) continue;
        const std::size_t pos = it->second[n++];
        placedAt[pos] = static_cast<long>(placed.size());
        placed.push_back(pos);
    }
    // after[k + 1]: what follows the k-th placed material; after[0]: what comes first.
    std::vector<std::vector<std::size_t>> after(placed.size() + 1);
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
    for (std::size_t i : after[0]) result.push_back(std::move(list[i]));
    for (std::size_t k = 0; k < placed.size(); ++k) {
        result.push_back(std::move(list[placed[k]]));
        for (std::size_t i : after[k + 1]) result.push_back(std::move(list[i]));
    }
    list = std::move(result);
    MergeAccess::MarkOrderChanged(type);
}

}  // namespace

struct CMaterialMerge::Work {
    std::vector<TypeWork> types;
};

CMaterialMerge::CMaterialMerge(CMaterialManage& mine) : m_mine(mine) {}

CMaterialMerge::~CMaterialMerge() = default;

std::vector<MaterialMergeConflict>& CMaterialMerge::GetConflicts() { return m_arrConflict; }

const std::vector<MaterialMergeRename>& CMaterialMerge::GetRenamed() const { return m_arrRenamed; }

bool CMaterialMerge::Prepare() {
    try {
        m_bPrepared = false;
        m_arrConflict.clear();
        m_arrRenamed.clear();
        m_pReloaded.reset();
        m_pWork = std::make_unique<Work>();
        for (int t = 0; t < m_mine.GetCount(); ++t) {
            if (CMaterialTypeItem* pType = m_mine.GetItem(t)) {
                TypeWork work = NoteWork(*pType);
                if (work.bAnyWork) m_pWork->types.push_back(std::move(work));
            }
        }
        // The catalogue's objects stay alive through the reload: they belong to the state it
        // holds, which is no longer the store's.
        if (Store().Reload() != KES::eOk) return false;
        auto pReloaded = std::make_unique<CMaterialManage>();
        if (!pReloaded->Init()) return false;

        for (TypeWork& work : m_pWork->types) {
            CMaterialTypeItem* pType = pReloaded->GetItemSetByType(work.strTypeName);
            if (pType == nullptr) {
                Store().SetLastStatus(KES::eConflict,
                                      "another program removed the material type \"" +
                                          work.strTypeName.ToUtf8() + "\"");
                return false;
            }
            GuidIndex index(*pType);
            const auto conflict = [&](MaterialWork& material, MaterialMergeConflict::Kind eKind,
                                      CMaterialLibItem* pSaved) {
                MaterialMergeConflict c;
                c.eKind = eKind;
                c.strTypeName = work.strTypeName;
                c.strGuid = material.strGuid;
                c.strMyName = material.strName;
                if (pSaved != nullptr) c.strTheirName = pSaved->GetMaterialName();
                material.nConflict = static_cast<int>(m_arrConflict.size());
                m_arrConflict.push_back(std::move(c));
            };
            for (MaterialWork& material : work.users) {
                if (material.eState != MaterialWork::Edited &&
                    material.eState != MaterialWork::Kept)
                    continue;
                CMaterialLibItem* pTheirs = index.Take(material.strGuid);
                if (material.eState != MaterialWork::Edited) continue;
                if (pTheirs == nullptr) {
                    conflict(material, MaterialMergeConflict::THEY_DELETED, nullptr);
                } else if (TheyChanged(*pTheirs, material.read)) {
                    conflict(material, MaterialMergeConflict::BOTH_EDITED, pTheirs);
                }
            }
            for (MaterialWork& material : work.deleted) {
                CMaterialLibItem* pTheirs = index.Take(material.strGuid);
                // Deleted on both sides: nothing is left to decide.
                if (pTheirs != nullptr && TheyChanged(*pTheirs, material.read))
                    conflict(material, MaterialMergeConflict::I_DELETED, pTheirs);
            }
        }
        m_pReloaded = std::move(pReloaded);
        m_bPrepared = true;
        Store().SetLastStatus(KES::eOk);
        return true;
    } catch (...) {
        Store().SetLastStatus(KES::eFailed, "the catalogue's work could not be merged");
        return false;
    }
}

bool CMaterialMerge::Finish() { return Apply(true); }

bool CMaterialMerge::Carry() {
    for (MaterialMergeConflict& c : m_arrConflict) c.bKeepMine = true;
    return Apply(false);
}

bool CMaterialMerge::Apply(bool bSave) {
    if (!m_bPrepared || m_pReloaded == nullptr || m_pWork == nullptr) {
        Store().SetLastStatus(KES::eFailed, "the merge was not prepared");
        return false;
    }
    m_bPrepared = false;  // whatever happens, the reloaded catalogue is used up
    const auto giveUp = [this] {
        // What the store holds of it goes too, so that no later save writes it.
        const KES::ErrorStatus status = Store().GetLastStatus();
        const std::string error = Store().GetLastError();
        m_pReloaded.reset();
        Store().DiscardWork();
        Store().SetLastStatus(status == KES::eOk ? KES::eFailed : status, error);
        return false;
    };
    try {
        m_arrRenamed.clear();
        const auto keepsMine = [this](const MaterialWork& material) {
            return material.nConflict < 0 ||
                   m_arrConflict[static_cast<std::size_t>(material.nConflict)].bKeepMine;
        };
        for (TypeWork& work : m_pWork->types) {
            CMaterialTypeItem* pType = m_pReloaded->GetItemSetByType(work.strTypeName);
            if (pType == nullptr) return giveUp();
            const KesLong nNameProp = NamePropId(*pType);
            GuidIndex index(*pType);
            // Materials whose name comes from this catalogue, with the name it wants.
            std::vector<std::pair<CMaterialLibItem*, CString>> named;

            for (MaterialWork& material : work.users) {
                if (material.eState == MaterialWork::Made) continue;
                CMaterialLibItem* pTheirs = index.Take(material.strGuid);
                if (material.eState != MaterialWork::Edited || !keepsMine(material)) continue;
                if (pTheirs == nullptr) {
                    // Deleted by the other program, kept here: it comes back as it is here.
                    CMaterialLibItem* pAgain = MakeAgain(*pType, material, nNameProp);
                    if (pAgain == nullptr) return giveUp();
                    named.emplace_back(pAgain, material.strName);
                    continue;
                }
                for (const KesLong nPropId : material.changed) {
                    if (nPropId == nNameProp) {
                        named.emplace_back(pTheirs, material.strName);
                        continue;
                    }
                    for (const Value& value : material.mine) {
                        if (value.nPropId != nPropId) continue;
                        if (CMaterialLibPropVal* pVal = pTheirs->GetPropW(nPropId))
                            pVal->SetPropVal(value.strText);
                    }
                }
            }
            for (MaterialWork& material : work.deleted) {
                CMaterialLibItem* pTheirs = index.Take(material.strGuid);
                if (pTheirs != nullptr && keepsMine(material)) pType->Delete(pTheirs);
            }
            for (MaterialWork& material : work.users) {
                if (material.eState != MaterialWork::Made) continue;
                CMaterialLibItem* pAgain = MakeAgain(*pType, material, nNameProp);
                if (pAgain == nullptr) return giveUp();
                named.emplace_back(pAgain, material.strName);
            }

            // Names last, all at once, so that names swapped here meet no passing clash; a
            // name the other program took meanwhile makes this catalogue's material the copy.
            std::unordered_set<CMaterialLibItem*> ours;
            for (auto& [pItem, strName] : named) {
                pItem->SetMaterialName(strName);
                ours.insert(pItem);
            }
            std::unordered_set<CString> theirNames;
            for (int i = 0; i < pType->GetCountUser(); ++i) {
                CMaterialLibItem* pItem = pType->GetItemUser(i);
                if (pItem != nullptr && ours.count(pItem) == 0)
                    theirNames.insert(pItem->GetMaterialName());
            }
            for (auto& [pItem, strName] : named) {
                if (theirNames.count(strName) == 0) continue;
                const CString strGiven = MaterialDuplicate::GetCopyName(*pType, strName);
                pItem->SetMaterialName(strGiven);
                m_arrRenamed.push_back({work.strTypeName, strName, strGiven});
            }
            if (work.bReordered) Rearrange(*pType, work);
        }
        if (bSave && !m_pReloaded->Save()) return giveUp();
        MergeAccess::Swap(m_mine, *m_pReloaded);
        m_pReloaded.reset();  // what the catalogue held before
        m_pWork.reset();
        Store().SetLastStatus(KES::eOk);
        return true;
    } catch (...) {
        Store().SetLastStatus(KES::eFailed, "the catalogue's work could not be merged");
        return giveUp();
    }
}

void CMaterialMerge::TakeTheirs(CMaterialManage& manage,
                                const std::vector<MaterialMergeConflict>& conflicts) {
    for (const MaterialMergeConflict& c : conflicts) {
        CMaterialTypeItem* pType = manage.GetItemSetByType(c.strTypeName);
        if (pType == nullptr) continue;
        if (c.eKind == MaterialMergeConflict::I_DELETED) {
            // Carry deleted their material; it goes back to the end of the user list.
            CMaterialTypeItem::MaterialList& deleted = MergeAccess::DeletedList(*pType);
            for (auto it = deleted.begin(); it != deleted.end(); ++it) {
                if ((*it)->GetGUID() != c.strGuid) continue;
                CMaterialLibItem* pBack = it->release();
                deleted.erase(it);
                pType->Add(pBack);
                break;
            }
            continue;
        }
        CMaterialLibItem* pItem = nullptr;
        for (int i = 0; i < pType->GetCountUser() && pItem == nullptr; ++i) {
            if (pType->GetItemUser(i) != nullptr && pType->GetItemUser(i)->GetGUID() == c.strGuid)
                pItem = pType->GetItemUser(i);
        }
        if (pItem == nullptr) continue;
        if (c.eKind == MaterialMergeConflict::THEY_DELETED) {
            pType->Delete(pItem);  // made again by Carry, never saved
            continue;
        }
        // Their values are still in the record: the catalogue's reach it only with a save.
        CKesDPM_DPD_Serial* pRecord = pItem->GetSerial();
        if (pRecord == nullptr) continue;
        const KesLong nNameProp = NamePropId(*pType);
        for (int i = 0; i < pItem->GetCount(); ++i) {
            CMaterialLibPropVal* pVal = pItem->GetItem(i);
            if (pVal == nullptr) continue;
            const CString strTheirs = pRecord->GetValue(pVal->GetPropId());
            if (pVal->GetPropId() == nNameProp)
                pItem->SetMaterialName(strTheirs);
            else
                pVal->SetPropVal(strTheirs);
        }
    }
}
