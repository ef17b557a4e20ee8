#include "sqlite/StoreFileChecks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "sqlite/Sql.h"
#include "sqlite/StoreSchema.h"

namespace kesdpm {
namespace {

using SchemaEntry = std::array<std::string, 4>;  // type, name, table, SQL

std::vector<SchemaEntry> ReadSchema(sqlite3* db) {
    Statement rows(db,
                   "SELECT type, name, tbl_name, coalesce(sql, '') FROM sqlite_schema "
                   "ORDER BY type, name");
    std::vector<SchemaEntry> entries;
    while (rows.Step()) entries.push_back({rows.Text(0), rows.Text(1), rows.Text(2), rows.Text(3)});
    return entries;
}

// The schema of a store as a version makes it, read back from a store in memory.
std::vector<SchemaEntry> SchemaOf(bool withHistory) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr);
    std::vector<SchemaEntry> entries;
    try {
        Exec(db, kSchemaWithoutHistoryTables);
        if (withHistory) Exec(db, kHistoryTables);
        entries = ReadSchema(db);
    } catch (const SqlError&) {}
    sqlite3_close_v2(db);
    return entries;
}

const std::vector<SchemaEntry>& OurSchema(int version) {
    static const std::vector<SchemaEntry> schema = SchemaOf(true);
    static const std::vector<SchemaEntry> older = SchemaOf(false);
    return version == kSchemaVersion ? schema : older;
}

// Tables, indexes, triggers and views exactly as we make them, word for word: a trigger
// or view, a changed column or default, or an extra table in a file from someone else
// would otherwise run or be read when we read or save the store.
void CheckSchema(sqlite3* db, const std::string& path, int version) {
    const std::vector<SchemaEntry>& ours = OurSchema(version);
    if (ours.empty() || ReadSchema(db) != ours) {
        throw SqlError{KES::eBadFile,
                       Quoted(path) +
                           " is not a KesMaterial store (its tables are not those of "
                           "a store of this version)"};
    }
}

// A file cut short, even by less than a page, loses the end of its last page unnoticed by
// SQLite, which reads the missing bytes as zeros.
void CheckSize(sqlite3* db, const std::string& path) {
    Statement pageSize(db, "PRAGMA page_size");
    Statement pageCount(db, "PRAGMA page_count");
    const long long expected =
        (pageSize.Step() ? pageSize.Int64(0) : 0) * (pageCount.Step() ? pageCount.Int64(0) : 0);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        throw SqlError{KES::eIoError, std::string("cannot stat the file: ") + std::strerror(errno)};
    }
    if (static_cast<long long>(info.st_size) != expected) {
        ThrowDamaged("the file is " + std::to_string(info.st_size) +
                     " bytes long, its pages need " + std::to_string(expected));
    }
}

}  // namespace

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// SQLite opens any file, garbage included; only a read tells. The header is read here with
// plain read(2) first, so that a file that is not ours is refused without SQLite touching
// it (no journal rollback, no locks).
KES::ErrorStatus CheckHeader(const std::string& path, std::string& error) {
    // O_NONBLOCK: a FIFO given as the store must not hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int code = errno;
        error = "cannot open store " + Quoted(path) + ": " + std::strerror(code);
        // Missing is not a failure of the disk: a host tells it apart (and may create the
        // store) without a stat() of its own, as it does for a database without a store.
        return code == ENOENT || code == ENOTDIR ? KES::eNotFound : KES::eIoError;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = "cannot open store " + Quoted(path) + ": not a regular file";
        return KES::eBadFile;
    }
    unsigned char header[100];
    std::size_t got = 0;
    while (got < sizeof header) {
        const ssize_t n = ::read(fd, header + got, sizeof header - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    const auto be32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(header[at]) << 24 |
               static_cast<std::uint32_t>(header[at + 1]) << 16 |
               static_cast<std::uint32_t>(header[at + 2]) << 8 |
               static_cast<std::uint32_t>(header[at + 3]);
    };
    if (got == 0) {
        error = Quoted(path) + " is an empty file, not a KesMaterial store";
        return KES::eBadFile;
    }
    if (got < sizeof header || std::memcmp(header, "SQLite format 3", 16) != 0) {
        error = Quoted(path) + " is not a KesMaterial store (not an SQLite database)";
        return KES::eBadFile;
    }
    if (static_cast<std::int32_t>(be32(68)) != kApplicationId) {
        error =
            Quoted(path) + " is not a KesMaterial store (an SQLite database of another program)";
        return KES::eBadFile;
    }
    return KES::eOk;
}

