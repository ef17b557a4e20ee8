#include "ProgressLine.h"

#include <unistd.h>

#include <cerrno>

namespace kesmaterial {
namespace {

// Work done within this time shows no line at all.
constexpr std::chrono::milliseconds kQuietStart{1000};
constexpr std::chrono::milliseconds kRedraw{250};

// Writes all of `text`, or gives up on an error: a progress line is never worth a failure.
void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        done += static_cast<std::size_t>(written);
    }
}

}  // namespace

std::unique_ptr<ProgressLine> ProgressLine::OnTerminal(int fd, std::string_view command) {
    if (::isatty(fd) != 1) return nullptr;
    return std::make_unique<ProgressLine>(fd, command);
}

ProgressLine::ProgressLine(int fd, std::string_view command)
    : m_fd(fd),
      m_strCommand(command),
      m_start(std::chrono::steady_clock::now()),
      m_thread([this] { Show(); }) {}

ProgressLine::~ProgressLine() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    // Back to the start of the line, erased, so that what comes next starts clean.
    if (m_bShown) WriteAll(m_fd, "\r\x1b[K");
}

void ProgressLine::Step(std::string_view step) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_strStep = step;
}

void ProgressLine::Show() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_wake.wait_until(lock, m_start + kQuietStart, [this] { return m_bStop; })) return;
    while (!m_bStop) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::steady_clock::now() - m_start)
                                 .count();
        std::string line = "\rkesmaterial: " + m_strCommand;
        if (!m_strStep.empty()) line += ": " + m_strStep;
        line += "… " + std::to_string(seconds) + " s\x1b[K";
        m_bShown = true;
        // A terminal held by flow control must not hold the work's end as well.
        lock.unlock();
        WriteAll(m_fd, line);
        lock.lock();
        m_wake.wait_for(lock, kRedraw, [this] { return m_bStop; });
    }
}

}  // namespace kesmaterial
