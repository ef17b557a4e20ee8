#pragma once
// What the manager keeps to follow other programs' saves: when it looks next, who holds
// unsaved work of their own, and how many saves it took in.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <shared_mutex>

#include "kesdpm/CKesDPMManager.h"

namespace kesdpm {

class OtherSaves {
public:
    using Clock = std::chrono::steady_clock;

    // Whether a look is due now; true for one caller per interval.
    bool Due();
    void SetInterval(std::chrono::milliseconds interval);

    // Catalogues read the store under the shared side; a take-in holds the other.
    std::shared_mutex& Reading() { return m_reading; }

    int AddHolder(std::function<bool()> holdsWork);
    void RemoveHolder(int id) noexcept;
    bool AnyHolderHasWork();

    void NoteTaken() {
        m_nTaken.fetch_add(1, std::memory_order_acq_rel);
        m_bPending.store(false, std::memory_order_release);
    }
    void SetPending(bool pending) { m_bPending.store(pending, std::memory_order_release); }
    std::uint64_t Taken() const { return m_nTaken.load(std::memory_order_acquire); }
    bool Pending() const { return m_bPending.load(std::memory_order_acquire); }

private:
    std::atomic<std::int64_t> m_nIntervalNs{std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                CKesDPMManager::kDefaultOtherSavesInterval)
                                                .count()};
    std::atomic<std::int64_t> m_nNextNs{0};  // on the steady clock
    std::shared_mutex m_reading;
    std::mutex m_holdersLock;
    std::map<int, std::function<bool()>> m_holders;
    int m_nNextHolder = 1;
    std::atomic<std::uint64_t> m_nTaken{0};
    std::atomic<bool> m_bPending{false};
};

}  // namespace kesdpm
