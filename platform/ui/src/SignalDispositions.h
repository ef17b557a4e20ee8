#pragma once
// The process's signal dispositions, kept at construction and put back at destruction
// where they changed meanwhile. The toolkit's libraries set some for themselves (GLib's
// sockets ignore SIGPIPE for the rest of the process); a host that called a dialog must
// find its own again.

#include <csignal>
#include <vector>

namespace kes::ui {

class ScopedSignalDispositions {
public:
    ScopedSignalDispositions();
    ~ScopedSignalDispositions();
    ScopedSignalDispositions(const ScopedSignalDispositions&) = delete;
    ScopedSignalDispositions& operator=(const ScopedSignalDispositions&) = delete;

private:
    struct Kept {
        int signal;
        struct sigaction action;
    };
    std::vector<Kept> m_kept;
};

}  // namespace kes::ui
