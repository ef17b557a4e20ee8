/*
 * Makes the stores that the reliability tests work on, runs the programs under test and inspects
 * the results. MakeStore pipes the document from CatalogueWithUserMaterials into the program's
 * `load`, and Dump reads a store back through the same program. IntegrityCheck and PageSize go to
 * SQLite and to the raw bytes instead, so their answers do not depend on the program. The option
 * builders only fill in argv, which lets a test set a user or pipes before the child starts. SetUp
 * must have made the folder before a path is taken from it or a child is run.
 */
#include "ReliabilityFixture.h"

#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "kes/StandardCatalogue.h"

namespace reliability {

// Clones the first serial of the first type in the first library not named "User" into a new
// definition under "User". The catalogue must therefore hold both libraries, and that type at
// least one serial. Zero or less gives the catalogue without additions.
std::string CatalogueWithUserMaterials(int userMaterials) {
    using Json = nlohmann::ordered_json;
    // ordered_json keeps keys in document order. The loop below relies on it, as the first value
    // of the sample is the one replaced by the name.
    Json document = Json::parse(StandardCatalogueDocument());
    if (userMaterials <= 0) return document.dump(1);
    Json* user = nullptr;
    const Json* system = nullptr;
    // The pointers stay valid because `libraries` does not grow afterwards; only the "dpds" of the
    // user library does.
    for (Json& library : document["libraries"]) {
        if (library["name"] == "User")
            user = &library;
        else if (system == nullptr)
            system = &library;
    }
    const Json& type = (*system)["dpds"][0];
    Json definition = {{"name", type["name"]},
                       {"properties", Json::array()},
                       {"products", Json::array()},
                       {"serials", Json::array()}};
    const Json& sample = type["serials"][0];
    Json& serials = definition["serials"];
    for (int i = 0; i < userMaterials; ++i) {
        Json values = Json::object();
        bool first = true;
        for (const auto& [column, text] : sample["values"].items()) {
            values[column] = first ? Json("用户材料" + std::to_string(i)) : text;
            first = false;
        }
        char guid[40];
        // Padding to 12 digits keeps the GUID well formed and distinct for each i: 7 ends in
        // 000000000007. Its 36 characters and the terminator fit the 40 bytes.
        std::snprintf(guid, sizeof guid, "00000000-0000-4000-8000-%012d", i);
        serials.push_back({{"id", 100000 + i},
                           {"guid", guid},
                           {"product", type["serials"][0]["product"]},
                           {"shape", 1},
                           {"image", 1},
                           {"values", std::move(values)}});
    }
    (*user)["dpds"].push_back(std::move(definition));
    return document.dump(1);
}

namespace {

// Closes the handle on every way out. A failed open is not reported here but shows at the first
// prepare. Statements must be finalized before this goes, or sqlite3_close refuses and the
// connection stays open.
struct Connection {
    sqlite3* db = nullptr;
    explicit Connection(const std::filesystem::path& path, int flags = SQLITE_OPEN_READWRITE) {
        sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    }
    ~Connection() { sqlite3_close(db); }
};

}  // namespace

// Opened read-only so that the check does not alter the file it judges. Failures come back as text
// too, so a result other than "ok" means the file did not pass.
std::string IntegrityCheck(const std::filesystem::path& store) {
    Connection connection(store, SQLITE_OPEN_READONLY);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(connection.db, "PRAGMA integrity_check", -1, &statement, nullptr) !=
        SQLITE_OK) {
        // Nothing to finalize: a failed prepare leaves the statement null.
        return sqlite3_errmsg(connection.db);
    }
    std::string verdict;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        if (!verdict.empty()) verdict += "; ";
        verdict += reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    // A check broken off by an error adds that error to the rows read so far, so it cannot pass
    // for a bare "ok".
    if (rc != SQLITE_DONE)
        verdict += std::string(verdict.empty() ? "" : "; ") + sqlite3_errmsg(connection.db);
    sqlite3_finalize(statement);
    return verdict;
}

