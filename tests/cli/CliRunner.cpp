/*
 * Runs the program under test as a child process and collects what it left behind. CliTest::Run
 * does the work: it builds the environment and arguments, forks, points the child's standard
 * streams where the test wants them, and waits for the end. RunOn, MadeStore and NewUnchecked are
 * layers over it that put a store's address in front or chain several commands. SetUp must come
 * first, because the default HOME and the stream files lie in m_dir. Runs of one test share those
 * files, so they must follow one another.
 */
#include "CliRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <nlohmann/json.hpp>
#include <sstream>

extern char** environ;

namespace clitest {

void CliTest::SetUp() {
    m_folder = kes::testing::TempFolder("kes-cli");
    ASSERT_TRUE(m_folder.IsMade());
    m_dir = m_folder.Path();
}

std::string CliTest::ProgramFor(bool asNobody, std::string& why) {
    if (!asNobody) return KESMATERIAL_PATH;
    // The test's own folder stays private; a copy of the program for nobody goes elsewhere.
    if (!m_programs.IsMade()) {
        m_programs = kes::testing::TempFolder("kes-cli-programs");
        if (!m_programs.IsMade()) {
            why = "cannot make a folder for a copy of the program";
            return {};
        }
        // Others may pass through the folder but not list it, which is enough to start a program
        // whose path is known.
        std::filesystem::permissions(m_programs.Path(), std::filesystem::perms::owner_all |
                                                            std::filesystem::perms::others_exec);
    }
    return kes::testing::ProgramForUser(KESMATERIAL_PATH, KES_LIBRARY_DIR, kNobody,
                                        m_programs.Path(), why)
        .string();
}

CliResult CliTest::Run(const std::vector<std::string>& args, const std::string& input,
                       const std::map<std::string, std::optional<std::string>>& env,
                       const Streams& streams) {
    // Defaults first, then the caller's `env` over them. An inherited variable named here is
    // dropped even when its value is nullopt: KESMATERIAL_STORE set in the tester's shell is
    // skipped in the first loop and not added in the second, so the child sees it unset.
    std::map<std::string, std::optional<std::string>> settings = {
        {"HOME", m_dir.string()},
        {"KESMATERIAL_STORE", std::nullopt},
        {"XDG_DATA_HOME", std::nullopt}};
    for (const auto& [name, value] : env) settings[name] = value;
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (settings.count(name) == 0) environment.push_back(text);
    }
    for (const auto& [name, value] : settings) {
        if (value) environment.push_back(name + "=" + *value);
    }

    const auto inPath = m_dir / ".stdin";
    const auto outPath = m_dir / ".stdout";
    const auto errPath = m_dir / ".stderr";
    WriteBytes(inPath, input);

