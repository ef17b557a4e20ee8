#include "kes/testing/StoreProbe.h"

#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "StoreAccess.h"
#include "StoreBackend.h"
#include "StoreState.h"

namespace kes::testing {
namespace {

struct ProbeState {
    int writeFailures = 0;  // < 0: until Reset
    int writesBeforeFailure = 0;
    KES::ErrorStatus writeStatus = KES::eFailed;
    int readFailures = 0;
    KES::ErrorStatus readStatus = KES::eFailed;
    int writesAsked = 0;
    int writesDone = 0;
    WriteCounts lastWrite;
    bool writeHistory = true;
};

ProbeState& Probe() {
    static ProbeState state;
    return state;
}

// Uses up one planned failure and tells whether this call must fail. With 2 the next two calls
// fail and the third passes; a negative count is never lowered.
bool TakeFailure(int& failures) {
    if (failures == 0) return false;
    if (failures > 0) --failures;
    return true;
}

class ProbeBackend final : public kesdpm::StoreBackend {
public:
    explicit ProbeBackend(std::unique_ptr<kesdpm::StoreBackend> inner)
        : m_pInner(std::move(inner)) {}

    KES::ErrorStatus ReadAll(kesdpm::StoreContent& content, std::string& error) override {
        m_bFailedHere = TakeFailure(Probe().readFailures);
        if (m_bFailedHere) {
            error = "the store could not be read (failure made by a test)";
            return Probe().readStatus;
        }
        return m_pInner->ReadAll(content, error);
    }

    KES::ErrorStatus Write(const kesdpm::ChangeSet& changes, kesdpm::SaveStats& stats,
                           std::string& error) override {
        ProbeState& probe = Probe();
        ++probe.writesAsked;
        const kesdpm::SaveStats asked = kesdpm::CountChanges(changes);
        probe.lastWrite = {asked.rowsWritten, asked.recordsWritten, asked.definitionsWritten};
        m_bFailedHere = false;
        if (probe.writesBeforeFailure > 0) {
            --probe.writesBeforeFailure;
        } else if (TakeFailure(probe.writeFailures)) {
            error = "the store could not be saved (failure made by a test)";
            m_bFailedHere = true;
            return probe.writeStatus;
        }
        KES::ErrorStatus status = KES::eOk;
        if (probe.writeHistory) {
            status = m_pInner->Write(changes, stats, error);
        } else {
            kesdpm::ChangeSet without = changes;
            without.history.Clear();
            status = m_pInner->Write(without, stats, error);
        }
        if (status == KES::eOk) ++probe.writesDone;
        return status;
    }

    KES::ErrorStatus ReadHistory(const CKesDPMHistoryQuery& query,
                                 std::vector<CKesDPMHistoryEntry>& entries,
                                 std::string& error) override {
        return m_pInner->ReadHistory(query, entries, error);
    }
    KES::ErrorStatus PruneHistory(const std::string& before, long long& pruned,
                                  std::string& error) override {
        return m_pInner->PruneHistory(before, pruned, error);
    }

    bool NeedsWholeContent() const override { return m_pInner->NeedsWholeContent(); }
    bool CanReadAgain() const override { return m_pInner->CanReadAgain(); }
    void AttachContent(kesdpm::StoreContent& content) override { m_pInner->AttachContent(content); }
    bool HasOtherSaves() override { return m_pInner->HasOtherSaves(); }
    // A failure made here has no cause behind it.
    kesdpm::ServerCause LastCause() const override {
        return m_bFailedHere ? kesdpm::ServerCause::eNone : m_pInner->LastCause();
    }

private:
    std::unique_ptr<kesdpm::StoreBackend> m_pInner;
    bool m_bFailedHere = false;
};

}  // namespace

bool StoreProbe::Attach() {
    CKesDPMManager* store = CKesDPMManager::GetKesDPMManager();
    if (!store->IsOpen()) return false;
    std::unique_ptr<kesdpm::StoreBackend>& backend = kesdpm::StoreAccess::State(*store).Backend();
    // A second Attach on the same store must not wrap the probe in another one, or each write
    // would be counted twice.
    if (dynamic_cast<ProbeBackend*>(backend.get()) == nullptr) {
        backend = std::make_unique<ProbeBackend>(std::move(backend));
    }
    return true;
}

void StoreProbe::FailWrites(KES::ErrorStatus status, int times, int after) {
    ProbeState& probe = Probe();
    probe.writeFailures = times;
    probe.writesBeforeFailure = after;
    // With eOk a write that saved nothing would look successful to the store, so eFailed takes its
    // place.
    probe.writeStatus = status == KES::eOk ? KES::eFailed : status;
}

void StoreProbe::FailReads(KES::ErrorStatus status, int times) {
    ProbeState& probe = Probe();
    probe.readFailures = times;
    probe.readStatus = status == KES::eOk ? KES::eFailed : status;
}

void StoreProbe::WriteHistory(bool write) { Probe().writeHistory = write; }

int StoreProbe::WritesAsked() { return Probe().writesAsked; }
int StoreProbe::WritesDone() { return Probe().writesDone; }
WriteCounts StoreProbe::LastWrite() { return Probe().lastWrite; }
void StoreProbe::Reset() { Probe() = ProbeState{}; }

int RunAsOtherProgram(int (*body)(const std::string& path), const std::string& path) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        // The child leaves by _exit, which neither runs the exit handlers inherited from the
        // parent nor flushes its stdio buffers a second time.
        int code = 99;
        try {
            CKesDPMManager::GetKesDPMManager()->Close();
            code = body(path);
        } catch (...) {}
        ::_exit(code);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    // A child ended by a signal gives 128 plus the signal's number, as in a shell: signal 11 gives
    // 139.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace kes::testing