// SQLite keeps the page size big-endian in bytes 16 and 17: 0x10 0x00 gives 16 << 8 | 0 = 4096.
// 65536 does not fit in two bytes and is stored as 1. A file under 18 bytes gives 0, which callers
// must rule out before dividing.
int PageSize(const std::filesystem::path& store) {
    const std::string header = ReadBytes(store).substr(0, 100);
    if (header.size() < 18) return 0;
    const int size =
        static_cast<unsigned char>(header[16]) << 8 | static_cast<unsigned char>(header[17]);
    return size == 1 ? 65536 : size;
}

std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator promises no order, and callers compare two listings for equality.
    std::sort(names.begin(), names.end());
    return names;
}

// chattr exits with 0 only when it set the flag, so a missing tool, a file system without the flag
// or a lack of privilege all give false. The path stands in single quotes and must not contain
// one.
bool MakeImmutable(const std::filesystem::path& path) {
    return std::system(("chattr +i '" + path.string() + "' 2>/dev/null").c_str()) == 0;
}

void ClearImmutable(const std::filesystem::path& path) {
    [[maybe_unused]] const int ignored =
        std::system(("chattr -i '" + path.string() + "' 2>/dev/null").c_str());
}

void ReliabilityTest::SetUp() {
    m_folder = kes::testing::TempFolder("kes-rel");
    ASSERT_TRUE(m_folder.IsMade());
    m_dir = m_folder.Path();
    // Other users (the permission tests run a child as nobody) may pass through.
    std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all |
                                            std::filesystem::perms::group_exec |
                                            std::filesystem::perms::others_exec);
}

// An immutable file cannot be deleted, even by root, so flags left by a test are cleared first.
// The error_code overload turns a missing folder into an empty walk instead of an exception.
void ReliabilityTest::TearDown() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir, ignored)) {
        if (entry.is_regular_file(ignored)) ClearImmutable(entry.path());
    }
}

ChildOptions ReliabilityTest::KesmaterialOptions(const std::filesystem::path& store,
                                                 const std::vector<std::string>& args) const {
    ChildOptions options;
    options.argv = {KESMATERIAL_PATH, "--store", store.string()};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    return options;
}

RunResult ReliabilityTest::Kesmaterial(const std::filesystem::path& store,
                                       const std::vector<std::string>& args,
                                       const std::string& input) {
    ChildOptions options = KesmaterialOptions(store, args);
    options.input = input;
    return RunToEnd(std::move(options), m_dir);
}

ChildOptions ReliabilityTest::WriterOptions(const std::vector<std::string>& args) const {
    ChildOptions options;
    options.argv = {STORE_WRITER_PATH};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    return options;
}

// EXPECT and not ASSERT, which cannot be used in a function that returns a value; the path comes
// back even when making the store failed.
std::filesystem::path ReliabilityTest::MakeStore(const std::string& name, int userMaterials) {
    const auto store = Temp(name);
    const RunResult made =
        userMaterials > 0
            ? Kesmaterial(store, {"load", "-"}, CatalogueWithUserMaterials(userMaterials))
            : Kesmaterial(store, {"init"});
    EXPECT_EQ(made.exitCode, 0) << made.err;
    return store;
}

std::string ReliabilityTest::Dump(const std::filesystem::path& store) {
    const RunResult dump = Kesmaterial(store, {"dump"});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    return dump.out;
}

bool ReliabilityTest::IsRoot() const { return ::geteuid() == 0; }

// argv[0] must already be set, as it is swapped for a path the user can run. On failure
// `options.user` is changed all the same, so the caller should not start the child.
std::string ReliabilityTest::RunAs(ChildOptions& options, uid_t user) {
    options.user = user;
    std::string why;
    const std::filesystem::path runnable =
        kes::testing::ProgramForUser(options.argv.at(0), KES_LIBRARY_DIR, user, m_dir, why);
    if (runnable.empty()) return why;
    options.argv[0] = runnable.string();
    return "";
}

void ExpectOneErrorLine(const RunResult& result) {
    // Must come first: with empty text, size() - 1 wraps round to npos, which is also what find
    // returns, and the last check would pass.
    ASSERT_FALSE(result.err.empty());
    EXPECT_EQ(result.err.rfind("kesmaterial: ", 0), 0u) << result.err;
    // The first line end must also be the last character: in "kesmaterial: x\n", 15 characters
    // long, it is at 14. A second line or a missing line end fails.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace reliability
