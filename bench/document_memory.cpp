// The peak memory of the kesmaterial program's load, dump, import and export of a large
// document, against the document's size: each command runs as a child process, and its
// maximum resident set comes from wait4's rusage.
//
// bench_document_memory [N] [--limit S] [--keep DIR] [--smoke]
//   (default 100000 materials, 600 s a command; --keep copies the inputs, the standard store,
//   the document and the materials file, into DIR, for a profiler's run of one command)
//
// The document is the standard catalogue with N user materials. load reads it into a store
// of the standard catalogue, dump writes that store's document again, export writes its user
// materials as a materials file and import reads that file into another store of the
// standard catalogue. A run of `types` on that store gives the program's own footprint.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "UserDocument.h"
#include "kes/StandardCatalogue.h"
#include "kes/testing/TempFolder.h"
#include "kesdpm/CKesDPMManager.h"

namespace {

namespace fs = std::filesystem;

kes::testing::TempFolder* g_pScratch = nullptr;  // removed on the way out, failures included

[[noreturn]] void Die(const std::string& what) {
    std::fprintf(stderr, "bench_document_memory: %s\n", what.c_str());
    if (g_pScratch != nullptr) g_pScratch->Remove();
    std::exit(1);
}

// A generous limit (--limit): a command that hangs is reported instead of holding the run.
std::chrono::seconds g_commandLimit{600};

struct Ended {
    int status = 0;           // of wait4: 0 for a child that exited with 0
    long long peak = 0;       // the peak resident set in bytes
    bool bPastLimit = false;  // killed at the limit
};

Ended Wait(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + g_commandLimit;
    Ended ended;
    rusage usage{};
    for (;;) {
        const pid_t done = wait4(pid, &ended.status, WNOHANG, &usage);
        if (done == pid) break;
        if (done < 0) Die("wait4");
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            wait4(pid, &ended.status, 0, &usage);
            ended.bPastLimit = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ended.peak = static_cast<long long>(usage.ru_maxrss) * 1024;  // KiB on Linux
    return ended;
}

// Runs the program with `arguments`, its standard output into `output`; the peak resident
// set in bytes, or -1 when the command ran past its limit.
long long PeakOf(const std::vector<std::string>& arguments, const fs::path& output) {
    std::vector<char*> argv;
    std::string program = KESMATERIAL_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) Die("fork");
    if (pid == 0) {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    const Ended ended = Wait(pid);
    if (ended.bPastLimit) return -1;
    if (ended.status != 0) {
        Die("kesmaterial " + arguments[2] + " failed (status " + std::to_string(ended.status) +
            ")");
    }
    return ended.peak;
}

fs::path FreshCopy(const fs::path& from, const fs::path& to) {
    fs::remove(to);
    fs::copy_file(from, to);
    return to;
}

// The peak against the document's size, and what the command took above the program alone:
// the target is on the latter, since the program alone (its libraries, the standard catalogue)
// takes about twice a 16 MB document before it reads a byte of it.
void Report(const char* command, long long peak, long long own, const fs::path& document,
            bool smoke) {
    if (peak < 0) {
        std::printf("    %-6s not measured: it ran past its limit of %lld s\n", command,
                    static_cast<long long>(g_commandLimit.count()));
        return;
    }
    const double size = static_cast<double>(fs::file_size(document));
    std::printf(
        "    %-6s peak %7.1f MB / document %6.1f MB = %.2f; above the program alone %.2f "
        "(target <= 2)%s\n",
        command, static_cast<double>(peak) / 1e6, size / 1e6, static_cast<double>(peak) / size,
        static_cast<double>(peak - own) / size,
        smoke ? "  [smoke run: the figures mean nothing]" : "");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    int count = 100000;
    bool smoke = false;
    fs::path keep;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--smoke")
            smoke = true;
        else if (arg == "--keep" && i + 1 < argc)
            keep = argv[++i];
        else if (arg == "--limit" && i + 1 < argc)
            g_commandLimit = std::chrono::seconds(std::atoi(argv[++i]));
        else
            count = std::atoi(argv[i]);
    }
    if (smoke) count = 800;
    kes::testing::TempFolder scratch("kes-bench-memory");
    if (!scratch.IsMade()) Die("a scratch folder");
    g_pScratch = &scratch;
    const fs::path folder = scratch.Path();

    // The inputs are made in a child of their own: a child's peak counts what it had at the
    // fork, and this process must stay small for the commands' peaks to be their own.
    const fs::path standard = folder / "standard.db";
    const fs::path document = folder / "document.json";
    const pid_t maker = fork();
    if (maker < 0) Die("fork");
    if (maker == 0) {
        CKesDPMManager& store = *CKesDPMManager::GetKesDPMManager();
        bool made = store.Create(standard) == KES::eOk &&
                    store.LoadDocument(std::string(StandardCatalogueDocument())) == KES::eOk &&
                    store.SaveWork() == KES::eOk;
        if (!made) std::fprintf(stderr, "the standard store: %s\n", store.GetLastError().c_str());
        store.Close();
        std::ofstream out(document, std::ios::binary);
        out << bench::DocumentWithUsers(count);
        made = made && static_cast<bool>(out.flush());
        _exit(made ? 0 : 1);
    }
    if (Wait(maker).status != 0) Die("the inputs were not made");
    const fs::path materials = folder / "materials.json";
    const fs::path dumped = folder / "dumped.json";
    const fs::path ignored = folder / "output.txt";
    const fs::path loaded = FreshCopy(standard, folder / "loaded.db");
    const fs::path imported = FreshCopy(standard, folder / "imported.db");
    const auto run = [&](const fs::path& store, std::vector<std::string> command,
                         const fs::path& output) {
        command.insert(command.begin(), {"--store", store.string()});
        return PeakOf(command, output);
    };

    const long long own = run(standard, {"types"}, ignored);
    std::printf(
        "(o) peak memory of the program's commands, %d materials (the program alone: "
        "%.1f MB)\n",
        count, static_cast<double>(own) / 1e6);
    std::fflush(stdout);
    Report("load", run(loaded, {"load", document}, ignored), own, document, smoke);
    Report("dump", run(loaded, {"dump"}, dumped), own, dumped, smoke);
    Report("export", run(loaded, {"export", materials}, ignored), own, materials, smoke);
    Report("import", run(imported, {"import", materials}, ignored), own, materials, smoke);
    if (!keep.empty()) {
        std::error_code failed;
        fs::create_directories(keep, failed);
        for (const fs::path& input : {standard, document, materials}) {
            if (!failed) {
                fs::copy_file(input, keep / input.filename(), fs::copy_options::overwrite_existing,
                              failed);
            }
        }
        if (failed) Die("the inputs into " + keep.string() + ": " + failed.message());
    }
    return 0;
}
