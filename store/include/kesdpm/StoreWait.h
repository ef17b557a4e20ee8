#pragma once
/// @file
/// What a host runs while the store waits for its server, so that a window stays responsive
/// and its user can give up the wait. A store in a file never calls it.

#include <functional>

#include "kesdpm/KesDPMExport.h"

namespace kesdpm {

/// Called on the thread that waits, about every 50 ms while a call on a server store waits
/// for the server's answer (a lock another program holds, a slow network). Returns true to
/// give the wait up: the call then ends with KES::eCancelled, its transaction rolled back,
/// and nothing of it in the store. While the hook runs, the store does not call it again
/// (calls into the store from inside it do not wait for it). It should return within moments:
/// once the server has answered, the store's transaction sits open until the hook returns,
/// and the server ends a session left idle in a transaction for too long.
using WaitHook = std::function<bool()>;

/// Installs the hook for the calling thread (empty: none); returns the previous one.
KESDPM_API WaitHook SetWaitHook(WaitHook hook);

/// The hook installed for the thread's waits while it lives, the previous one afterwards.
/// Made and destroyed on the same thread.
class KESDPM_API ScopedWaitHook {
public:
    /// Installs `hook` for the calling thread.
    explicit ScopedWaitHook(WaitHook hook) : m_previous(SetWaitHook(std::move(hook))) {}
    /// Puts back the hook the thread had before.
    ~ScopedWaitHook() { SetWaitHook(std::move(m_previous)); }
    ScopedWaitHook(const ScopedWaitHook&) = delete;
    ScopedWaitHook& operator=(const ScopedWaitHook&) = delete;

private:
    WaitHook m_previous;
};

}  // namespace kesdpm
