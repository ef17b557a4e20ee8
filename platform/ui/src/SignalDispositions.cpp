#include "SignalDispositions.h"

#include <cstring>

namespace kes::ui {
namespace {

bool SameDisposition(const struct sigaction& a, const struct sigaction& b) {
    // The handler and the flags; sa_handler and sa_sigaction share their storage.
    return std::memcmp(&a.sa_sigaction, &b.sa_sigaction, sizeof a.sa_sigaction) == 0 &&
           a.sa_flags == b.sa_flags;
}

}  // namespace

ScopedSignalDispositions::ScopedSignalDispositions() {
    // The standard signals; the real-time ones belong to the C library and the host.
    for (int signal = 1; signal < SIGRTMIN; ++signal) {
        if (signal == SIGKILL || signal == SIGSTOP) continue;
        Kept kept{signal, {}};
        if (sigaction(signal, nullptr, &kept.action) == 0) m_kept.push_back(kept);
    }
}

ScopedSignalDispositions::~ScopedSignalDispositions() {
    for (const Kept& kept : m_kept) {
        struct sigaction now {};
        if (sigaction(kept.signal, nullptr, &now) != 0) continue;
        if (!SameDisposition(now, kept.action)) sigaction(kept.signal, &kept.action, nullptr);
    }
}

}  // namespace kes::ui
