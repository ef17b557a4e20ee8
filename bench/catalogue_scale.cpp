// The catalogue at scale, each figure beside what bounds it, measured side by side in one
// run on generated stores of 1,000, 10,000 and 100,000 materials (see README.md):
//   (a) opening a store file and CMaterialManage::Init, against the plain SQLite read of
//       every row of every table of the same file;
//   (b) MaterialTool::GetMaterialName on the open store, against the store's open;
//   (c) one changed value and CMaterialManage::Save in the largest store against the
//       smallest, with the rows each save wrote;
//   (d) New + Add of N and 2N user materials and one Save;
//   (f) peak memory per material of open + Init in the largest store.
//
// bench_catalogue_scale [--data DIR] [--sizes 1000,10000,100000] [--reps N] [--growth N]
//                       [--only-growth] [--smoke]
// bench_catalogue_scale --once open|init|names|save STORE   one step once, for a profiler
// bench_catalogue_scale --once grow STORE N                 (d)'s run of N once, for a profiler
//
// --only-growth measures (d) alone, on the smallest store of --sizes.
//
// Every figure is the median of repeated runs; the compared steps alternate within each
// run so that the noise of a shared machine falls on both sides alike.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchTiming.h"
#include "PlainSqliteRead.h"
#include "StoreGenerator.h"
#include "kes/CStringArray.h"
#include "kesdpm/CKesDPMManager.h"
#include "kes/testing/StoreProbe.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/MaterialTool.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;

[[noreturn]] void Die(const std::string& message) {
    std::fprintf(stderr, "bench_catalogue_scale: %s\n", message.c_str());
    std::exit(2);
}

CKesDPMManager& Store() { return *CKesDPMManager::GetKesDPMManager(); }

void OpenOrDie(const std::string& path) {
    if (Store().Open(path) != KES::eOk) Die("cannot open " + path + ": " + Store().GetLastError());
}

std::string Ms(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds * 1000);
    return text;
}

