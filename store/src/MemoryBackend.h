#pragma once
// A store without a file: nothing to read, a save only counts what it would write, and the
// history lives as long as the store.

#include <string>
#include <vector>

#include "StoreBackend.h"

namespace kesdpm {

// Picks the entries a query asks for out of all of them, oldest first; shared by the
// backends that hold them in memory.
std::vector<CKesDPMHistoryEntry> SelectHistory(const std::vector<CKesDPMHistoryEntry>& all,
                                               const CKesDPMHistoryQuery& query);

class MemoryBackend final : public StoreBackend {
public:
    KES::ErrorStatus ReadAll(StoreContent& content, std::string& error) override;
    KES::ErrorStatus Write(const ChangeSet& changes, SaveStats& stats, std::string& error) override;
    bool NeedsWholeContent() const override { return false; }
    bool CanReadAgain() const override { return false; }
    void AttachContent(StoreContent& /*content*/) override {}
    bool HasOtherSaves() override { return false; }
    ServerCause LastCause() const override { return ServerCause::eNone; }
    KES::ErrorStatus ReadHistory(const CKesDPMHistoryQuery& query,
                                 std::vector<CKesDPMHistoryEntry>& entries,
                                 std::string& error) override;
    KES::ErrorStatus PruneHistory(const std::string& before, long long& pruned,
                                  std::string& error) override;

private:
    std::vector<CKesDPMHistoryEntry> m_history;
    long long m_nRevision = 0;
};

}  // namespace kesdpm
