// How the catalogue's editing cost grows with the number of user materials of one type:
// N calls of New and Add, then one Save, for N and 2N materials. Linear growth gives a
// ratio near 2; a rescan of the user list per new name or id would give near 4.
//
// bench_catalogue_growth [N]   (default 10000)
//
// Runs once on a store in memory (the catalogue's own cost) and once on a store file in the
// temporary directory (with the SQLite write of the Save); then in memory once more with
// all N calls of New before the first Add (N materials waiting for Add, whose names each
// New must leave alone).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/CMaterialManage.h"

namespace {

const char* const kStore = R"({
  "format": "kesdpm", "version": 1, "units": [], "templates": [],
  "libraries": [
    { "name": "User", "dpcs": [ { "name": "材质", "includes": [ "System" ] } ], "dpds": [] },
    { "name": "System", "dpcs": [], "dpds": [ {
        "name": "风管管材",
        "properties": [
          { "id": 2, "alias": "名称", "param": "Name", "unit": "", "default": "" },
          { "id": 3, "alias": "密度", "param": "Density", "unit": "kg/m3", "default": "7850" },
          { "id": 4, "alias": "缩写", "param": "Short", "unit": "", "default": "" },
          { "id": 8, "alias": "防火", "param": "IsFire", "unit": "", "default": "0" } ],
        "products": [ { "id": 1 } ],
        "serials": [ { "guid": "s1", "product": 1, "values": { "2": "镀锌钢板", "3": "7850" } } ]
    } ] }
  ]
})";

struct Timing {
    double newAdd = 0;  // seconds for the N calls of New and Add
    double save = 0;    // seconds for the Save
};

// An empty path: a store in memory. `newFirst`: every New before the first Add.
bool Run(int count, const std::string& path, bool newFirst, Timing& timing) {
    CKesDPMManager* pStore = CKesDPMManager::GetKesDPMManager();
    if (path.empty()) {
        pStore->OpenInMemory();
    } else {
        std::filesystem::remove(path);
        if (pStore->Create(path) != KES::eOk) {
            std::fprintf(stderr, "cannot create %s: %s\n", path.c_str(),
                         pStore->GetLastError().c_str());
            return false;
        }
    }
    if (pStore->LoadDocument(kStore) != KES::eOk || pStore->SaveWork() != KES::eOk) {
        std::fprintf(stderr, "store document refused: %s\n", pStore->GetLastError().c_str());
        pStore->Close();
        return false;
    }
    bool bOk = true;
    {
        CMaterialManage manage;
        CMaterialTypeItem* pType = manage.Init() ? manage.GetDuctWindSet() : nullptr;
        if (pType == nullptr) {
            std::fprintf(stderr, "no catalogue\n");
            bOk = false;
        } else {
            using Clock = std::chrono::steady_clock;
            std::vector<CMaterialLibItem*> waiting;
            if (newFirst) waiting.reserve(static_cast<std::size_t>(count));
            const auto start = Clock::now();
            for (int i = 0; i < count && bOk; ++i) {
                CMaterialLibItem* pItem = nullptr;
                pType->New(pItem);
                bOk = pItem != nullptr;
                if (newFirst)
                    waiting.push_back(pItem);
                else
                    pType->Add(pItem);
            }
            for (CMaterialLibItem* pItem : waiting) pType->Add(pItem);
            const auto added = Clock::now();
            bOk = bOk && manage.Save() && pType->GetCountUser() == count;
            const auto saved = Clock::now();
            timing.newAdd = std::chrono::duration<double>(added - start).count();
            timing.save = std::chrono::duration<double>(saved - added).count();
        }
    }
    pStore->Close();
    if (!path.empty()) std::filesystem::remove(path);
    return bOk;
}

// The fastest of a few runs, to keep the noise of a shared machine out.
bool Best(int count, const std::string& path, bool newFirst, Timing& best) {
    best = Timing{1e9, 1e9};
    for (int run = 0; run < 3; ++run) {
        Timing t;
        if (!Run(count, path, newFirst, t)) return false;
        best.newAdd = std::min(best.newAdd, t.newAdd);
        best.save = std::min(best.save, t.save);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    if (count <= 0) {
        std::fprintf(stderr, "usage: bench_catalogue_growth [N]\n");
        return 1;
    }
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("bench-catalogue-" + std::to_string(::getpid()) + ".kesdpm"))
                                 .string();
    std::printf("store\tmaterials\tnew+add s\tsave s\ttotal s\n");
    struct Way {
        const char* name;
        std::string path;
        bool newFirst;
    };
    for (const Way& way : {Way{"memory", std::string(), false}, Way{"file", file, false},
                           Way{"memory, New first", std::string(), true}}) {
        Timing small;
        Timing large;
        if (!Best(count, way.path, way.newFirst, small) ||
            !Best(2 * count, way.path, way.newFirst, large))
            return 2;
        std::printf("%s\t%d\t%.4f\t%.4f\t%.4f\n", way.name, count, small.newAdd, small.save,
                    small.newAdd + small.save);
        std::printf("%s\t%d\t%.4f\t%.4f\t%.4f\n", way.name, 2 * count, large.newAdd, large.save,
                    large.newAdd + large.save);
        std::printf("%s\tratio\t%.2f\t%.2f\t%.2f\n", way.name, large.newAdd / small.newAdd,
                    large.save / small.save,
                    (large.newAdd + large.save) / (small.newAdd + small.save));
    }
    return 0;
}
