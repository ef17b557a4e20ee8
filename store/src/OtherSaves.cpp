/*
 * Lets one caller through per interval, using atomics alone, and asks registered callbacks whether
 * any holds work, using a map under a mutex.
 */
#include "OtherSaves.h"

namespace kesdpm {

bool OtherSaves::Due() {
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
            .count();
    std::int64_t next = m_nNextNs.load(std::memory_order_relaxed);
    if (now < next) return false;
    // One of the threads that ask at once looks; the others go on.
    return m_nNextNs.compare_exchange_strong(
        next, now + m_nIntervalNs.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

void OtherSaves::SetInterval(std::chrono::milliseconds interval) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(interval).count();
    m_nIntervalNs.store(ns < 0 ? 0 : ns, std::memory_order_relaxed);
    // Clears the deadline, so a shorter interval need not wait out the longer one before it.
    m_nNextNs.store(0, std::memory_order_relaxed);
}

int OtherSaves::AddHolder(std::function<bool()> holdsWork) {
    const std::lock_guard<std::mutex> guard(m_holdersLock);
    const int id = m_nNextHolder++;
    m_holders.emplace(id, std::move(holdsWork));
    return id;
}

void OtherSaves::RemoveHolder(int id) noexcept {
    const std::lock_guard<std::mutex> guard(m_holdersLock);
    m_holders.erase(id);
}

bool OtherSaves::AnyHolderHasWork() {
    const std::lock_guard<std::mutex> guard(m_holdersLock);
    for (const auto& [id, holdsWork] : m_holders) {
        // Runs under the lock: a callback must not add or remove a holder, as the mutex is not
        // recursive, and RemoveHolder waits for a running callback to return.
        if (holdsWork()) return true;
    }
    return false;
}

}  // namespace kesdpm
