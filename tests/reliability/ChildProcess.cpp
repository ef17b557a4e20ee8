/*
 * Starts a program with fork and exec, connects its standard streams and reports how it ended. The
 * constructor does the whole set-up and feeds any fixed input; Wait or Ended then reaps the child
 * once, keeps the outcome in m_result and sets m_bWaited, which later calls check before using the
 * pid. ReadLine and WriteLine talk over the pipes, while RunToEnd sends output to files, so a
 * child that prints a lot cannot stall on a full pipe.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace reliability {
namespace {

int OpenOutput(const std::filesystem::path& path) {
    return path.empty() ? ::open("/dev/null", O_WRONLY)
                        : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

Child::Child(const ChildOptions& options) {
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    const bool feedInput = options.inputPipe || options.input.has_value();
    // Close-on-exec keeps the raw pipe ends out of the new program; the copies dup2 makes at 0 and
    // 1 lack the flag and survive.
    if (feedInput && ::pipe2(input, O_CLOEXEC) != 0) return;
    if (options.outputPipe && ::pipe2(output, O_CLOEXEC) != 0) return;

    // execve wants writable, null-terminated pointers, so they point into this copy, which must
    // stay alive and unresized. It is built before the fork because allocating in the child could
    // deadlock on a lock another thread held.
    std::vector<std::string> args = options.argv;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int outFd = options.outputPipe ? output[1] : OpenOutput(options.stdoutPath);
    const int errFd = OpenOutput(options.stderrPath);

    // Between fork and exec only plain system calls: the test may run threads.
    m_pid = ::fork();
    if (m_pid == 0) {
        const int inFd = feedInput ? input[0] : ::open("/dev/null", O_RDONLY);
        // Set-up failures show up as exit codes: 126 for streams, 125 for the size limit, 124 for
        // the user change and 127 when exec fails.
        if (inFd < 0 || outFd < 0 || errFd < 0) _exit(126);
        ::dup2(inFd, 0);
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        if (options.fileSizeLimit) {
            ::signal(SIGXFSZ, SIG_IGN);  // stays ignored across exec: writes fail with EFBIG
            // Reading the limit first keeps the hard limit as it is; only the soft one changes.
            struct rlimit limit {};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = static_cast<rlim_t>(*options.fileSizeLimit);
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
        }
        if (options.user) {
            const auto uid = static_cast<long>(*options.user);
            // Groups go first and the user id last, since giving up root would take away the right
            // to change the others. Raw calls affect just this thread, avoiding the C library's
            // step of applying the change to all threads.
            if (::syscall(SYS_setgroups, 0, nullptr) != 0 ||
                ::syscall(SYS_setresgid, uid, uid, uid) != 0 ||
                ::syscall(SYS_setresuid, uid, uid, uid) != 0) {
                _exit(124);
            }
        }
        ::execve(argv[0], argv.data(), environ);
        _exit(127);
    }
    // The parent must drop its copies of the child's ends, or ReadLine would never see end of
    // output while the parent itself held the write end.
    if (feedInput) ::close(input[0]);
    if (options.outputPipe)
        ::close(output[1]);
    else if (outFd >= 0)
        ::close(outFd);
    if (errFd >= 0) ::close(errFd);
    m_inputFd = feedInput ? input[1] : -1;
    m_outputFd = options.outputPipe ? output[0] : -1;
    if (options.input) {
        const std::string& text = *options.input;
        std::size_t written = 0;
        // A pipe may accept only part of the text, so each pass continues after the bytes already
        // taken.
        while (written < text.size()) {
            const ssize_t n = ::write(m_inputFd, text.data() + written, text.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        if (!options.inputPipe) CloseInput();
    }
}

Child::~Child() {
    // Killing before waiting keeps the destructor from hanging on a child that is still waiting
    // for input.
    if (m_pid > 0 && !m_bWaited) {
        Kill(SIGKILL);
        Wait();
    }
    CloseInput();
    if (m_outputFd >= 0) ::close(m_outputFd);
}

void Child::Kill(int signal) {
    // Once reaped, the pid may belong to an unrelated process, so no signal is sent.
    if (m_pid > 0 && !m_bWaited) ::kill(m_pid, signal);
}

ChildResult Child::Wait() {
    if (m_pid <= 0 || m_bWaited) return m_result;
    int status = 0;
    pid_t got = 0;
    do {
        got = ::waitpid(m_pid, &status, 0);
    } while (got < 0 && errno == EINTR);
    m_bWaited = true;
    // After _exit(126) this gives exitCode 126 and signal 0; after SIGKILL exitCode stays -1 and
    // signal is 9.
    if (got == m_pid && WIFEXITED(status)) m_result.exitCode = WEXITSTATUS(status);
    if (got == m_pid && WIFSIGNALED(status)) m_result.signal = WTERMSIG(status);
    return m_result;
}

bool Child::Ended() {
    if (m_pid <= 0 || m_bWaited) return true;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) != m_pid) return false;
    m_bWaited = true;
    if (WIFEXITED(status)) m_result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) m_result.signal = WTERMSIG(status);
    return true;
}

bool Child::ReadLine(std::string& line) {
    while (true) {
        // Buffered lines are served before reading again: if one read brings "a\nb\n", the second
        // call returns b without touching the pipe.
        if (const auto end = m_pending.find('\n'); end != std::string::npos) {
            line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            return true;
        }
        if (m_outputFd < 0) return false;
        char buffer[4096];
        const ssize_t n = ::read(m_outputFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // At end of output an unterminated last line is still delivered once; the next call
            // finds nothing pending and returns false.
            line = std::move(m_pending);
            m_pending.clear();
            return !line.empty();
        }
        m_pending.append(buffer, static_cast<std::size_t>(n));
    }
}

void Child::WriteLine(const std::string& line) {
    if (m_inputFd < 0) return;
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t n = ::write(m_inputFd, text.data(), text.size());
}

void Child::CloseInput() {
    if (m_inputFd >= 0) ::close(m_inputFd);
    // Resetting to -1 makes a second call harmless, so the destructor can call this after the test
    // has.
    m_inputFd = -1;
}

RunResult RunToEnd(ChildOptions options, const std::filesystem::path& scratch) {
    // The pid separates test processes sharing a scratch folder, and the atomic counter separates
    // threads within one.
    static std::atomic<int> counter{0};
    const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(counter++);
    options.stdoutPath = scratch / (".out-" + tag);
    options.stderrPath = scratch / (".err-" + tag);
    RunResult result;
    {
        Child child(options);
        const ChildResult ended = child.Wait();
        result.exitCode = ended.exitCode;
        result.signal = ended.signal;
    }
    result.out = ReadFile(options.stdoutPath);
    result.err = ReadFile(options.stderrPath);
    std::error_code ignored;
    std::filesystem::remove(options.stdoutPath, ignored);
    std::filesystem::remove(options.stderrPath, ignored);
    return result;
}

}  // namespace reliability
