// Writes a generated store (see StoreGenerator.h) as a store file, its document, or both.
//
// bench_make_store MATERIALS STORE_FILE [--json DOCUMENT_FILE]
// bench_make_store MATERIALS --json DOCUMENT_FILE

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "StoreGenerator.h"

// Generates a store of the requested size and writes it as a JSON document, a store file or both,
// returning 1 for bad arguments and 2 when an output fails.
int main(int argc, char** argv) {
    const auto usage = [] {
        std::fprintf(stderr,
                     "usage: bench_make_store MATERIALS STORE_FILE [--json DOCUMENT_FILE]\n"
                     "       bench_make_store MATERIALS --json DOCUMENT_FILE\n");
        return 1;
    };
    if (argc < 3) return usage();
    const int materials = std::atoi(argv[1]);
    // atoi gives 0 for text that is not a number, so such an argument ends here too.
    if (materials < 8) return usage();
    std::string store;
    std::string json;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--json" && i + 1 < argc) {
            json = argv[++i];
        } else if (store.empty() && arg.rfind("--", 0) != 0) {
            store = arg;
        } else {
            return usage();
        }
    }
    if (store.empty() && json.empty()) return usage();
    if (!json.empty()) {
        std::ofstream out(json, std::ios::binary);
        out << bench::MakeStoreDocument(materials) << '\n';
        // A failed open shows up here too, as writing to an unopened stream sets its fail state.
        if (!out) {
            std::fprintf(stderr, "bench_make_store: cannot write %s\n", json.c_str());
            return 2;
        }
    }
    // Runs after the document is written, so a failure here leaves that file in place.
    if (!store.empty()) {
        std::string error;
        if (!bench::WriteStoreFile(materials, store, error)) {
            std::fprintf(stderr, "bench_make_store: %s\n", error.c_str());
            return 2;
        }
    }
    return 0;
}
