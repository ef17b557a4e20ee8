// Files handed to kesmaterial as its store that are not a sound store of ours: each is
// refused with one clear line and exit status 3, for a read (dump) and for a write (load),
// and the file, its folder included, is left exactly as it was.

#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "ReliabilityFixture.h"

namespace reliability {
namespace {

// The C++ standard fixes the sequence mt19937 gives for a seed, so the same size and seed give the
// same bytes on every run and a failing case can be repeated.
std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// One row of the table below. `make` is a plain function pointer, so the lambda in a row must
// capture nothing; all it may use are its two paths.
struct HostileFile {
    const char* name;
    // Makes the file at `path` from a sound store `ours`.
    void (*make)(const std::filesystem::path& path, const std::filesystem::path& ours);
    const char* message;    // part of the error line
    bool asNobody = false;  // run as nobody when the test runs as root
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HostileFile; otherwise a failing row would be printed as raw bytes.
void PrintTo(const HostileFile& f, std::ostream* os) {
    *os << f.name << " (refused with \"" << f.message << "\"" << (f.asNobody ? ", as nobody" : "")
        << ")";
}

void CopyOf(const std::filesystem::path& path, const std::filesystem::path& ours) {
    std::filesystem::copy_file(ours, path);
}

// The ASSERT leaves only this function, not the caller. The test body therefore asks HasFailure()
// once `make` returns.
void Sql(const std::filesystem::path& path, const std::string& sql) {
    const std::string error = RunSql(path, sql);
    ASSERT_EQ(error, "") << sql;
}

// Our store with its schema changed by another program.
void Altered(const std::filesystem::path& path, const std::filesystem::path& ours,
             const std::string& sql) {
    // The copy comes first because the SQL changes a file in place, and `ours` has to stay sound.
    CopyOf(path, ours);
    Sql(path, sql);
}

// `name` also becomes the suffix of the test's name, so it must be unique in the table and hold
// only letters, digits and underscores.
const HostileFile kHostileFiles[] = {
    {"RandomBytes1", [](const auto& p, const auto&) { WriteBytes(p, RandomBytes(1, 1)); },
     "not a KesMaterial store"},
    {"RandomBytes100", [](const auto& p, const auto&) { WriteBytes(p, RandomBytes(100, 2)); },
     "not a KesMaterial store"},
    {"RandomBytes4K", [](const auto& p, const auto&) { WriteBytes(p, RandomBytes(4096, 3)); },
     "not a KesMaterial store"},
    {"RandomBytes1M", [](const auto& p, const auto&) { WriteBytes(p, RandomBytes(1 << 20, 4)); },
     "not a KesMaterial store"},
    {"OurHeaderThenRandomBytes",
     [](const auto& p, const auto& ours) {
         // SQLite's header is the first 100 bytes and is kept, so the file still carries the
         // store's identity and its old length. Only what follows is noise, hence "damaged" and
         // not "not a KesMaterial store".
         const std::string bytes = ReadBytes(ours);
         WriteBytes(p, bytes.substr(0, 100) + RandomBytes(bytes.size() - 100, 5));
     },
     "damaged"},
    {"TruncatedToHalfAHeader",
     [](const auto& p, const auto& ours) { WriteBytes(p, ReadBytes(ours).substr(0, 50)); },
     "not a KesMaterial store"},
    {"TruncatedToTheHeader",
     [](const auto& p, const auto& ours) { WriteBytes(p, ReadBytes(ours).substr(0, 100)); },
     "damaged"},
    {"TruncatedToOnePage",
     [](const auto& p, const auto& ours) {
         // The first page is whole, header included, but the page count in that header still
         // speaks of the pages cut off.
         WriteBytes(p, ReadBytes(ours).substr(0, static_cast<std::size_t>(PageSize(ours))));
     },
     "damaged"},
    {"TruncatedToHalf",
     [](const auto& p, const auto& ours) {
         const std::string bytes = ReadBytes(ours);
         // The cut may fall inside a page: 5 pages of 4096 bytes are 20480, and half of that,
         // 10240, ends in the middle of the third.
         WriteBytes(p, bytes.substr(0, bytes.size() / 2));
     },
     "damaged"},
    {"TruncatedByOnePage",
     [](const auto& p, const auto& ours) {
         const std::string bytes = ReadBytes(ours);
         // The length stays a whole number of pages, so only the missing last page gives the file
         // away.
         WriteBytes(p, bytes.substr(0, bytes.size() - static_cast<std::size_t>(PageSize(ours))));
     },
     "damaged"},
    {"TruncatedByOneByte",
     [](const auto& p, const auto& ours) {
         const std::string bytes = ReadBytes(ours);
         // Here the page count is right when rounded up, and the last page is one byte short.
         WriteBytes(p, bytes.substr(0, bytes.size() - 1));
     },
     "damaged"},
    {"ForeignSqlite",
     [](const auto& p, const auto&) { Sql(p, "CREATE TABLE t(a); INSERT INTO t VALUES(1);"); },
     "not a KesMaterial store"},
    {"ForeignSqliteInWalMode",
     [](const auto& p, const auto&) { Sql(p, "PRAGMA journal_mode=WAL; CREATE TABLE t(a);"); },
     "not a KesMaterial store"},
    {"ForeignSqliteWithOurIdentity",
     [](const auto& p, const auto&) {
         // application_id and user_version live in the SQLite header, so any program can set them.
         // The schema holds only `t`, and the row expects that to decide.
         Sql(p, "CREATE TABLE t(a); PRAGMA application_id = 1262834500; PRAGMA user_version = 1;");
     },
     "not a KesMaterial store"},
    {"NewerVersion",
     [](const auto& p, const auto& ours) { Altered(p, ours, "PRAGMA user_version = 3;"); },
     "newer version of KesMaterial"},
    {"NoVersion",
     [](const auto& p, const auto& ours) { Altered(p, ours, "PRAGMA user_version = 0;"); },
     "not a complete KesMaterial store"},
    {"ZeroLength", [](const auto& p, const auto&) { WriteBytes(p, ""); }, "empty file"},
    {"Directory", [](const auto& p, const auto&) { std::filesystem::create_directory(p); },
     "not a regular file"},
    // Root reads any file: the program then runs as nobody, on a file of root's.
    {"NoReadPermission",
     [](const auto& p, const auto& ours) {
         CopyOf(p, ours);
         // For root, mode 0600 on a file root owns shuts out nobody. For another user, the file is
         // the user's own, so every permission has to go.
         std::filesystem::permissions(p, ::geteuid() == 0 ? std::filesystem::perms::owner_read |
                                                                std::filesystem::perms::owner_write
                                                          : std::filesystem::perms::none);
     },
     "Permission denied", true},
    // Schemas that would run something of the file's author when the store reads or writes.
    {"TriggerThatDeletesOnSave",
     [](const auto& p, const auto& ours) {
         // The trigger would empty `serials` on an update of `meta`. A dump only reads and would
         // not fire it, yet the row expects the dump to be refused too.
         Altered(p, ours,
                 "CREATE TRIGGER wipe AFTER UPDATE ON meta BEGIN DELETE FROM serials; END;");
     },
     "not a KesMaterial store"},
    {"TriggerThatCallsAFunction",
     [](const auto& p, const auto& ours) {
         // CREATE TRIGGER only stores the body, so making this file loads nothing; the call would
         // run at an insert into `serials`.
         Altered(p, ours,
                 "CREATE TRIGGER call BEFORE INSERT ON serials BEGIN "
                 "SELECT load_extension('/tmp/evil.so'); END;");
     },
     "not a KesMaterial store"},
    {"ViewInPlaceOfATable",
     [](const auto& p, const auto& ours) {
         // The rename frees the name `units` for a view with the columns seq, unit and symbol.
         // Each row read through it would build a blob of 1,000,000 bytes.
         Altered(p, ours,
                 "ALTER TABLE units RENAME TO old_units;"
                 "CREATE VIEW units AS SELECT seq, unit, randomblob(1000000) AS symbol "
                 "FROM old_units;");
     },
     "not a KesMaterial store"},
    {"ExtraTable",
     [](const auto& p, const auto& ours) { Altered(p, ours, "CREATE TABLE notes(text);"); },
     "not a KesMaterial store"},
    {"ColumnWithADefaultExpression",
     [](const auto& p, const auto& ours) {
         // The default is stored as an expression and evaluated only when an insert leaves `name`
         // out, so it is seen in the schema, not in the rows.
         Altered(p, ours,
                 "DROP TABLE templates;"
                 "CREATE TABLE templates(seq INTEGER PRIMARY KEY, name TEXT NOT NULL "
                 "DEFAULT (hex(randomblob(16))));");
     },
     "not a KesMaterial store"},
    {"MissingTable",
     [](const auto& p, const auto& ours) { Altered(p, ours, "DROP TABLE templates;"); },
     "not a KesMaterial store"},
};

class HostileStoreFileTest : public ReliabilityTest,
                             public ::testing::WithParamInterface<HostileFile> {};

// Both commands run in turn on the same file, and the state is compared after each with the one
// taken before the first, so a change is pinned to the command that made it.
TEST_P(HostileStoreFileTest, IsRefusedWithOneLineAndExitThreeAndLeftAsItWas) {
    const HostileFile& hostile = GetParam();
    const auto ours = MakeStore("ours.db", 300);
    const auto document = Temp("document.json");
    WriteBytes(document, CatalogueWithUserMaterials(1));
    // The child may run as nobody and must still be able to read the document; otherwise `load`
    // could fail over the document instead of the store.
    std::filesystem::permissions(document, std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);
    const auto folder = Temp("folder");
    std::filesystem::create_directory(folder);
    // Everyone may write here, so a journal or temporary file the program leaves as nobody would
    // show up in the folder's entries instead of being stopped by permissions.
    std::filesystem::permissions(folder, std::filesystem::perms::all);
    const auto path = folder / "store.db";
    hostile.make(path, ours);
    // Stops here when the hostile file could not be made, since a half-made one would be judged by
    // the wrong message.
    ASSERT_FALSE(HasFailure());
    const bool isFile = std::filesystem::is_regular_file(path);
    const std::string bytes = isFile ? ReadBytes(path) : "";
    // Taken after `make`, so whatever making the file left beside it counts as the state to keep.
    const auto entries = FolderEntries(folder);

    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"dump"}, {"load", document.string()}}) {
        // Built afresh for each command, because RunAs changes the user and argv[0] in place.
        ChildOptions options = KesmaterialOptions(path, command);
        if (hostile.asNobody && IsRoot()) {
            if (const std::string reason = RunAs(options, kNobody); !reason.empty()) {
                GTEST_SKIP() << reason;
            }
        }
        const RunResult result = RunToEnd(options, Folder());
        SCOPED_TRACE(command[0]);
        EXPECT_EQ(result.exitCode, 3) << result.err;
        ExpectOneErrorLine(result);
        EXPECT_NE(result.err.find(hostile.message), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(path.string()), std::string::npos) << result.err;
        EXPECT_TRUE(result.out.empty()) << result.out.substr(0, 200);
        if (isFile) {
            // Compared with == inside EXPECT_TRUE because EXPECT_EQ would print both contents,
            // which run to a megabyte of random bytes.
            EXPECT_TRUE(ReadBytes(path) == bytes) << "the file was changed";
        }
        EXPECT_EQ(FolderEntries(folder), entries);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, HostileStoreFileTest, ::testing::ValuesIn(kHostileFiles),
                         [](const auto& test) { return std::string(test.param.name); });

// Every page of a store in turn overwritten with random bytes. A page that holds part of
// the store makes it refused; a page that holds nothing (SQLite's own check finds the file
// sound) changes nothing that the program reads.
class DamagedPageTest : public ReliabilityTest {};

// SQLite's check, run on each damaged copy before the program, decides which of the two outcomes
// the program must show.
TEST_F(DamagedPageTest, AStoreWithAnyOnePageOverwrittenIsRefusedOrReadsAsBefore) {
    const auto ours = MakeStore("ours.db", 2000);
    const std::string original = ReadBytes(ours);
    const std::string dump = Dump(ours);
    const auto pageSize = static_cast<std::size_t>(PageSize(ours));
    // PageSize gives 0 for a file too short to hold the field, and the next line divides by it.
    ASSERT_GT(pageSize, 0u);
    const std::size_t pages = original.size() / pageSize;
    const auto path = Temp("damaged.db");
    int refused = 0;
    int unused = 0;
    for (std::size_t page = 0; page < pages; ++page) {
        std::string bytes = original;
        // The page's index is also the seed, so a failure can be rebuilt from its trace. The trace
        // counts from 1: "page 5" is index 4, seed 4, and with 4096-byte pages starts at byte
        // 16384.
        bytes.replace(page * pageSize, pageSize,
                      RandomBytes(pageSize, static_cast<unsigned>(page)));
        WriteBytes(path, bytes);
        const bool sound = IntegrityCheck(path) == "ok";
        // Shows that the check itself left the file alone, so a difference found later is the
        // program's doing.
        ASSERT_EQ(ReadBytes(path), bytes);
        const RunResult result = Kesmaterial(path, {"dump"});
        SCOPED_TRACE("page " + std::to_string(page + 1) + " of " + std::to_string(pages));
        if (sound) {
            ++unused;
            EXPECT_EQ(result.exitCode, 0) << result.err;
            EXPECT_TRUE(result.out == dump);
        } else {
            ++refused;
            EXPECT_EQ(result.exitCode, 3) << "opened a damaged store";
            ExpectOneErrorLine(result);
            // The first page holds SQLite's header, without which it is no SQLite file.
            EXPECT_NE(result.err.find(page == 0 ? "not a KesMaterial store" : "damaged"),
                      std::string::npos)
                << result.err;
        }
        EXPECT_TRUE(ReadBytes(path) == bytes) << "the file was changed";
        std::error_code ignored;
        // The next round reuses this path, and SQLite could take a leftover journal for one that
        // belongs to the new file.
        EXPECT_FALSE(std::filesystem::exists(Temp("damaged.db-journal"), ignored));
    }
    std::printf("[ figures  ] %zu pages overwritten one at a time: %d refused, %d held nothing\n",
                pages, refused, unused);
    RecordProperty("pagesTried", static_cast<int>(pages));
}

}  // namespace
}  // namespace reliability
