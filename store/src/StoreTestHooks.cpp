/*
 * Counts the store's calls and makes chosen ones fail, for tests. Fail arms a failure for one kind
 * of call, EnterCall counts a call and returns the armed status, and the counters and last save's
 * statistics share one state that Reset puts back to its defaults.
 */
#include "kesdpm/StoreTestHooks.h"

#include <array>

#include "TestHookState.h"

namespace kesdpm {
namespace {

constexpr auto kCallCount = static_cast<std::size_t>(StoreCall::Count_);

struct HookState {
    std::array<int, kCallCount> calls{};
    std::array<int, kCallCount> failuresLeft{};  // < 0: until Reset
    std::array<KES::ErrorStatus, kCallCount> failStatus{};
    int savesWritten = 0;
    SaveStats lastSave;
};

HookState& Hooks() {
    static HookState state;
    return state;
}

std::size_t Index(StoreCall call) { return static_cast<std::size_t>(call); }

}  // namespace

KES::ErrorStatus EnterCall(StoreCall call) {
    HookState& hooks = Hooks();
    const std::size_t i = Index(call);
    ++hooks.calls[i];
    // Failed calls have been counted too. With times 2, the next two calls fail and the third
    // succeeds; a negative number is not lowered, so the failures go on.
    if (hooks.failuresLeft[i] == 0) return KES::eOk;
    if (hooks.failuresLeft[i] > 0) --hooks.failuresLeft[i];
    return hooks.failStatus[i];
}

void NoteSaveWritten(const SaveStats& stats) {
    ++Hooks().savesWritten;
    Hooks().lastSave = stats;
}

void NoteSaveStats(const SaveStats& stats) { Hooks().lastSave = stats; }

void StoreTestHooks::Fail(StoreCall call, KES::ErrorStatus status, int times) {
    // Count_ is the size of the arrays, so as an index it would lie one past the end.
    if (call == StoreCall::Count_) return;
    HookState& hooks = Hooks();
    hooks.failuresLeft[Index(call)] = times;
    // A failure that reports success would not be a failure.
    hooks.failStatus[Index(call)] = status == KES::eOk ? KES::eFailed : status;
}

int StoreTestHooks::CallCount(StoreCall call) {
    return call == StoreCall::Count_ ? 0 : Hooks().calls[Index(call)];
}

int StoreTestHooks::SavesWritten() { return Hooks().savesWritten; }

SaveStats StoreTestHooks::LastSave() { return Hooks().lastSave; }

void StoreTestHooks::Reset() { Hooks() = HookState{}; }

}  // namespace kesdpm
