// (l) The store's history at 100,000 materials in a store file: a save of one value with
// its history entry against the same save without it, and the history of one material
// among 100,000 entries.
//
// bench_history_save [--data DIR] [--materials N] [--reps N] [--smoke]

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "StoreGenerator.h"
#include "kes/testing/StoreProbe.h"
#include "kesdpm/CKesDPMDPD.h"
#include "kesdpm/CKesDPMLibraryManager.h"
#include "kesdpm/CKesDPMManager.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;

// Walks the System library, then the User library, and gathers the record pointers of every DPD in
// them. A library or DPD that cannot be got is skipped without a message. The records are neither
// copied nor freed here, and main uses the pointers only while the store is open.
std::vector<CKesDPM_DPD_Serial*> AllRecords() {
    std::vector<CKesDPM_DPD_Serial*> records;
    CKesDPMManager& store = *CKesDPMManager::GetKesDPMManager();
    for (const char16_t* name : {u"System", u"User"}) {
        CKesDPMLibraryManager* library = nullptr;
        if (store.GetLibrary(name, library) != KES::eOk) continue;
        CStringArray names;
        library->GetAllDPDName(names);
        for (int d = 0; d < names.GetSize(); ++d) {
            CKesDPMDPD* dpd = nullptr;
            if (library->GetDPD(names.GetAt(d), dpd) != KES::eOk) continue;
            CStoreList<CKesDPM_DPD_Serial*> list;
            dpd->GetAllSerial(list, 0);
            for (int i = 0; i < list.GetCount(); ++i) records.push_back(list.GetAt(i));
        }
    }
    return records;
}

// Prints the step that failed with the manager's last error, and gives 1 so that main can write
// `return Fail(...)`. Wrong arguments give 2 instead.
int Fail(const std::string& what) {
    std::fprintf(stderr, "bench_history_save: %s: %s\n", what.c_str(),
                 CKesDPMManager::GetKesDPMManager()->GetLastError().c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string data = "bench-stores";
    int materials = 100000;
    int reps = 101;
    bool smoke = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that takes a value matches only when another argument follows it; as the last
        // argument it falls through to the usage message.
        if (arg == "--data" && i + 1 < argc) {
            data = argv[++i];
        } else if (arg == "--materials" && i + 1 < argc) {
            materials = std::atoi(argv[++i]);
        } else if (arg == "--reps" && i + 1 < argc) {
            reps = std::atoi(argv[++i]);
        } else if (arg == "--smoke") {
            smoke = true;
        } else {
            std::fprintf(stderr,
                         "usage: bench_history_save [--data DIR] [--materials N] [--reps N] "
                         "[--smoke]\n");
            return 2;
        }
    }
    // Applied after the whole command line is read, so --smoke overrides --materials and --reps
    // wherever they stand.
    if (smoke) {
        materials = 1000;
        reps = 1;
    }
    std::filesystem::create_directories(data);
    std::string error;
    const std::string cached = bench::CachedStoreFile(materials, data, error);
    if (cached.empty()) {
        std::fprintf(stderr, "bench_history_save: %s\n", error.c_str());
        return 1;
    }
    // A copy of the generated store, for the history this run writes.
    const std::string path = data + "/history-" + std::to_string(materials) + ".db";
    // The cached store stays as generated for later runs. A copy left by a run that returned early
    // is overwritten, so each run starts without the history of the one before.
    std::filesystem::copy_file(cached, path, std::filesystem::copy_options::overwrite_existing);

    CKesDPMManager& store = *CKesDPMManager::GetKesDPMManager();
    if (store.Open(path) != KES::eOk) return Fail("open");
    kes::testing::StoreProbe::Attach();
    std::vector<CKesDPM_DPD_Serial*> records = AllRecords();
    // One entry for every material: a history of `materials` entries to look in.
    const int column = 3;
    // Every record gets "1" here. The single saves below write rep + 2, so 2, 3, 4 and on: a
    // record chosen again in a later rep still gets a new value, and its save has a change to
    // write.
    for (CKesDPM_DPD_Serial* record : records) record->SetValue(u"1", column);
    Clock::time_point start = Clock::now();
    if (store.SaveWork() != KES::eOk) return Fail("the save of every material");
    const double everySave = Seconds(start, Clock::now());

    std::vector<double> with;
    std::vector<double> without;
    for (int rep = 0; rep < reps; ++rep) {
        // Both kinds of save are timed in every rep, one right after the other, so a drift in the
        // machine's speed falls on both medians alike.
        for (const bool history : {true, false}) {
            kes::testing::StoreProbe::WriteHistory(history);
            // The factor spreads the records over the store, and the offset of 3 gives the save
            // without history a record of its own. With 100,000 records, rep 13 gives 102,947, so
            // records 2,947 and 2,950.
            CKesDPM_DPD_Serial* record =
                records[static_cast<std::size_t>(rep * 7919 + (history ? 0 : 3)) % records.size()];
            record->SetValue(CString::FromUtf8(std::to_string(rep + 2)), column);
            // The clock starts after SetValue, so only SaveWork is timed.
            start = Clock::now();
            if (store.SaveWork() != KES::eOk) return Fail("a save of one value");
            (history ? with : without).push_back(Seconds(start, Clock::now()));
        }
    }
    // The loop ends on a save without history, so the switch has to be turned back on.
    kes::testing::StoreProbe::WriteHistory(true);

    std::vector<double> lookups;
    std::size_t found = 0;
    for (int rep = 0; rep < reps; ++rep) {
        CKesDPMHistoryQuery query;
        // Each lookup asks for another record's GUID: with 100,000 records, rep 1 takes record
        // 4,729 and rep 2 record 9,458.
        query.guid = records[static_cast<std::size_t>(rep * 104729) % records.size()]->GetGuid();
        std::vector<CKesDPMHistoryEntry> entries;
        start = Clock::now();
        if (store.GetHistory(query, entries) != KES::eOk) return Fail("the history of one");
        lookups.push_back(Seconds(start, Clock::now()));
        // A sum over all reps: 101 lookups that find one entry each print 101.
        found += entries.size();
    }
    // No GUID is set in this query, so it is not narrowed to one material. The size of its result
    // is also the entry count printed beside the lookup time.
    CKesDPMHistoryQuery all;
    std::vector<CKesDPMHistoryEntry> entries;
    start = Clock::now();
    if (store.GetHistory(all, entries) != KES::eOk) return Fail("the whole history");
    const double whole = Seconds(start, Clock::now());
    store.Close();

    const double withMs = Median(with) * 1000;
    const double withoutMs = Median(without) * 1000;
    std::printf("(l) history at %d materials, store file, medians of %d\n", materials, reps);
    std::printf("  save of every material, one entry each: %.0f ms\n", everySave * 1000);
    std::printf("  one-value save with its entry:    %8.2f ms\n", withMs);
    // A median of zero for the plain save prints the ratio as 0.00 instead of dividing by it.
    std::printf("  the same save without an entry:   %8.2f ms   ratio %.2f (target <= 1.2)\n",
                withoutMs, withoutMs > 0 ? withMs / withoutMs : 0.0);
    std::printf(
        "  history of one material among %zu entries: %.2f ms (target < 10 ms; %zu "
        "entries found)\n",
        entries.size(), Median(lookups) * 1000, found);
    std::printf("  the whole history (%zu entries): %.0f ms\n", entries.size(), whole * 1000);
    if (smoke) std::printf("\nsmoke run: every step ran once; the figures mean nothing\n");
    // Only the copy goes, after the store on it was closed; the cached store stays.
    std::filesystem::remove(path);
    return 0;
}
