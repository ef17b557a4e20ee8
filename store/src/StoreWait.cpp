#include "kesdpm/StoreWait.h"

#include "server/ServerWait.h"

namespace kesdpm {
namespace {

// Per thread: a window's hook belongs to its own thread, never to a lookup of another.
thread_local WaitHook t_hook;
thread_local bool t_bInHook = false;

}  // namespace

WaitHook SetWaitHook(WaitHook hook) {
    WaitHook previous = std::move(t_hook);
    t_hook = std::move(hook);
    return previous;
}

bool HostAsksToStopWaiting() {
    if (!t_hook || t_bInHook) return false;
    t_bInHook = true;
    bool stop = false;
    try {
        stop = t_hook();
    } catch (...) {
        // A host's exception must not cross the store; the wait goes on.
    }
    t_bInHook = false;
    return stop;
}

}  // namespace kesdpm
