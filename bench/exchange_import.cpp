// Importing N user materials from a materials file against loading a store document that
// holds the same materials, both into a store file that holds the standard catalogue.
//
// bench_exchange_import [N] [--reps R] [--smoke]   (default 10000 materials, 9 repetitions)
//
// The import side is what `kesmaterial import FILE` does: open the store, start the
// catalogue, read the file, merge (every value through the editor's checks) and save. The
// load side is what `kesmaterial load FILE` does: open the store, read the document and
// save. Both start from a fresh copy of the same store file; the two sides alternate within
// each repetition and the figure is the median.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "UserDocument.h"
#include "kes/StandardCatalogue.h"
#include "kes/testing/TempFolder.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/exchange/MaterialsExport.h"
#include "kesmaterial/exchange/MaterialsJson.h"
#include "kesmaterial/exchange/MaterialsMerge.h"

namespace {

using bench::Clock;
using bench::Median;
namespace fs = std::filesystem;
namespace ex = kesmaterial::exchange;

[[noreturn]] void Die(const std::string& what) {
    std::fprintf(stderr, "bench_exchange_import: %s: %s\n", what.c_str(),
                 CKesDPMManager::GetKesDPMManager()->GetLastError().c_str());
    std::exit(1);
}

void Require(bool ok, const std::string& what) {
    if (!ok) Die(what);
}

struct Inputs {
    kes::testing::TempFolder scratch;
    fs::path folder;
    fs::path standard;     // a store file with the standard catalogue
    std::string document;  // the standard catalogue and the N user materials
    std::string file;      // the same user materials as a materials file
};

Inputs Prepare(int count) {
    Inputs in;
    in.scratch = kes::testing::TempFolder("kes-bench-exchange");
    Require(in.scratch.IsMade(), "a scratch folder");
    in.folder = in.scratch.Path();
    in.standard = in.folder / "standard.db";
    in.document = bench::DocumentWithUsers(count);
    CKesDPMManager& store = *CKesDPMManager::GetKesDPMManager();
    Require(store.Create(in.standard) == KES::eOk, "the standard store");
    Require(store.LoadDocument(std::string(StandardCatalogueDocument())) == KES::eOk &&
                store.SaveWork() == KES::eOk,
            "the standard catalogue");
    store.Close();
    store.OpenInMemory();
    Require(store.LoadDocument(in.document) == KES::eOk, "the document");
    {
        CMaterialManage manage;
        Require(manage.Init(), "the document's catalogue");
        in.file = ex::WriteMaterialsJson(ex::ExportMaterials(manage));
    }
    store.Close();
    return in;
}

fs::path FreshCopy(const Inputs& in) {
    const fs::path target = in.folder / "target.db";
    fs::remove(target);
    fs::copy_file(in.standard, target);
    return target;
}

double Load(const Inputs& in) {
    const fs::path target = FreshCopy(in);
    CKesDPMManager& store = *CKesDPMManager::GetKesDPMManager();
    const auto start = Clock::now();
    Require(store.Open(target) == KES::eOk, "open");
    Require(store.LoadDocument(in.document) == KES::eOk, "load");
    Require(store.SaveWork() == KES::eOk, "save of the load");
    const double seconds = bench::Seconds(start, Clock::now());
    store.Close();
    return seconds;
}

double Import(const Inputs& in, int count) {
    const fs::path target = FreshCopy(in);
    CKesDPMManager& store = *CKesDPMManager::GetKesDPMManager();
    const auto start = Clock::now();
    Require(store.Open(target) == KES::eOk, "open");
    {
        CMaterialManage manage;
        Require(manage.Init(), "the catalogue");
        ex::MaterialsFile file;
        std::string error;
        Require(ex::ReadMaterialsJson(in.file, file, error), "the materials file: " + error);
        const ex::MergeReport report =
            ex::MergeMaterials(manage, std::move(file), ex::ConflictPolicy::Fail, false);
        Require(report.bApplied && report.summary.nAdded == count, "the merge");
        Require(manage.Save(), "save of the import");
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    store.Close();
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    int count = 10000;
    int reps = 9;
    bool smoke = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--smoke")
            smoke = true;
        else if (arg == "--reps" && i + 1 < argc)
            reps = std::atoi(argv[++i]);
        else
            count = std::atoi(argv[i]);
    }
    if (smoke) {
        count = 200;
        reps = 1;
    }
    const Inputs in = Prepare(count);
    Load(in);  // warm-up, not counted
    Import(in, count);
    std::vector<double> loads;
    std::vector<double> imports;
    for (int r = 0; r < reps; ++r) {
        loads.push_back(Load(in));
        imports.push_back(Import(in, count));
    }
    const double load = Median(loads);
    const double import = Median(imports);
    std::printf(
        "(g) import of %d materials / load of the same as a store document: %.1f ms / %.1f ms "
        "= %.2f (target <= 1.2)%s\n",
        count, import * 1e3, load * 1e3, import / load,
        smoke ? "  [smoke run: the figures mean nothing]" : "");
    std::printf("    materials file %.2f MB, store document %.2f MB\n",
                static_cast<double>(in.file.size()) / 1e6,
                static_cast<double>(in.document.size()) / 1e6);
    return 0;
}
