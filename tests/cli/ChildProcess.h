#pragma once
// A child process of a test that must end within a limit: killed when it outlives it, so that
// a hung child fails the test instead of holding it.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace clitest {

inline constexpr std::chrono::seconds kChildLimit{60};

// Waits for `pid` to end; false (after killing it) when it did not end by exiting within the
// limit. `exitCode` is its exit status.
inline bool WaitForChild(pid_t pid, int& exitCode, std::chrono::seconds limit = kChildLimit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) break;
        if (ended < 0) return false;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!WIFEXITED(status)) return false;
    exitCode = WEXITSTATUS(status);
    return true;
}

}  // namespace clitest