    // Root reads every file, so the permission cases run as nobody then.
    const bool asNobody = streams.asNobody && geteuid() == 0;
    std::string why;
    const std::string program = ProgramFor(asNobody, why);
    if (program.empty()) {
        ADD_FAILURE() << why;
        return {};
    }
    std::vector<std::string> argvText = {program};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv and envp point into the strings of argvText and environment, so neither vector may
    // change from here to execve.
    for (std::string& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    // A pipe whose reading end is closed before the child writes.
    int pipeEnds[2] = {-1, -1};
    const bool piped = streams.output == Output::BrokenPipe || streams.output == Output::FirstLine;
    // Close-on-exec matters for the reading end: a child that kept its own copy would never see
    // the pipe break.
    if (piped && pipe2(pipeEnds, O_CLOEXEC) != 0) return {};
    if (streams.output == Output::BrokenPipe) {
        close(pipeEnds[0]);
        pipeEnds[0] = -1;
    }
    // One page: a longer output waits for the reader, who goes away after its first line.
    if (streams.output == Output::FirstLine) fcntl(pipeEnds[1], F_SETPIPE_SZ, 4096);

    const pid_t child = fork();
    if (child == 0) {
        const int in = open(inPath.c_str(), O_RDONLY);
        int out = -1;
        switch (streams.output) {
            case Output::File:
                out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                break;
            case Output::DevFull:
                out = open("/dev/full", O_WRONLY);
                break;
            case Output::Closed:
                out = open("/dev/null", O_WRONLY);
                break;  // closed below
            case Output::BrokenPipe:
            case Output::FirstLine:
                out = pipeEnds[1];
                break;
        }
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The statuses 124 to 127 tell which step before the program's start failed: folder,
        // change of user, opening a stream, execve.
        if (in < 0 || out < 0 || err < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (streams.closeInput) close(0);
        // /dev/null was opened only so that `out` passes the check above; the program starts with
        // no descriptor 1.
        if (streams.output == Output::Closed) close(1);
        if (!streams.folder.empty() && chdir(streams.folder.c_str()) != 0) _exit(124);
        // The group goes first, since after setuid the process has no right to change it. Both
        // follow the opens, which need root's access to the test's private folder.
        if (asNobody && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
            _exit(125);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // While the parent held a writing end, its read would never report the end of the output.
    if (pipeEnds[1] >= 0) close(pipeEnds[1]);
    CliResult result;
    if (pipeEnds[0] >= 0) {
        // Read up to the first line feed (or the end), each read waiting 30 s at most.
        char buffer[256];
        pollfd reading{pipeEnds[0], POLLIN, 0};
        while (result.out.find('\n') == std::string::npos && poll(&reading, 1, 30000) == 1) {
            const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            result.out.append(buffer, static_cast<std::size_t>(n));
        }
        // Closing before waitpid lets a child blocked on the full pipe fail its write and end; the
        // other way round both would wait.
        close(pipeEnds[0]);
    }
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child) {
        if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    }
    // Other outputs leave .stdout as an earlier run wrote it, so it is read for File alone.
    if (streams.output == Output::File) result.out = ReadBytes(outPath);
    result.err = ReadBytes(errPath);
    return result;
}

std::string CliTest::MadeStore(const std::string& name) {
    const std::string store = NewStore(name);
    const CliResult made = RunOn(store, {"init"});
    // EXPECT, as ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(made.exitCode, 0) << made.err;
    return store;
}

CliResult CliTest::RunOn(const std::string& store, std::vector<std::string> args,
                         const std::string& input) {
    args.insert(args.begin(), {"--store", store});
    return Run(args, input);
}

std::string CliTest::NewUnchecked(const std::string& store, const std::string& type,
                                  const std::vector<std::string>& values) {
    std::vector<std::string> args = {"new", type};
    std::vector<std::pair<std::string, std::string>> standIns;  // stand-in, real text
    for (const std::string& value : values) {
        const std::size_t equals = value.find('=');
        const std::string standIn = "stand-in-" + std::to_string(standIns.size() + 1) + "-";
        standIns.emplace_back(standIn, value.substr(equals + 1));
        args.push_back(value.substr(0, equals + 1) + standIn);
    }
    const CliResult made = RunOn(store, args);
    EXPECT_EQ(made.exitCode, 0) << made.err;
    const CliResult dumped = RunOn(store, {"dump"});
    EXPECT_EQ(dumped.exitCode, 0) << dumped.err;
    std::string document = dumped.out;
    for (const auto& [standIn, text] : standIns) {
        // The quotes belong to the match because dump() writes its own, with escapes: a"b goes in
        // as "a\"b".
        const std::string quoted = "\"" + standIn + "\"";
        const std::size_t at = document.find(quoted);
        EXPECT_NE(at, std::string::npos) << standIn;
        if (at != std::string::npos)
            document.replace(at, quoted.size(), nlohmann::json(text).dump());
    }
    const CliResult loaded = RunOn(store, {"load", "--no-check", "-"}, document);
    EXPECT_EQ(loaded.exitCode, 0) << loaded.err;
    // Drops the line feed after the GUID; for empty output size() - 1 would wrap round.
    return made.out.substr(0, made.out.empty() ? 0 : made.out.size() - 1);
}

}  // namespace clitest