// The same check through SQLite, with statements that step: this also reads what a journal
// left by a crash restores.
int CheckIdentity(sqlite3* db, const std::string& path) {
    Statement appId(db, "PRAGMA application_id");
    if (!appId.Step() || static_cast<std::int32_t>(appId.Int64(0)) != kApplicationId) {
        throw SqlError{
            KES::eBadFile,
            Quoted(path) + " is not a KesMaterial store (an SQLite database of another program)"};
    }
    Statement version(db, "PRAGMA user_version");
    const long long schema = version.Step() ? version.Int64(0) : 0;
    if (schema > kSchemaVersion) {
        throw SqlError{KES::eBadFile, Quoted(path) +
                                          " was written by a newer version of KesMaterial (store "
                                          "schema " +
                                          std::to_string(schema) + "; this program reads schema " +
                                          std::to_string(kSchemaVersion) + ")"};
    }
    if (schema < kSchemaWithoutHistory) {
        throw SqlError{KES::eBadFile, Quoted(path) +
                                          " is not a complete KesMaterial store (store "
                                          "schema " +
                                          std::to_string(schema) + ")"};
    }
    CheckSchema(db, path, static_cast<int>(schema));
    CheckSize(db, path);
    return static_cast<int>(schema);
}

// Why a file cannot take a save, before SQLite tries: root ignores permission bits but not
// the immutable flag or a read-only mount, and access(2) reports all of them.
KES::ErrorStatus CheckWritable(const std::string& path, std::string& reason) {
    if (::access(path.c_str(), W_OK) != 0) {
        if (errno == ENOENT) {
            reason = "the file no longer exists";
            return KES::eRemoved;
        }
        reason = "the file is read-only";
        return KES::eReadOnly;
    }
    // The rollback journal is made beside the store.
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = ".";
    if (::access(folder.c_str(), W_OK) != 0) {
        reason = "its folder is read-only";
        return KES::eReadOnly;
    }
    return KES::eOk;
}

bool IsStoreGone(const std::string& path, std::string& reason) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 && errno == ENOENT) {
        reason = "the file no longer exists";
        return true;
    }
    std::string notOurs;
    if (CheckHeader(path, notOurs) == KES::eBadFile) {
        reason = "the file was replaced by something that is no KesMaterial store";
        return true;
    }
    return false;
}

// Journal and sync: the rollback journal (DELETE) with synchronous=FULL. A commit syncs the
// journal and then the store before it returns, so a saved change survives a crash of the
// program and of the machine, and a crash during a save leaves a journal that the next open
// rolls back. DELETE keeps the store one file (no -wal/-shm beside it) and lets a read-only
// file be opened and read like any other.
void ConfigureWriting(sqlite3* db) {
    Statement mode(db, "PRAGMA journal_mode");
    const std::string current = mode.Step() ? mode.Text(0) : std::string();
    mode.Reset();
    if (current != "delete" && sqlite3_db_readonly(db, "main") == 0) {
        Exec(db, "PRAGMA journal_mode=DELETE");
    }
    Exec(db, "PRAGMA synchronous=FULL");
    // A large save (a history entry per changed material doubles what it writes) must not
    // spill pages into the store before its commit: a failure then would leave the file
    // changed, with a journal for the next open to roll back.
    Exec(db, "PRAGMA cache_spill=OFF");
}

long long ReadGeneration(sqlite3* db) {
    Statement generation(db, "SELECT value FROM meta WHERE key = 'generation'");
    if (!generation.Step()) ThrowDamaged("no save counter");
    return generation.Int64(0);
}

}  // namespace kesdpm
