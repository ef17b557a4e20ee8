/*
 * Holds the history of a store without a file in one vector, numbered by one counter. A save
 * appends its entries under the next revision, and a query filters the vector into a copy. A prune
 * drops old entries, then records itself under a revision from the same counter.
 */
#include "MemoryBackend.h"

#include <algorithm>

#include "HistoryCodec.h"
#include "LocalUser.h"

namespace kesdpm {

KES::ErrorStatus MemoryBackend::ReadAll(StoreContent& /*content*/, std::string& /*error*/) {
    return KES::eOk;
}

KES::ErrorStatus MemoryBackend::Write(const ChangeSet& changes, SaveStats& stats,
                                      std::string& /*error*/) {
    stats = CountChanges(changes);
    // A loaded history replaces the one held, and the counter rises to its highest revision: from
    // 0, loaded revisions 3 and 7 make this save 8.
    if (changes.loadedHistory != nullptr) {
        m_history = *changes.loadedHistory;
        for (const CKesDPMHistoryEntry& entry : m_history)
            m_nRevision = std::max(m_nRevision, entry.revision);
    }
    ++m_nRevision;
    const CString who = LocalUserAtHost();
    const std::string time = HistoryTimeNow();
    changes.history.ForEach([&](const CKesDPMHistoryEntry& made) {
        CKesDPMHistoryEntry& entry = m_history.emplace_back(made);
        entry.revision = m_nRevision;
        entry.time = time;
        entry.who = who;
    });
    return KES::eOk;
}

std::vector<CKesDPMHistoryEntry> SelectHistory(const std::vector<CKesDPMHistoryEntry>& all,
                                               const CKesDPMHistoryQuery& query) {
    std::vector<CKesDPMHistoryEntry> chosen;
    for (const CKesDPMHistoryEntry& entry : all) {
        if (!query.guid.IsEmpty() && entry.guid.CompareNoCase(query.guid) != 0) continue;
        // Times compare as text, which works because HistoryTimeNow writes them year first at
        // fixed width; an entry at exactly `since` stays.
        if (!query.since.empty() && entry.time < query.since) continue;
        chosen.push_back(entry);
    }
    // Stable, so entries sharing a revision keep the order they were added in.
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const auto& a, const auto& b) { return a.revision < b.revision; });
    // Drops from the front, so the newest stay: 5 chosen with a limit of 2 lose the first 3. Zero
    // or less means no limit.
    if (query.limit > 0 && chosen.size() > static_cast<std::size_t>(query.limit))
        chosen.erase(chosen.begin(), chosen.end() - query.limit);
    return chosen;
}

KES::ErrorStatus MemoryBackend::ReadHistory(const CKesDPMHistoryQuery& query,
                                            std::vector<CKesDPMHistoryEntry>& entries,
                                            std::string& /*error*/) {
    entries = SelectHistory(m_history, query);
    return KES::eOk;
}

KES::ErrorStatus MemoryBackend::PruneHistory(const std::string& before, long long& pruned,
                                             std::string& /*error*/) {
    const auto old = std::remove_if(m_history.begin(), m_history.end(),
                                    [&](const auto& entry) { return entry.time < before; });
    // Counted before the erase, which invalidates `old`.
    pruned = m_history.end() - old;
    m_history.erase(old, m_history.end());
    CKesDPMHistoryEntry entry;
    entry.revision = ++m_nRevision;
    entry.time = HistoryTimeNow();
    entry.who = LocalUserAtHost();
    entry.action = CKesDPMHistoryAction::ePrune;
    entry.changes.push_back(PruneChange(before, pruned));
    m_history.push_back(std::move(entry));
    return KES::eOk;
}

}  // namespace kesdpm
