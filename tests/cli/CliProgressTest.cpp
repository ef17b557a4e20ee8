// The progress line of long work: on a terminal (a pseudo-terminal here) a load that takes
// more than a second shows one on standard error and takes it away at the end; on a pipe, or
// with --quiet, nothing. The load reads its document from a pipe that the test holds open,
// so that the work lasts as long as the test needs, and no timing is asserted.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>

#include <chrono>
#include <thread>

#include "ChildProcess.h"
#include "CliRunner.h"

extern char** environ;

namespace clitest {
namespace {

constexpr const char* kLine = "kesmaterial: load: reading standard input… ";

// Reads what is there on `fd` into `text` until `until` holds or the limit passes.
template <typename Condition>
void ReadUntil(int fd, std::string& text, Condition until,
               std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!until(text) && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 50) != 1) continue;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return;  // the child ended (EIO on a pseudo-terminal)
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

enum class ErrorsTo { Terminal, Pipe };

struct LoadRun {
    int exitCode = -1;
    std::string errors;  // what reached the terminal or the pipe
};

class CliProgressTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        m_store = MadeStore("store.db");
        m_document = RunOn(m_store, {"dump"}).out;
        ASSERT_FALSE(m_document.empty());
    }

    // kesmaterial --store STORE load [--quiet] -, its standard error on a terminal or a
    // pipe, its input a pipe that gets the document once `release` says so of the errors
    // so far.
    template <typename Release>
    LoadRun Load(ErrorsTo errorsTo, bool quiet, Release release) {
        int input[2];
        int errors[2] = {-1, -1};
        EXPECT_EQ(pipe2(input, O_CLOEXEC), 0);
        if (errorsTo == ErrorsTo::Pipe) {
            EXPECT_EQ(pipe2(errors, O_CLOEXEC), 0);
        }
        std::vector<std::string> args = {KESMATERIAL_PATH, "--store", m_store, "load"};
        if (quiet) args.push_back("--quiet");
        args.push_back("-");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        int terminal = -1;
        const pid_t child =
            errorsTo == ErrorsTo::Terminal ? forkpty(&terminal, nullptr, nullptr, nullptr) : fork();
        if (child == 0) {
            dup2(input[0], 0);
            if (errorsTo == ErrorsTo::Pipe) {
                dup2(errors[1], 2);
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, 1);
            }
            execve(argv[0], argv.data(), environ);
            _exit(127);
        }
        close(input[0]);
        LoadRun run;
        if (child < 0) {
            ADD_FAILURE() << "cannot start the child";
            return run;
        }
        int readEnd = terminal;
        if (errorsTo == ErrorsTo::Pipe) {
            close(errors[1]);
            readEnd = errors[0];
        }
        ReadUntil(readEnd, run.errors, release);
        EXPECT_EQ(write(input[1], m_document.data(), m_document.size()),
                  static_cast<ssize_t>(m_document.size()));
        close(input[1]);
        ReadUntil(readEnd, run.errors, [](const std::string&) { return false; });
        close(readEnd);
        EXPECT_TRUE(WaitForChild(child, run.exitCode)) << "the load did not end";
        return run;
    }

    std::string m_store;
    std::string m_document;
};

TEST_F(CliProgressTest, ALongLoadShowsAProgressLineOnATerminal) {
    const LoadRun run = Load(ErrorsTo::Terminal, false, [](const std::string& errors) {
        return errors.find(kLine) != std::string::npos;
    });
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    const std::size_t shown = run.errors.find(std::string("\r") + kLine);
    ASSERT_NE(shown, std::string::npos) << run.errors;
    // The line is taken away at the end: back to its start, erased, nothing after it.
    const std::string erase = "\r\x1b[K";
    ASSERT_GE(run.errors.size(), erase.size());
    EXPECT_EQ(run.errors.substr(run.errors.size() - erase.size()), erase) << run.errors;
    EXPECT_EQ(RunOn(m_store, {"dump"}).out, m_document);
}

// Nothing to wait for here but time: the line would show after a second, and the document
// comes after two.
TEST_F(CliProgressTest, NoProgressLineOnAPipeOrWithQuiet) {
    const struct {
        const char* name;
        ErrorsTo errorsTo;
        bool quiet;
    } cases[] = {
        {"a pipe", ErrorsTo::Pipe, false},
        {"a terminal with --quiet", ErrorsTo::Terminal, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        const LoadRun run = Load(c.errorsTo, c.quiet, [start](const std::string&) {
            return std::chrono::steady_clock::now() - start > std::chrono::seconds(2);
        });
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
    }
}

}  // namespace
}  // namespace clitest
