// Other programs' saves on a store file:
// (m) the change check a lookup makes (CKesDPMManager::CheckOtherSaves) when nothing
//     changed, against the lookup itself ((b): MaterialTool::GetMaterialName): as shipped
//     (one look every 250 ms, a clock reading in between) and looking at every call;
// (n) from another process's commit to a host's lookup showing what it saved (median of
//     the trials; the server's is in bench_server_store).
//
// bench_live_store [--data FOLDER] [--sizes N,...] [--trials N] [--smoke]

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "OtherSaveLatency.h"
#include "StoreGenerator.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/MaterialTool.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;

CKesDPMManager& Store() { return *CKesDPMManager::GetKesDPMManager(); }

double LookupSeconds(int reps) {
    std::vector<double> times;
    for (int r = 0; r < reps; ++r) {
        CStringArray names;
        const auto start = Clock::now();
        MaterialTool::GetMaterialName(u"管材", names, false);
        times.push_back(Seconds(start, Clock::now()));
    }
    return Median(times);
}

// The median over `reps` runs of the seconds one call of CheckOtherSaves takes, `calls`
// calls a run.
double CheckSeconds(int reps, int calls) {
    std::vector<double> times;
    for (int r = 0; r < reps; ++r) {
        const auto start = Clock::now();
        for (int c = 0; c < calls; ++c) Store().CheckOtherSaves();
        times.push_back(Seconds(start, Clock::now()) / calls);
    }
    return Median(times);
}

}  // namespace

int main(int argc, char** argv) {
    std::string data = (std::filesystem::temp_directory_path() / "kes-bench-stores").string();
    std::vector<int> sizes = {10000, 100000};
    int trials = 100;
    int reps = 21;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--data" && i + 1 < argc) {
            data = argv[++i];
        } else if (arg == "--sizes" && i + 1 < argc) {
            sizes = bench::SizeList(argv[++i]);
        } else if (arg == "--trials" && i + 1 < argc) {
            trials = std::atoi(argv[++i]);
        } else if (arg == "--smoke") {
            sizes = {1000};
            trials = 3;
            reps = 3;
        }
    }
    for (const int size : sizes) {
        std::string error;
        const std::string cached = bench::CachedStoreFile(size, data, error);
        if (cached.empty()) {
            std::fprintf(stderr, "bench_live_store: %s\n", error.c_str());
            return 2;
        }
        if (Store().Open(cached) != KES::eOk) {
            std::fprintf(stderr, "bench_live_store: %s\n", Store().GetLastError().c_str());
            return 2;
        }
        LookupSeconds(2);  // warm-up
        const double lookup = LookupSeconds(reps);
        const double throttled = CheckSeconds(reps, 100000);
        Store().SetOtherSavesInterval(std::chrono::milliseconds(0));
        const double look = CheckSeconds(reps, 1000);
        Store().SetOtherSavesInterval(CKesDPMManager::kDefaultOtherSavesInterval);
        std::printf(
            "(m) %d materials: the check as shipped / the lookup: %.3f us / %.3f ms = %.5f "
            "(target <= 0.02); looking at every call: %.2f us = %.4f\n",
            size, throttled * 1e6, lookup * 1e3, throttled / lookup, look * 1e6, look / lookup);
        Store().Close();
    }

    // (n) on a copy of the smallest store, which the trials' materials go into.
    std::string error;
    const std::string cached = bench::CachedStoreFile(1000, data, error);
    if (cached.empty()) {
        std::fprintf(stderr, "bench_live_store: %s\n", error.c_str());
        return 2;
    }
    const std::string copy = (std::filesystem::temp_directory_path() /
                              ("kes-bench-live-" + std::to_string(::getpid()) + ".kesdpm"))
                                 .string();
    std::filesystem::copy_file(cached, copy, std::filesystem::copy_options::overwrite_existing);
    if (Store().Open(copy) != KES::eOk) {
        std::fprintf(stderr, "bench_live_store: %s\n", Store().GetLastError().c_str());
        return 2;
    }
    const std::vector<double> latencies = bench::OtherSaveLatencies(copy, trials);
    Store().Close();
    std::filesystem::remove(copy);
    if (latencies.empty()) return 1;
    std::vector<double> sorted = latencies;
    std::sort(sorted.begin(), sorted.end());
    std::printf(
        "(n) file: another process's commit to a host's lookup showing it, %zu trials: median "
        "%.0f ms (target < 1000), slowest %.0f ms\n",
        sorted.size(), Median(latencies) * 1e3, sorted.back() * 1e3);
    return 0;
}
