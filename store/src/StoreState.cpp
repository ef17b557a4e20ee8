#include "StoreState.h"

#include <algorithm>
#include <unordered_set>

#include "HistoryDiff.h"

namespace kesdpm {

StoreState::StoreState() : m_pContent(std::make_unique<StoreContent>()) {}

StoreState::StoreState(std::string path, std::unique_ptr<StoreBackend> backend,
                       std::unique_ptr<StoreContent> content)
    : m_strPath(std::move(path)), m_pBackend(std::move(backend)), m_pContent(std::move(content)) {
    if (m_pBackend != nullptr) m_pBackend->AttachContent(*m_pContent);
}

StoreState::~StoreState() = default;

void StoreState::ReplaceContent(std::unique_ptr<StoreContent> content) {
    // Only the first replacement since the last save sets a content aside: after A is replaced by
    // B and then by C, Discard goes back to A, not to B.
    if (!m_pSavedContent) m_pSavedContent = m_pContent;
    m_pContent = std::move(content);
    m_pContent->m_bReplaceAll = true;
    if (m_pBackend != nullptr) m_pBackend->AttachContent(*m_pContent);
}

bool StoreState::Discard() {
    m_saveActions = SaveActions{};
    bool dropped = false;
    if (m_pSavedContent) {
        m_pContent = std::move(m_pSavedContent);
        m_pSavedContent.reset();
        if (m_pBackend != nullptr) m_pBackend->AttachContent(*m_pContent);
        dropped = true;
    }
    StoreContent& content = *m_pContent;
    // Only the records the file holds go back; one made since is in no saved list and no
    // change of the store until it joins a list.
    std::unordered_set<const CKesDPM_DPD_Serial*> savedRecords;
    for (const auto& library : content.Libraries()) {
        for (const CKesDPMDPD* dpd : StoreAccess::Dpds(*library)) {
            if (!StoreAccess::Saved(*dpd)) continue;
            const auto& list = StoreAccess::SavedSerials(*dpd);
            savedRecords.insert(list.begin(), list.end());
        }
    }
    // A record changed and put back (a failed save taken back) drops nothing.
    for (const StoreContent::ModifiedRecord& m : content.ModifiedSerials()) {
        const CKesDPM_DPD_Serial& serial = *m.serial;
        dropped = dropped ||
                  (savedRecords.count(&serial) != 0 &&
                   (StoreAccess::Values(serial) != StoreAccess::Values(m.savedValues) ||
                    serial.GetProductId() != m.savedProduct ||
                    serial.GetShapeId() != m.savedShape || serial.GetImageId() != m.savedImage));
    }
    content.RestoreModified(savedRecords);
    for (StoreContent::LeftOut& left : content.Damaged()) {
        dropped = dropped || left.removed;
        left.removed = false;
    }
    for (const auto& library : content.Libraries()) {
        std::vector<CKesDPMDPD*>& dpds = StoreAccess::Dpds(*library);
        // A definition made since the save leaves its library; the object stays for those
        // who still point at it.
        const auto unsaved = std::remove_if(dpds.begin(), dpds.end(), [](const CKesDPMDPD* dpd) {
            return !StoreAccess::Saved(*dpd);
        });
        dropped = dropped || unsaved != dpds.end();
        dpds.erase(unsaved, dpds.end());
        for (CKesDPMDPD* dpd : dpds) {
            std::vector<CKesDPM_DPD_Serial*>& current = StoreAccess::Serials(*dpd);
            const std::vector<const CKesDPM_DPD_Serial*>& saved = StoreAccess::SavedSerials(*dpd);
            if (std::equal(current.begin(), current.end(), saved.begin(), saved.end())) continue;
            dropped = true;
            ++StoreAccess::ListGeneration(*dpd);  // every record leaves the list it is in now
            current.clear();
            current.reserve(saved.size());
            for (const CKesDPM_DPD_Serial* serial : saved) {
                // The saved list names records of this content, which it owns.
                auto* record = const_cast<CKesDPM_DPD_Serial*>(serial);
                StoreAccess::SetOwner(*record, *dpd);
                current.push_back(record);
            }
        }
    }
    return dropped;
}

KES::ErrorStatus StoreState::Reload(std::string& error) {
    if (!IsOpen()) {
        error = "no store is open";
        return KES::eNoStore;
    }
    auto content = std::make_shared<StoreContent>();
    const KES::ErrorStatus status = m_pBackend->ReadAll(*content, error);
    if (status != KES::eOk) {
        m_bReloadNeeded = true;
        return status;
    }
    m_pContent = std::move(content);
    m_pBackend->AttachContent(*m_pContent);
    m_pSavedContent.reset();
    m_bReloadNeeded = false;
    m_saveActions = SaveActions{};
    return KES::eOk;
}

bool StoreState::HasUnsavedWork() const {
    if (m_pSavedContent != nullptr || m_pContent->m_bReplaceAll) return true;
    const ChangeSet changes = CollectChanges();
    if (!changes.newDefinitions.empty() || !changes.deletedSerialIds.empty() ||
        !changes.lists.empty())
        return true;
    if (changes.updatedSerials.empty()) return false;
    // A record changed and put back (a failed save taken back) is no work, as for Discard;
    // nor is one the file does not hold (a new material of a catalogue, in no list yet).
    const std::unordered_set<const CKesDPM_DPD_Serial*> updated(changes.updatedSerials.begin(),
                                                                changes.updatedSerials.end());
    for (const StoreContent::ModifiedRecord& m : m_pContent->ModifiedSerials()) {
        const CKesDPM_DPD_Serial& serial = *m.serial;
        if (updated.count(&serial) == 0) continue;
        const CKesDPMDPD* owner = StoreAccess::Owner(serial);
        if (owner == nullptr || !StoreAccess::Saved(*owner)) continue;
        const auto& saved = StoreAccess::SavedSerials(*owner);
        if (std::find(saved.begin(), saved.end(), &serial) == saved.end()) continue;
        if (StoreAccess::Values(serial) != StoreAccess::Values(m.savedValues) ||
            serial.GetProductId() != m.savedProduct || serial.GetShapeId() != m.savedShape ||
            serial.GetImageId() != m.savedImage)
            return true;
    }
    return false;
}

ChangeSet StoreState::CollectChanges() const {
    ChangeSet changes;
    const StoreContent& content = *m_pContent;
    changes.content = &content;
    if (content.m_bReplaceAll || (m_pBackend != nullptr && m_pBackend->NeedsWholeContent())) {
        changes.replaceAll = &content;
        // A new store's first save that is no load (a host that fills an empty store)
        // records its materials one by one.
        changes.history = HistoryEntries([&content, bReplacesAll = content.m_bReplaceAll,
                                          &actions = m_saveActions](const auto& visit) {
            DiffForHistory(content, bReplacesAll, actions, nullptr, visit);
        });
        if (content.m_bHasLoadedHistory) changes.loadedHistory = &content.m_loadedHistory;
        return changes;
    }
    std::vector<const CKesDPMDPD*> changedLists;  // for the history, which looks at them again
    std::unordered_set<int> placed;               // records written with a new place
    std::vector<int> removed;                     // left a saved list
    for (const auto& library : content.Libraries()) {
        for (const CKesDPMDPD* dpd : StoreAccess::Dpds(*library)) {
            if (!StoreAccess::Saved(*dpd)) changes.newDefinitions.push_back({library.get(), dpd});
            const std::vector<CKesDPM_DPD_Serial*>& current = StoreAccess::Serials(*dpd);
            const std::vector<const CKesDPM_DPD_Serial*>& savedList =
                StoreAccess::SavedSerials(*dpd);
            // Addresses only: a list that a save put back unchanged costs no look at its records.
            if (std::equal(current.begin(), current.end(), savedList.begin(), savedList.end()))
                continue;
            changedLists.push_back(dpd);
            std::vector<int> saved;
            saved.reserve(savedList.size());
            for (const CKesDPM_DPD_Serial* serial : savedList)
                saved.push_back(serial->GetObjectId());

            // The common edits, deleting records and appending new ones, write only the
            // records that left or came; any other change writes the list again.
            std::unordered_set<int> currentIds;
            currentIds.reserve(current.size());
            for (const CKesDPM_DPD_Serial* serial : current)
                currentIds.insert(serial->GetObjectId());
            std::vector<int> kept;
            const std::size_t removedBefore = removed.size();
            for (int id : saved) {
                if (currentIds.count(id) != 0)
                    kept.push_back(id);
                else
                    removed.push_back(id);
            }
            const bool removedHere = removed.size() != removedBefore;
            bool keptIsPrefix = kept.size() <= current.size();
            for (std::size_t i = 0; keptIsPrefix && i < kept.size(); ++i) {
                keptIsPrefix = current[i]->GetObjectId() == kept[i];
            }
            ListChange list;
            list.dpd = dpd;
            list.rewrite = !keptIsPrefix;
            const std::size_t first = keptIsPrefix ? kept.size() : 0;
            list.records.assign(current.begin() + static_cast<std::ptrdiff_t>(first),
                                current.end());
            for (const CKesDPM_DPD_Serial* serial : list.records)
                placed.insert(serial->GetObjectId());
            if (!list.records.empty() || removedHere) changes.lists.push_back(std::move(list));
        }
    }
    for (int id : removed) {
        if (placed.count(id) == 0) changes.deletedSerialIds.push_back(id);
    }
    for (const StoreContent::LeftOut& left : content.Damaged()) {
        if (left.removed) changes.deletedSerialIds.push_back(left.record.id);
    }
    // A record of a content the store has since left (held by a stale catalogue) may have
    // been changed too: only the records of this content's definitions are written.
    std::unordered_set<const CKesDPMDPD*> ownDpds;
    if (!content.ModifiedSerials().empty()) {
        for (const auto& library : content.Libraries()) {
            for (const CKesDPMDPD* dpd : StoreAccess::Dpds(*library)) ownDpds.insert(dpd);
        }
    }
    for (const StoreContent::ModifiedRecord& modified : content.ModifiedSerials()) {
        const CKesDPM_DPD_Serial* serial = modified.serial;
        const CKesDPMDPD* owner = StoreAccess::Owner(*serial);
        if (owner != nullptr && ownDpds.count(owner) != 0 &&
            placed.count(serial->GetObjectId()) == 0) {
            changes.updatedSerials.push_back(serial);
        }
    }
    if (!changes.IsEmpty())
        changes.history = HistoryEntries([&content, &actions = m_saveActions,
                                          lists = std::move(changedLists)](const auto& visit) {
            DiffForHistory(content, false, actions, &lists, visit);
        });
    return changes;
}

KES::ErrorStatus StoreState::Save(SaveStats& stats, bool& wrote, std::string& error) {
    stats = SaveStats{};
    wrote = false;
    if (!IsOpen()) {
        error = "no store is open";
        return KES::eNoStore;
    }
    if (m_bReloadNeeded) {
        error =
            "the store file could not be read again after a change by another program; "
            "reload it before saving";
        return KES::eConflict;
    }
    const ChangeSet changes = CollectChanges();
    if (changes.IsEmpty()) {
        m_saveActions = SaveActions{};  // a save that records nothing names nothing either
        return KES::eOk;
    }
    const KES::ErrorStatus status = m_pBackend->Write(changes, stats, error);
    if (status != KES::eOk) {
        stats = SaveStats{};
        return status;
    }
    MarkSaved();
    m_saveActions = SaveActions{};
    wrote = true;
    return KES::eOk;
}

void StoreState::MarkSaved() {
    m_pSavedContent.reset();
    StoreContent& content = *m_pContent;
    content.m_bReplaceAll = false;
    for (const auto& library : content.Libraries()) {
        for (CKesDPMDPD* dpd : StoreAccess::Dpds(*library)) {
            StoreAccess::Saved(*dpd) = true;
            const std::vector<CKesDPM_DPD_Serial*>& serials = StoreAccess::Serials(*dpd);
            std::vector<const CKesDPM_DPD_Serial*>& saved = StoreAccess::SavedSerials(*dpd);
            if (!std::equal(serials.begin(), serials.end(), saved.begin(), saved.end())) {
                saved.assign(serials.begin(), serials.end());
            }
        }
    }
    content.ClearModified();
    auto& damaged = content.Damaged();
    damaged.erase(std::remove_if(damaged.begin(), damaged.end(),
                                 [](const StoreContent::LeftOut& left) { return left.removed; }),
                  damaged.end());
}

}  // namespace kesdpm
