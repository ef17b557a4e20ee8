#pragma once
// A progress line on a terminal for long work: "kesmaterial: load: saving the store… 3 s",
// shown once the work has taken a second and rewritten in place, gone again when the work
// ends. The store's calls give no progress of their own, so the line names the step and the
// time it has taken.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace kesmaterial {

class ProgressLine {
public:
    // A line on `fd` for the work of `command`; none when `fd` is no terminal.
    static std::unique_ptr<ProgressLine> OnTerminal(int fd, std::string_view command);
    ProgressLine(int fd, std::string_view command);
    // Clears the line, when it was shown.
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // The step of the work that starts now.
    void Step(std::string_view step);

private:
    void Show();

    const int m_fd;
    const std::string m_strCommand;
    const std::chrono::steady_clock::time_point m_start;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_strStep;
    bool m_bStop = false;
    bool m_bShown = false;
    std::thread m_thread;  // last: it uses the members above
};

}  // namespace kesmaterial