std::string Ratio(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

const char* Verdict(bool met) { return met ? "met" : "NOT met"; }

// ---- (a) and (b) ----

struct OpenFigures {
    int materials = 0;
    double plainRead = 0;
    double open = 0;
    double init = 0;
    double openInit = 0;
    double names = 0;
    int nameCount = 0;
};

OpenFigures MeasureOpen(int materials, const std::string& path, int reps) {
    std::vector<double> plain, open, init, openInit, names;
    int nameCount = 0;
    for (int rep = -1; rep < reps; ++rep) {  // rep -1 warms the page cache and the allocator
        Store().Close();
        const auto t0 = Clock::now();
        const bench::PlainReadResult read = bench::PlainSqliteRead(path);
        const auto t1 = Clock::now();
        if (!read.ok) Die("plain read of " + path + ": " + read.error);

        const auto t2 = Clock::now();
        OpenOrDie(path);
        const auto t3 = Clock::now();
        double tInit = 0;
        {
            CMaterialManage manage;
            const auto t4 = Clock::now();
            if (!manage.Init()) Die("Init failed on " + path);
            tInit = Seconds(t4, Clock::now());
            if (manage.GetCount() != 4) Die("expected 4 types in " + path);
        }
        // The host's drop-down list, on the open store: a manager of its own every call.
        CStringArray list;
        const auto t5 = Clock::now();
        MaterialTool::GetMaterialName(u"管材", list, false);
        const auto t6 = Clock::now();
        nameCount = list.GetSize();
        if (rep < 0) continue;
        plain.push_back(Seconds(t0, t1));
        open.push_back(Seconds(t2, t3));
        init.push_back(tInit);
        openInit.push_back(Seconds(t2, t3) + tInit);
        names.push_back(Seconds(t5, t6));
    }
    Store().Close();
    return {materials,        Median(plain), Median(open), Median(init),
            Median(openInit), Median(names), nameCount};
}

// ---- (c) ----

struct SaveFigures {
    std::vector<double> times;
    int rows = 0;
    int records = 0;
    double Seconds() const { return Median(times); }
};

// One round: a fresh copy of the store, a catalogue, then `saves` times one changed value
// and Save, each timed. The first save of a round is left out: it finds the caches cold.
void SaveRound(const std::string& source, const std::string& scratch, int saves,
               SaveFigures& figures) {
    std::filesystem::copy_file(source, scratch, std::filesystem::copy_options::overwrite_existing);
    OpenOrDie(scratch);
    // What each save asked the file to write (a wrapper around the store's backend).
    kes::testing::StoreProbe::Attach();
    {
        CMaterialManage manage;
        if (!manage.Init()) Die("Init failed on " + scratch);
        CMaterialTypeItem* type = manage.GetDuctWindSet();
        CMaterialLibItem* item =
            type != nullptr ? type->GetItemUser(type->GetCountUser() / 2) : nullptr;
        CMaterialLibPropVal* density = item != nullptr ? item->GetPropW(CString(u"密度")) : nullptr;
        if (density == nullptr) Die("no user material with a density in " + scratch);
        for (int save = -1; save < saves; ++save) {
            const CString text = save % 2 == 0 ? CString(u"7851") : CString(u"7852");
            const auto t0 = Clock::now();
            density->SetPropVal(text);
            if (!manage.Save()) Die("Save failed: " + Store().GetLastError());
            const auto t1 = Clock::now();
            const kes::testing::WriteCounts stats = kes::testing::StoreProbe::LastWrite();
            if (save < 0) continue;
            figures.times.push_back(Seconds(t0, t1));
            figures.rows = std::max(figures.rows, stats.rows);
            figures.records = std::max(figures.records, stats.records);
        }
    }
    Store().Close();
    std::filesystem::remove(scratch);
}

// ---- (d) ----

struct GrowthTimes {
    double newAdd = 0;  // the calls of New and Add
    double save = 0;    // the one Save after them
    double Total() const { return newAdd + save; }
};

GrowthTimes GrowthRun(const std::string& source, const std::string& scratch, int count) {
    std::filesystem::copy_file(source, scratch, std::filesystem::copy_options::overwrite_existing);
    OpenOrDie(scratch);
    // What each save asked the file to write (a wrapper around the store's backend).
    kes::testing::StoreProbe::Attach();
    GrowthTimes times;
    {
        CMaterialManage manage;
        CMaterialTypeItem* type = manage.Init() ? manage.GetDuctWindSet() : nullptr;
        if (type == nullptr) Die("no air-duct type in " + scratch);
        const int before = type->GetCountUser();
        const auto t0 = Clock::now();
        for (int i = 0; i < count; ++i) {
            CMaterialLibItem* item = nullptr;
            type->New(item);
            if (item == nullptr) Die("New failed");
            type->Add(item);
        }
        const auto t1 = Clock::now();
        if (!manage.Save()) Die("Save failed: " + Store().GetLastError());
        times.newAdd = Seconds(t0, t1);
        times.save = Seconds(t1, Clock::now());
        if (type->GetCountUser() != before + count) Die("user list did not grow as asked");
    }
    Store().Close();
    std::filesystem::remove(scratch);
    return times;
}

// ---- (f) ----

long VmHwmKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// The child's side: open (and build a catalogue) when given a store, then its peak.
int PeakChild(const std::string& step, const std::string& path) {
    if (!path.empty()) {
        OpenOrDie(path);
        if (step == "init") {
            CMaterialManage manage;
            if (!manage.Init()) Die("Init failed");
            std::printf("%ld\n", VmHwmKiB());
            return 0;
        }
    }
    std::printf("%ld\n", VmHwmKiB());
    return 0;
}

// Peak resident memory, in KiB, of a fresh process of this program doing `step`.
long PeakOfChild(const std::string& step, const std::string& path) {
    int pipeFd[2];
    if (::pipe(pipeFd) != 0) Die("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0) Die("fork failed");
    if (pid == 0) {
        ::dup2(pipeFd[1], STDOUT_FILENO);
        ::close(pipeFd[0]);
        ::close(pipeFd[1]);
        std::vector<std::string> args = {"bench_catalogue_scale", "--peak-child", step, path};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv("/proc/self/exe", argv.data());
        std::_Exit(127);
    }
    ::close(pipeFd[1]);
    std::string out;
    char buffer[256];
    ssize_t n = 0;
    while ((n = ::read(pipeFd[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFd[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Die("peak child failed");
    return std::strtol(out.c_str(), nullptr, 10);
}

// ---- one step once, for callgrind or perf ----

int Once(const std::string& step, const std::string& path, int count) {
    if (step == "grow") {
        const std::string scratch = path + ".once";
        const GrowthTimes times = GrowthRun(path, scratch, count);
        std::printf("grow %d: New + Add %.3f ms, Save %.3f ms\n", count, times.newAdd * 1000,
                    times.save * 1000);
        return 0;
    }
    if (step == "save") {
        SaveFigures f;
        SaveRound(path, path + ".once", 50, f);
        std::printf("save %.3f ms, %d rows\n", f.Seconds() * 1000, f.rows);
        return 0;
    }
    OpenOrDie(path);
    if (step == "init") {
        CMaterialManage manage;
        if (!manage.Init()) Die("Init failed");
    } else if (step == "names") {
        CStringArray list;
        MaterialTool::GetMaterialName(u"管材", list, false);
        std::printf("%d names\n", list.GetSize());
    } else if (step != "open") {
        Die("unknown step " + step);
    }
    Store().Close();
    return 0;
}

// ---- the run ----

struct Options {
    std::string data;
    std::vector<int> sizes = {1000, 10000, 100000};
    int reps = 0;  // 0: chosen per size
    int growth = 10000;
    bool onlyGrowth = false;
    bool smoke = false;
};

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) Die("missing value after " + arg);
            return argv[++i];
        };
        if (arg == "--data") {
            o.data = value();
        } else if (arg == "--sizes") {
            o.sizes = bench::SizeList(value());
        } else if (arg == "--reps") {
            o.reps = std::atoi(value().c_str());
        } else if (arg == "--growth") {
            o.growth = std::atoi(value().c_str());
        } else if (arg == "--only-growth") {
            o.onlyGrowth = true;
        } else if (arg == "--smoke") {
            o.smoke = true;
        } else {
            Die("unknown argument " + arg +
                "\nusage: bench_catalogue_scale [--data DIR] [--sizes A,B,C] [--reps N] [--growth "
                "N] [--only-growth] [--smoke]");
        }
    }
    if (o.smoke) {
        // Every step once on the smallest store: the program still works, nothing is timed.
        o.sizes = {1000};
        o.reps = 1;
        o.growth = 500;
    }
    for (const int size : o.sizes) {
        if (size < 8) Die("a store size must be at least 8");
    }
    if (o.growth <= 0) Die("--growth must be positive");
    std::sort(o.sizes.begin(), o.sizes.end());
    if (o.data.empty()) {
        o.data = (std::filesystem::temp_directory_path() / "kesmaterial-bench").string();
    }
    return o;
}

// (d): runs of N and 2N alternate; prints both medians and returns 2N / N.
double MeasureGrowth(const Options& o, const std::string& store, const std::string& scratch) {
    std::printf("\n(d) New + Add of N and 2N user materials and one Save, on the %d store\n",
                o.sizes.front());
    const int growthReps = o.smoke ? 1 : 9;
    std::vector<double> timesN, times2N, newAddN, newAdd2N, saveN, save2N;
    for (int rep = 0; rep < growthReps; ++rep) {
        const GrowthTimes n = GrowthRun(store, scratch, o.growth);
        const GrowthTimes n2 = GrowthRun(store, scratch, 2 * o.growth);
        timesN.push_back(n.Total());
        times2N.push_back(n2.Total());
        newAddN.push_back(n.newAdd);
        newAdd2N.push_back(n2.newAdd);
        saveN.push_back(n.save);
        save2N.push_back(n2.save);
    }
    const double growN = Median(timesN);
    const double grow2N = Median(times2N);
    std::printf("N\t2N\tN ms\t2N ms\t(d) ratio\n%d\t%d\t%s\t%s\t%s\n", o.growth, 2 * o.growth,
                Ms(growN).c_str(), Ms(grow2N).c_str(), Ratio(grow2N / growN).c_str());
    // The two parts apart, each its own median: what grows faster than the other.
    std::printf("New + Add ms\t%s\t%s\t%s\nSave ms\t%s\t%s\t%s\n", Ms(Median(newAddN)).c_str(),
                Ms(Median(newAdd2N)).c_str(), Ratio(Median(newAdd2N) / Median(newAddN)).c_str(),
                Ms(Median(saveN)).c_str(), Ms(Median(save2N)).c_str(),
                Ratio(Median(save2N) / Median(saveN)).c_str());
    std::fflush(stdout);
    return grow2N / growN;
}

int RepsFor(const Options& o, int size) {
    if (o.reps > 0) return o.reps;
    return size <= 1000 ? 31 : size <= 10000 ? 15 : 7;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--peak-child") == 0) return PeakChild(argv[2], argv[3]);
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--once") == 0)
        return Once(argv[2], argv[3], argc == 5 ? std::atoi(argv[4]) : 10000);
    const Options o = Parse(argc, argv);

    std::printf("cores: %u; store files in %s\n", std::thread::hardware_concurrency(),
                o.data.c_str());
    std::vector<std::string> paths;
    for (const int size : o.sizes) {
        std::string error;
        const auto t0 = Clock::now();
        const std::string path = bench::CachedStoreFile(size, o.data, error);
        if (path.empty()) Die("cannot make the store of " + std::to_string(size) + ": " + error);
        const double made = Seconds(t0, Clock::now());
        if (made > 0.5) std::printf("made %s in %.1f s\n", path.c_str(), made);
        paths.push_back(path);
    }
    const std::string scratch =
        (std::filesystem::path(o.data) / ("scratch-" + std::to_string(::getpid()) + ".kesdpm"))
            .string();

    if (o.onlyGrowth) {
        const double ratio = MeasureGrowth(o, paths.front(), scratch);
        if (!o.smoke)
            std::printf("\n(d) 2N / N\t%s\t<= 2.0\t%s\n", Ratio(ratio).c_str(),
                        Verdict(ratio <= 2.0));
        return 0;
    }
    std::printf(
        "\n(a) open + Init against the plain SQLite read; (b) GetMaterialName against the open\n");
    std::printf(
        "materials\treps\tplain ms\topen ms\tInit ms\topen+Init ms\t(a) ratio\tnames ms\t(b) "
        "ratio\n");
    std::vector<OpenFigures> opens;
    for (std::size_t i = 0; i < o.sizes.size(); ++i) {
        const int reps = RepsFor(o, o.sizes[i]);
        const OpenFigures f = MeasureOpen(o.sizes[i], paths[i], reps);
        opens.push_back(f);
        std::printf("%d\t%d\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", f.materials, reps,
                    Ms(f.plainRead).c_str(), Ms(f.open).c_str(), Ms(f.init).c_str(),
                    Ms(f.openInit).c_str(), Ratio(f.openInit / f.plainRead).c_str(),
                    Ms(f.names).c_str(), Ratio(f.names / f.open).c_str());
        std::fflush(stdout);
    }

    std::printf("\n(c) one changed value and Save, largest store against smallest\n");
    std::printf("materials\tsave ms\trows written\trecords written\n");
    // Rounds of each size alternate, so that the load of a shared machine falls on both.
    const int saveRounds = o.smoke ? 1 : 7;
    const int savesPerRound = o.smoke ? 1 : 5;
    SaveFigures small, large;
    for (int round = 0; round < saveRounds; ++round) {
        SaveRound(paths.front(), scratch, savesPerRound, small);
        SaveRound(paths.back(), scratch, savesPerRound, large);
    }
    std::printf("%d\t%s\t%d\t%d\n", o.sizes.front(), Ms(small.Seconds()).c_str(), small.rows,
                small.records);
    std::printf("%d\t%s\t%d\t%d\n", o.sizes.back(), Ms(large.Seconds()).c_str(), large.rows,
                large.records);
    std::printf("(c) ratio\t%s\n", Ratio(large.Seconds() / small.Seconds()).c_str());
    std::fflush(stdout);

    const double growthRatio = MeasureGrowth(o, paths.front(), scratch);

    std::printf(
        "\n(f) peak memory of open + Init, fresh process, less a process that opens nothing\n");
    const long base = PeakOfChild("none", "");
    const long opened = PeakOfChild("open", paths.back());
    const long built = PeakOfChild("init", paths.back());
    const double perOpen = static_cast<double>(opened - base) * 1024.0 / o.sizes.back();
    const double perBuilt = static_cast<double>(built - base) * 1024.0 / o.sizes.back();
    std::printf(
        "materials\tbase KiB\topen KiB\topen+Init KiB\tbytes/material (open)\tKiB/material "
        "(open+Init)\n");
    std::printf("%d\t%ld\t%ld\t%ld\t%.0f\t%.2f\n", o.sizes.back(), base, opened, built, perOpen,
                perBuilt / 1024);

    if (o.smoke) {
        std::printf("\nsmoke run: every step ran once; the figures mean nothing\n");
        return 0;
    }
    const OpenFigures& big = opens.back();
    std::printf("\ntargets at %d materials\n", big.materials);
    std::printf("(a) open+Init / plain read\t%s\t<= 1.0\t%s\n",
                Ratio(big.openInit / big.plainRead).c_str(),
                Verdict(big.openInit / big.plainRead <= 1.0));
    std::printf("(b) GetMaterialName / open\t%s\t<= 0.15\t%s\n",
                Ratio(big.names / big.open).c_str(), Verdict(big.names / big.open <= 0.15));
    std::printf("(c) save %d / save %d\t%s\t<= 1.2, rows %d and %d\t%s\n", o.sizes.back(),
                o.sizes.front(), Ratio(large.Seconds() / small.Seconds()).c_str(), large.rows,
                small.rows,
                Verdict(large.Seconds() / small.Seconds() <= 1.2 && large.rows == small.rows));
    std::printf("(d) 2N / N\t%s\t<= 2.0\t%s\n", Ratio(growthRatio).c_str(),
                Verdict(growthRatio <= 2.0));
    std::printf("(f) KiB per material\t%.2f\t<= 0.5\t%s\n", perBuilt / 1024,
                Verdict(perBuilt / 1024 <= 0.5));
    return 0;
}
