#pragma once
// Tests of other programs' saves: the store looks at every call while one of these lives
// (in place of every few hundred milliseconds), and a condition is waited for with a limit.

#include <chrono>
#include <thread>

#include "kesdpm/CKesDPMManager.h"

namespace kes::testing {

class OtherSavesAtEveryLook {
public:
    OtherSavesAtEveryLook() {
        CKesDPMManager::GetKesDPMManager()->SetOtherSavesInterval(std::chrono::milliseconds(0));
    }
    ~OtherSavesAtEveryLook() {
        CKesDPMManager::GetKesDPMManager()->SetOtherSavesInterval(
            CKesDPMManager::kDefaultOtherSavesInterval);
    }
    OtherSavesAtEveryLook(const OtherSavesAtEveryLook&) = delete;
    OtherSavesAtEveryLook& operator=(const OtherSavesAtEveryLook&) = delete;
};

// Asks `condition` every 20 ms until it holds or `limit` has passed; whether it held.
template <typename Condition>
bool PollFor(Condition condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace kes::testing
