// The store document loader against any bytes. A document is either refused with one clear
// line and the store left exactly as it was, or taken whole: then it was valid UTF-8, and
// what the store holds survives a dump, a save into a file and a reopening unchanged.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzChecks.h"
#include "kes/StandardCatalogue.h"
#include "kes/testing/TempFolder.h"
#include "kesdpm/CKesDPMManager.h"

namespace {

using kesfuzz::Require;

// Removed when the fuzzer ends.
kes::testing::TempFolder& ScratchFolder() {
    static kes::testing::TempFolder folder;
    return folder;
}

struct Baseline {
    std::string document;  // the standard catalogue as the store dumps it
    std::filesystem::path folder;
};

const Baseline& TheBaseline() {
    static const Baseline baseline = [] {
        CKesDPMManager& store = *CKesDPMManager::GetKesDPMManager();
        store.OpenInMemory();
        Require(store.LoadDocument(std::string(StandardCatalogueDocument())) == KES::eOk,
                "the standard catalogue loads");
        Baseline b;
        b.document = store.DumpDocument();
        const char* shm = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : nullptr;
        ScratchFolder() = kes::testing::TempFolder("kes-fuzz", shm != nullptr ? shm : "");
        Require(ScratchFolder().IsMade(), "a scratch folder");
        b.folder = ScratchFolder().Path();
        return b;
    }();
    return baseline;
}

// The accepted content, saved into a new store file and read back.
std::string ThroughAFile(const std::string& document, const std::filesystem::path& folder) {
    CKesDPMManager& store = *CKesDPMManager::GetKesDPMManager();
    const auto path = folder / "store.db";
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    Require(store.Create(path) == KES::eOk, "a new store file", store.GetLastError());
    Require(store.LoadDocument(document) == KES::eOk, "a dump loads again", store.GetLastError());
    Require(store.SaveWork() == KES::eOk, "an accepted document saves", store.GetLastError());
    store.Close();
    Require(store.Open(path) == KES::eOk, "a saved store opens", store.GetLastError());
    std::string dump = store.DumpDocument();
    store.Close();
    std::filesystem::remove(path, ignored);
    return dump;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Baseline& baseline = TheBaseline();
    CKesDPMManager& store = *CKesDPMManager::GetKesDPMManager();
    const std::string input(reinterpret_cast<const char*>(data), size);

    if (store.LoadDocument(input) != KES::eOk) {
        const std::string& error = store.GetLastError();
        Require(!error.empty(), "a refused document gets an error");
        Require(error.find('\n') == std::string::npos, "the error is one line", error);
        Require(kesfuzz::IsUtf8(error), "the error is UTF-8 text", error);
        Require(store.DumpDocument() == baseline.document, "a refused document changes nothing");
        return 0;
    }
    Require(kesfuzz::IsUtf8(input), "only UTF-8 is accepted", input);
    const std::string dump = store.DumpDocument();
    Require(kesfuzz::IsUtf8(dump), "the store holds only text that is UTF-8", dump);
    Require(ThroughAFile(dump, baseline.folder) == dump, "the content survives a file", dump);

    store.OpenInMemory();
    Require(store.LoadDocument(baseline.document) == KES::eOk, "the baseline loads again");
    return 0;
}
