#pragma once
// Child processes for the reliability tests: kesmaterial or the store writer, started with
// fork and exec, optionally as another user or with a file-size limit, and killed at will.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace reliability {

struct ChildOptions {
    std::vector<std::string> argv;           // argv[0] is the program's path
    std::filesystem::path stdoutPath;        // empty: /dev/null
    std::filesystem::path stderrPath;        // empty: /dev/null
    std::optional<std::string> input;        // written to standard input, then closed
    bool inputPipe = false;                  // standard input stays open (WriteLine)
    bool outputPipe = false;                 // standard output is read with ReadLine
    std::optional<uid_t> user;               // run as this user (and its group) instead of root
    std::optional<long long> fileSizeLimit;  // RLIMIT_FSIZE soft limit, SIGXFSZ ignored
};

struct ChildResult {
    int exitCode = -1;  // -1 when killed by a signal
    int signal = 0;     // the signal that ended it, 0 when it exited
};

class Child {
public:
    explicit Child(const ChildOptions& options);
    ~Child();  // kills a child that still runs
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    void Kill(int signal);
    ChildResult Wait();
    // Whether it has ended, without waiting; reaps it when it has.
    bool Ended();
    // Standard output line by line (outputPipe); false at end of output.
    bool ReadLine(std::string& line);
    void WriteLine(const std::string& line);  // inputPipe
    void CloseInput();

private:
    pid_t m_pid = -1;
    int m_inputFd = -1;
    int m_outputFd = -1;
    std::string m_pending;  // output read past the last line
    bool m_bWaited = false;
    ChildResult m_result;
};

struct RunResult {
    int exitCode = -1;
    int signal = 0;
    std::string out;
    std::string err;
};

// Runs a program to its end with its output captured in files under `scratch`.
RunResult RunToEnd(ChildOptions options, const std::filesystem::path& scratch);

}  // namespace reliability
