#pragma once
// Persistence behind the in-memory store: read everything at open, write a set of changes
// at save. SQLite is one implementation; a store without a file uses MemoryBackend.

#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "StoreContent.h"
#include "kesdpm/CKesDPMHistory.h"
#include "kesdpm/ServerCause.h"

namespace kesdpm {

// What a write put in the file.
struct SaveStats {
    int rowsWritten = 0;         // rows inserted, updated or deleted, all tables
    int recordsWritten = 0;      // serial records whose row was written
    int definitionsWritten = 0;  // definitions whose record list was written
};

// A definition's record list as it must be written.
struct ListChange {
    const CKesDPMDPD* dpd = nullptr;
    // false: `records` follow the records kept from the saved list (some may have been
    // removed); true: `records` is the whole list, in a new order.
    bool rewrite = false;
    std::vector<const CKesDPM_DPD_Serial*> records;
};

// The history entries of a change set, made one at a time while a backend writes them: a save
// that adds many materials would otherwise hold an entry of each at once. What they are made
// from (the content, the save's actions) stays as it is until the write ends.
class HistoryEntries {
public:
    using Visit = std::function<void(const CKesDPMHistoryEntry&)>;
    HistoryEntries() = default;
    explicit HistoryEntries(std::function<void(const Visit&)> make) : m_make(std::move(make)) {}
    // Hands each entry to `visit`, in the order they are written; an entry lasts for its call.
    void ForEach(const Visit& visit) const {
        if (m_make) m_make(visit);
    }
    // None at all (the tests' probe writes a change set without them).
    void Clear() { m_make = nullptr; }

private:
    std::function<void(const Visit&)> m_make;
};

struct NewDefinition {
    const CKesDPMLibraryManager* library = nullptr;
    const CKesDPMDPD* dpd = nullptr;
};

// What a save writes. With `replaceAll` set, the file's whole content is replaced by
// `content` and the other members are empty.
struct ChangeSet {
    const StoreContent* replaceAll = nullptr;
    const StoreContent* content = nullptr;  // what the changes are of: the whole content now
    std::vector<NewDefinition> newDefinitions;
    std::vector<int> deletedSerialIds;  // records that left every list
    std::vector<ListChange> lists;
    std::vector<const CKesDPM_DPD_Serial*> updatedSerials;  // values changed, place kept
    // One entry per material the save changes (one for the library when it replaces all),
    // written in the same transaction; revision, time and who are the backend's to fill.
    HistoryEntries history;
    // With `replaceAll`: the history of the loaded document, which replaces the store's;
    // null keeps the store's history.
    const std::vector<CKesDPMHistoryEntry>* loadedHistory = nullptr;

    // A definition written by this change set for the first time; its list then counts
    // with it.
    bool CreatesDefinition(const CKesDPMDPD* dpd) const {
        for (const NewDefinition& created : newDefinitions) {
            if (created.dpd == dpd) return true;
        }
        return false;
    }
    bool IsEmpty() const {
        return replaceAll == nullptr && newDefinitions.empty() && deletedSerialIds.empty() &&
               lists.empty() && updatedSerials.empty();
    }
};

// The rows a change set writes, as counted in SaveStats (bookkeeping rows excluded).
SaveStats CountChanges(const ChangeSet& changes);

// Every call is pure, so that a wrapper (the tests' probe, say) cannot forget to forward one.
class StoreBackend {
public:
    virtual ~StoreBackend() = default;
    // Fills an empty content with everything the store holds.
    virtual KES::ErrorStatus ReadAll(StoreContent& content, std::string& error) = 0;
    // Writes all changes or none; on failure the persisted store is as it was.
    virtual KES::ErrorStatus Write(const ChangeSet& changes, SaveStats& stats,
                                   std::string& error) = 0;
    // A store not yet in its place (a new file before its first save) takes the whole
    // content at every save.
    virtual bool NeedsWholeContent() const = 0;
    // ReadAll may be called again, on a fresh content, to see what the store holds now.
    virtual bool CanReadAgain() const = 0;
    // The content the store now holds in memory, given whenever it is made or replaced.
    virtual void AttachContent(StoreContent& content) = 0;
    // Whether other programs saved since the last ReadAll, beyond what this program's own
    // saves wrote. Cheap, for it is asked on lookups: it never waits for a lock, and a
    // backend that cannot tell at once says false and tells at a later call.
    virtual bool HasOtherSaves() = 0;
    // What lay behind the last ReadAll or Write that ended with eUnreachable.
    virtual ServerCause LastCause() const = 0;
    // The entries `query` asks for, oldest first (by revision, then as written).
    virtual KES::ErrorStatus ReadHistory(const CKesDPMHistoryQuery& query,
                                         std::vector<CKesDPMHistoryEntry>& entries,
                                         std::string& error) = 0;
    // Removes the entries older than `before` (a time as the history writes it) and records
    // the pruning as an entry of its own, in one transaction.
    virtual KES::ErrorStatus PruneHistory(const std::string& before, long long& pruned,
                                          std::string& error) = 0;
};

}  // namespace kesdpm
