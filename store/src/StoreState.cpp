#include "StoreState.h"

#include <algorithm>
#include <unordered_set>

namespace kesdpm {

StoreState::StoreState() : m_pContent(std::make_unique<StoreContent>()) {}

StoreState::StoreState(std::string path, std::unique_ptr<StoreBackend> backend,
                       std::unique_ptr<StoreContent> content)
    : m_strPath(std::move(path)), m_pBackend(std::move(backend)), m_pContent(std::move(content)) {}

StoreState::~StoreState() = default;

void StoreState::ReplaceContent(std::unique_ptr<StoreContent> content) {
    m_pContent = std::move(content);
    m_pContent->m_bReplaceAll = true;
}

ChangeSet StoreState::CollectChanges() const {
    ChangeSet changes;
    const StoreContent& content = *m_pContent;
    if (content.m_bReplaceAll || (m_pBackend != nullptr && m_pBackend->NeedsWholeContent())) {
        changes.replaceAll = &content;
        return changes;
    }
    std::unordered_set<int> placed;   // records written with a new place
    std::vector<int> removed;         // left a saved list
    for (const auto& library : content.Libraries()) {
        for (const CKesDPMDPD* dpd : StoreAccess::Dpds(*library)) {
            if (!StoreAccess::Saved(*dpd)) changes.newDefinitions.push_back({library.get(), dpd});
            const std::vector<CKesDPM_DPD_Serial*>& current = StoreAccess::Serials(*dpd);
            const std::vector<const CKesDPM_DPD_Serial*>& savedList = StoreAccess::SavedSerials(*dpd);
            // Addresses only: a list that a save put back unchanged costs no look at its records.
            if (std::equal(current.begin(), current.end(), savedList.begin(), savedList.end())) continue;
            std::vector<int> saved;
            saved.reserve(savedList.size());
            for (const CKesDPM_DPD_Serial* serial : savedList) saved.push_back(serial->GetObjectId());

            // The common edits, deleting records and appending new ones, write only the
            // records that left or came; any other change writes the list again.
            std::unordered_set<int> currentIds;
            currentIds.reserve(current.size());
            for (const CKesDPM_DPD_Serial* serial : current) currentIds.insert(serial->GetObjectId());
            std::vector<int> kept;
            const std::size_t removedBefore = removed.size();
            for (int id : saved) {
                if (currentIds.count(id) != 0) kept.push_back(id);
                else removed.push_back(id);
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
            list.records.assign(current.begin() + static_cast<std::ptrdiff_t>(first), current.end());
            for (const CKesDPM_DPD_Serial* serial : list.records) placed.insert(serial->GetObjectId());
            if (!list.records.empty() || removedHere) changes.lists.push_back(std::move(list));
        }
    }
    for (int id : removed) {
        if (placed.count(id) == 0) changes.deletedSerialIds.push_back(id);
    }
    for (const CKesDPM_DPD_Serial* serial : content.ModifiedSerials()) {
        if (StoreAccess::Owner(*serial) != nullptr && placed.count(serial->GetObjectId()) == 0) {
            changes.updatedSerials.push_back(serial);
        }
    }
    return changes;
}

KES::ErrorStatus StoreState::Save(SaveStats& stats, bool& wrote, std::string& error) {
    stats = SaveStats{};
    wrote = false;
    if (!IsOpen()) {
        error = "no store is open";
        return KES::eNoStore;
    }
    const ChangeSet changes = CollectChanges();
    if (changes.IsEmpty()) return KES::eOk;
    const KES::ErrorStatus status = m_pBackend->Write(changes, stats, error);
    if (status != KES::eOk) {
        stats = SaveStats{};
        return status;
    }
    MarkSaved();
    wrote = true;
    return KES::eOk;
}

void StoreState::MarkSaved() {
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
}

}  // namespace kesdpm
