/*
 * Carries a catalogue's unsaved work over to a freshly reloaded store that another program may
 * have changed. Prepare notes the work, reloads the store into a second catalogue and lists the
 * materials changed on both sides; the caller then settles each conflict through bKeepMine. Finish
 * applies the work to the second catalogue, saves it and swaps it in, while Carry keeps this side
 * everywhere and swaps without saving, after which TakeTheirs can give chosen conflicts to the
 * other side. One successful Prepare serves one Finish or Carry.
 */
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
#include "MergeWork.h"

using kesmaterial::detail::GuidIndex;
using kesmaterial::detail::MakeAgain;
using kesmaterial::detail::MaterialWork;
using kesmaterial::detail::MergeAccess;
using kesmaterial::detail::NamePropId;
using kesmaterial::detail::NoteWork;
using kesmaterial::detail::Rearrange;
using kesmaterial::detail::TheyChanged;
using kesmaterial::detail::TypeWork;
using kesmaterial::detail::Value;

namespace {

CKesDPMManager& Store() { return *CKesDPMManager::GetKesDPMManager(); }

}  // namespace

struct CMaterialMerge::Work {
    std::vector<TypeWork> types;
};

CMaterialMerge::CMaterialMerge(CMaterialManage& mine) : m_mine(mine) {}

// Defined here, where Work is a complete type, because destroying the unique_ptr to it needs that.
CMaterialMerge::~CMaterialMerge() = default;

// The caller sets bKeepMine in place between Prepare and Finish. Entries must not be added,
// removed or reordered, since each MaterialWork finds its conflict by position.
std::vector<MaterialMergeConflict>& CMaterialMerge::GetConflicts() { return m_arrConflict; }

const std::vector<MaterialMergeRename>& CMaterialMerge::GetRenamed() const { return m_arrRenamed; }

bool CMaterialMerge::Prepare() {
    try {
        // Set again only at the very end, so after a Prepare that failed halfway Apply refuses to
        // run.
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
        // The reloaded state gets a catalogue of its own, and m_mine stays as it is until Apply
        // swaps the two.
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
                // The size before the push is the position the conflict is about to get: with two
                // recorded, the third gets 2. A negative nConflict therefore means no conflict.
                material.nConflict = static_cast<int>(m_arrConflict.size());
                m_arrConflict.push_back(std::move(c));
            };
            for (MaterialWork& material : work.users) {
                if (material.eState != MaterialWork::Edited &&
                    material.eState != MaterialWork::Kept)
                    continue;
                // A Kept material takes its counterpart out of the index too, although only an
                // Edited one can conflict. Apply likewise takes before it looks at the state.
                CMaterialLibItem* pTheirs = index.Take(material.strGuid);
                if (material.eState != MaterialWork::Edited) continue;
                if (pTheirs == nullptr) {
                    conflict(material, MaterialMergeConflict::THEY_DELETED, nullptr);
                } else if (TheyChanged(*pTheirs, material.read)) {
                    // Their material is compared with what was read here, not with the edits made
                    // here. A density changed there and a name changed here is thus a conflict,
                    // though the two edits touch different properties.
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

// Overrides the choices already made. The conflict list itself is left in place, so the caller can
// still pick entries from it for TakeTheirs.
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
        // Status and error are read before DiscardWork and put back after it, so the caller sees
        // the cause of the failure. A step that failed without setting a status is reported as
        // eFailed, never as eOk.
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
                // Where their side was chosen nothing is done: their edited material stays as
                // reloaded, and one they deleted is not made again.
                if (material.eState != MaterialWork::Edited || !keepsMine(material)) continue;
                if (pTheirs == nullptr) {
                    // Deleted by the other program, kept here: it comes back as it is here.
                    CMaterialLibItem* pAgain = MakeAgain(*pType, material, nNameProp);
                    if (pAgain == nullptr) return giveUp();
                    named.emplace_back(pAgain, material.strName);
                    continue;
                }
                // Only the properties changed here are written, so their other edits survive even
                // when mine is kept. If the density was changed here and the abbreviation there,
                // the material ends with both changes.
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
            // Only user materials whose names do not come from this catalogue count as theirs. If
            // A and B swapped names here, both are in `ours`, so neither finds its name taken and
            // neither is renamed.
            std::unordered_set<CString> theirNames;
            for (int i = 0; i < pType->GetCountUser(); ++i) {
                CMaterialLibItem* pItem = pType->GetItemUser(i);
                if (pItem != nullptr && ours.count(pItem) == 0)
                    theirNames.insert(pItem->GetMaterialName());
            }
            for (auto& [pItem, strName] : named) {
                if (theirNames.count(strName) == 0) continue;
                // By now the wanted names are all set, and each copy name is set before the next
                // is sought, so a later search meets the names given earlier.
                const CString strGiven = MaterialDuplicate::GetCopyName(*pType, strName);
                pItem->SetMaterialName(strGiven);
                m_arrRenamed.push_back({work.strTypeName, strName, strGiven});
            }
            // Done last, when the materials made again and the deletions are already in the list
            // to be arranged.
            if (work.bReordered) Rearrange(*pType, work);
        }
        // The save comes before the swap: if it fails, m_mine still holds its own materials and
        // edits. After the swap, pointers to the old materials end with the reset below.
        if (bSave && !m_pReloaded->Save()) return giveUp();
        MergeAccess::Swap(m_mine, *m_pReloaded);
        m_pReloaded.reset();  // what the catalogue held before
        m_pWork.reset();
        Store().SetLastStatus(KES::eOk);
        return true;
    } catch (...) {
        // Set before giveUp, which picks up the current status and restores it after discarding
        // the work.
        Store().SetLastStatus(KES::eFailed, "the catalogue's work could not be merged");
        return giveUp();
    }
}

// Meant for a catalogue that Carry has filled. bKeepMine is not looked at, so the caller passes
// just the conflicts to be given to the other side.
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
                // Ownership is released before the slot is erased, or erasing would destroy the
                // material. The erase also invalidates the iterator, hence the break.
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
        // Every value is overwritten, not just those that differ, so no edit made here remains on
        // this material.
        for (int i = 0; i < pItem->GetCount(); ++i) {
            CMaterialLibPropVal* pVal = pItem->GetItem(i);
            if (pVal == nullptr) continue;
            const CString strTheirs = pRecord->GetValue(pVal->GetPropId());
            // The name goes through SetMaterialName, as in Apply, rather than through its property
            // value.
            if (pVal->GetPropId() == nNameProp)
                pItem->SetMaterialName(strTheirs);
            else
                pVal->SetPropVal(strTheirs);
        }
    }
}
