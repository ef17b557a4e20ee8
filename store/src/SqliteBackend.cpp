#include "SqliteBackend.h"

#include "Guid.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "ValueBlock.h"

namespace kesdpm {
namespace {

// 'KESD': marks a file as a store of ours, beside SQLite's own header.
constexpr std::int32_t kApplicationId = 0x4B455344;
// The schema this code reads and writes; a file with a larger one was made by a newer
// version and is refused rather than misread.
constexpr int kSchemaVersion = 1;
// From this size on, the page check of a file being opened runs beside the reading of it.
constexpr off_t kCheckBesideBytes = off_t{2} << 20;
// A save waits this long for another program's write lock, then fails with eBusy.
constexpr int kBusyTimeoutMs = 2000;

static_assert(kApplicationId == 1262834500 && kSchemaVersion == 1,
              "kIdentity spells out both numbers");
constexpr const char* kIdentity = "PRAGMA application_id = 1262834500; PRAGMA user_version = 1";

constexpr const char* kSchema = R"sql(
CREATE TABLE meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE libraries(key INTEGER PRIMARY KEY, seq INTEGER NOT NULL, name TEXT NOT NULL);
CREATE TABLE dpcs(key INTEGER PRIMARY KEY, library INTEGER NOT NULL, seq INTEGER NOT NULL,
                  name TEXT NOT NULL);
CREATE TABLE dpc_includes(dpc INTEGER NOT NULL, seq INTEGER NOT NULL,
                          library_name TEXT NOT NULL, PRIMARY KEY(dpc, seq)) WITHOUT ROWID;
CREATE TABLE dpds(key INTEGER PRIMARY KEY, library INTEGER NOT NULL, seq INTEGER NOT NULL,
                  name TEXT NOT NULL);
CREATE TABLE properties(id INTEGER PRIMARY KEY, dpd INTEGER NOT NULL, seq INTEGER NOT NULL,
                        alias TEXT NOT NULL, param TEXT NOT NULL, unit TEXT NOT NULL,
                        default_value TEXT NOT NULL);
CREATE TABLE products(id INTEGER PRIMARY KEY, dpd INTEGER NOT NULL, seq INTEGER NOT NULL);
-- One row per record; its values in one column (see EncodeValues). A record's place is
-- (dpd, pos): positions only grow, so deleting or appending touches only those records.
CREATE TABLE serials(id INTEGER PRIMARY KEY, dpd INTEGER NOT NULL, pos INTEGER NOT NULL,
                     guid TEXT NOT NULL, product INTEGER NOT NULL, shape INTEGER NOT NULL,
                     image INTEGER NOT NULL, vals BLOB NOT NULL);
CREATE UNIQUE INDEX serials_place ON serials(dpd, pos);
CREATE TABLE units(seq INTEGER PRIMARY KEY, unit TEXT NOT NULL, symbol TEXT NOT NULL);
CREATE TABLE templates(seq INTEGER PRIMARY KEY, name TEXT NOT NULL);
INSERT INTO meta(key, value) VALUES('generation', 0);
)sql";

// Thrown inside this file only; every backend call catches it and returns a status.
struct SqlError {
    KES::ErrorStatus status;
    std::string message;
};

KES::ErrorStatus StatusOf(int rc) {
    // Another program renamed a file over ours (or moved ours away) since we opened it:
    // SQLite then refuses to write into the file it holds, which nobody would read again.
    if (rc == SQLITE_READONLY_DBMOVED) return KES::eConflict;
    switch (rc & 0xFF) {
        case SQLITE_READONLY:
        case SQLITE_PERM:
            return KES::eReadOnly;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return KES::eBusy;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_SCHEMA:
            return KES::eBadFile;
        default:
            return KES::eIoError;
    }
}

[[noreturn]] void ThrowSql(sqlite3* db, int rc) {
    const char* text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    std::string message = text != nullptr ? text : sqlite3_errstr(rc);
    const int primary = rc & 0xFF;
    if (rc == SQLITE_READONLY_DBMOVED) {
        message = "the store file was replaced by another program since it was opened (or moved "
                  "away)";
    } else if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) {
        message = "the store file is damaged (" + message + ")";
    }
    throw SqlError{StatusOf(rc), message};
}

[[noreturn]] void ThrowDamaged(const std::string& what) {
    throw SqlError{KES::eBadFile, "the store file is damaged: " + what};
}

class Statement {
public:
    Statement(sqlite3* db, const char* sql) : m_pDb(db) {
        const int rc = sqlite3_prepare_v2(db, sql, -1, &m_pStmt, nullptr);
        if (rc != SQLITE_OK) ThrowSql(db, rc);
    }
    ~Statement() { sqlite3_finalize(m_pStmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // true while a row is there.
    bool Step() {
        const int rc = sqlite3_step(m_pStmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        ThrowSql(m_pDb, rc);
    }
    // Runs a statement that returns no row and gives the rows it changed.
    int Run() {
        while (Step()) {
        }
        const int changed = sqlite3_changes(m_pDb);
        sqlite3_reset(m_pStmt);
        sqlite3_clear_bindings(m_pStmt);
        return changed;
    }
    void Reset() {
        sqlite3_reset(m_pStmt);
        sqlite3_clear_bindings(m_pStmt);
    }

    Statement& Bind(int index, long long value) {
        Check(sqlite3_bind_int64(m_pStmt, index, value));
        return *this;
    }
    Statement& Bind(int index, int value) { return Bind(index, static_cast<long long>(value)); }
    Statement& Bind(int index, std::u16string_view text) {
        Check(sqlite3_bind_text16(m_pStmt, index, text.data(),
                                  static_cast<int>(text.size() * sizeof(char16_t)),
                                  SQLITE_STATIC));
        return *this;
    }
    Statement& Bind(int index, const CString& text) { return Bind(index, std::u16string_view(text.str())); }
    Statement& Bind(int index, const char* text) {
        Check(sqlite3_bind_text(m_pStmt, index, text, -1, SQLITE_STATIC));
        return *this;
    }
    Statement& BindBlob(int index, const std::vector<unsigned char>& bytes) {
        Check(sqlite3_bind_blob(m_pStmt, index, bytes.data(), static_cast<int>(bytes.size()),
                                SQLITE_STATIC));
        return *this;
    }

    long long Int64(int column) const { return sqlite3_column_int64(m_pStmt, column); }
    // An object id or key: must fit in an int.
    int Id(int column, const char* what) const {
        const long long value = Int64(column);
        if (value < INT_MIN || value > INT_MAX) ThrowDamaged(std::string(what) + " out of range");
        return static_cast<int>(value);
    }
    std::u16string_view Text16(int column) const {
        const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(m_pStmt, column));
        if (text == nullptr) return {};
        const auto bytes = static_cast<std::size_t>(sqlite3_column_bytes16(m_pStmt, column));
        return {text, bytes / sizeof(char16_t)};
    }
    std::string Text(int column) const {
        const auto* text = sqlite3_column_text(m_pStmt, column);
        if (text == nullptr) return {};
        return {reinterpret_cast<const char*>(text),
                static_cast<std::size_t>(sqlite3_column_bytes(m_pStmt, column))};
    }
    std::pair<const unsigned char*, std::size_t> Blob(int column) const {
        const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(m_pStmt, column));
        return {bytes, static_cast<std::size_t>(sqlite3_column_bytes(m_pStmt, column))};
    }

private:
    void Check(int rc) const {
        if (rc != SQLITE_OK) ThrowSql(m_pDb, rc);
    }

    sqlite3* m_pDb;
    sqlite3_stmt* m_pStmt = nullptr;
};

void Exec(sqlite3* db, const char* sql) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) ThrowSql(db, rc);
}

// ---- the values column ----
// u32 count, count x (i32 column, u32 end of its text), then the texts, UTF-16, one after
// another: the record's value block (ValueBlock.h), so that reading it is one copy.

void PutU32(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<unsigned char>(value >> shift));
    }
}

std::uint32_t GetU32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void EncodeValues(const CKesDPM_DPD_Serial& serial, std::vector<unsigned char>& out) {
    const ValueBlock* block = StoreAccess::Values(serial);
    const std::uint32_t count = block != nullptr ? block->Count() : 0;
    const std::uint32_t units = block != nullptr ? block->TextUnits() : 0;
    out.clear();
    out.reserve(4 + std::size_t{count} * 8 + std::size_t{units} * 2);
    PutU32(out, count);
    for (std::uint32_t i = 0; i < count; ++i) {
        PutU32(out, static_cast<std::uint32_t>(block->Slots()[i].column));
        PutU32(out, block->Slots()[i].end);
    }
    for (std::uint32_t i = 0; i < units; ++i) {
        const char16_t unit = block->Text()[i];
        out.push_back(static_cast<unsigned char>(unit & 0xFF));
        out.push_back(static_cast<unsigned char>(unit >> 8));
    }
}

// The column holds the block's slots and texts in little-endian order, so that reading a
// record's texts is one allocation and, on a little-endian machine, plain copies.
bool DecodeValues(const unsigned char* bytes, std::size_t size, std::u16string_view guid,
                  CKesDPM_DPD_Serial& serial) {
    if (size < 4 || bytes == nullptr) return false;
    const std::uint32_t count = GetU32(bytes);
    if ((size - 4) / 8 < count) return false;
    const std::size_t textBytes = size - 4 - std::size_t{count} * 8;
    if (textBytes % 2 != 0) return false;
    const std::size_t textUnits = textBytes / 2;
    if (textUnits > UINT32_MAX) return false;

    const unsigned char* p = bytes + 4;
    std::uint32_t previous = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t end = GetU32(p + 8 * std::size_t{i} + 4);
        if (end < previous || end > textUnits) return false;
        previous = end;
    }
    if (previous != textUnits) return false;

    ValueBlock* block = ValueBlock::Make(guid, count, static_cast<std::uint32_t>(textUnits));
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(static_cast<void*>(block->Slots()), p, std::size_t{count} * 8);
        std::memcpy(block->Text(), p + std::size_t{count} * 8, textBytes);
    } else {
        for (std::uint32_t i = 0; i < count; ++i) {
            block->Slots()[i] = {static_cast<std::int32_t>(GetU32(p + 8 * std::size_t{i})),
                                 GetU32(p + 8 * std::size_t{i} + 4)};
        }
        const unsigned char* text = p + std::size_t{count} * 8;
        for (std::size_t i = 0; i < textUnits; ++i) {
            block->Text()[i] = static_cast<char16_t>(text[2 * i] | text[2 * i + 1] << 8);
        }
    }
    StoreAccess::SetValues(serial, block);
    return true;
}

// ---- opening ----

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// A failure of opening, as Open tells it.
std::string OpenMessage(const std::string& path, const SqlError& e) {
    return e.message.find(path) != std::string::npos ? e.message
                                                      : "cannot open store " + Quoted(path) + ": " + e.message;
}

// SQLite opens any file, garbage included; only a read tells. The header is read here with
// plain read(2) first, so that a file that is not ours is refused without SQLite touching
// it (no journal rollback, no locks).
KES::ErrorStatus CheckHeader(const std::string& path, std::string& error) {
    // O_NONBLOCK: a FIFO given as the store must not hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = "cannot open store " + Quoted(path) + ": " + std::strerror(errno);
        return KES::eIoError;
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
        error = Quoted(path) + " is not a KesMaterial store (an SQLite database of another program)";
        return KES::eBadFile;
    }
    return KES::eOk;
}

using SchemaEntry = std::array<std::string, 4>;  // type, name, table, SQL

std::vector<SchemaEntry> ReadSchema(sqlite3* db) {
    Statement rows(db, "SELECT type, name, tbl_name, coalesce(sql, '') FROM sqlite_schema "
                       "ORDER BY type, name");
    std::vector<SchemaEntry> entries;
    while (rows.Step()) entries.push_back({rows.Text(0), rows.Text(1), rows.Text(2), rows.Text(3)});
    return entries;
}

// The schema of a store as this version makes it, read back from a store in memory.
const std::vector<SchemaEntry>& OurSchema() {
    static const std::vector<SchemaEntry> schema = [] {
        sqlite3* db = nullptr;
        sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr);
        std::vector<SchemaEntry> entries;
        try {
            Exec(db, kSchema);
            entries = ReadSchema(db);
        } catch (const SqlError&) {
        }
        sqlite3_close_v2(db);
        return entries;
    }();
    return schema;
}

// Tables, indexes, triggers and views exactly as we make them, word for word: a trigger
// or view, a changed column or default, or an extra table in a file from someone else
// would otherwise run or be read when we read or save the store.
void CheckSchema(sqlite3* db, const std::string& path) {
    const std::vector<SchemaEntry>& ours = OurSchema();
    if (ours.empty() || ReadSchema(db) != ours) {
        throw SqlError{KES::eBadFile,
                       Quoted(path) + " is not a KesMaterial store (its tables are not those of "
                                      "a store of this version)"};
    }
}

// A file cut short, even by less than a page, loses the end of its last page unnoticed by
// SQLite, which reads the missing bytes as zeros.
void CheckSize(sqlite3* db, const std::string& path) {
    Statement pageSize(db, "PRAGMA page_size");
    Statement pageCount(db, "PRAGMA page_count");
    const long long expected = (pageSize.Step() ? pageSize.Int64(0) : 0) *
                               (pageCount.Step() ? pageCount.Int64(0) : 0);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        throw SqlError{KES::eIoError, std::string("cannot stat the file: ") + std::strerror(errno)};
    }
    if (static_cast<long long>(info.st_size) != expected) {
        ThrowDamaged("the file is " + std::to_string(info.st_size) + " bytes long, its pages need " +
                     std::to_string(expected));
    }
}

// The same check through SQLite, with statements that step: this also reads what a journal
// left by a crash restores.
void CheckIdentity(sqlite3* db, const std::string& path) {
    Statement appId(db, "PRAGMA application_id");
    if (!appId.Step() || static_cast<std::int32_t>(appId.Int64(0)) != kApplicationId) {
        throw SqlError{KES::eBadFile,
                       Quoted(path) + " is not a KesMaterial store (an SQLite database of another program)"};
    }
    Statement version(db, "PRAGMA user_version");
    const long long schema = version.Step() ? version.Int64(0) : 0;
    if (schema > kSchemaVersion) {
        throw SqlError{KES::eBadFile, Quoted(path) +
                                          " was written by a newer version of KesMaterial (store "
                                          "schema " + std::to_string(schema) +
                                          "; this program reads schema " +
                                          std::to_string(kSchemaVersion) + ")"};
    }
    if (schema < kSchemaVersion) {
        throw SqlError{KES::eBadFile, Quoted(path) + " is not a complete KesMaterial store (store "
                                                     "schema " + std::to_string(schema) + ")"};
    }
    CheckSchema(db, path);
    CheckSize(db, path);
}

// A store that passed CheckIdentity: SQLite's own check of every page of it, indexes
// included, which a read of the tables does not visit.
void CheckPages(sqlite3* db) {
    Statement check(db, "PRAGMA quick_check(1)");
    std::string verdict = check.Step() ? check.Text(0) : std::string("no verdict");
    if (verdict == "ok") return;
    // "*** in database main ***\nPage 10: ...": one line, without the heading.
    if (const auto heading = verdict.find("***\n"); heading != std::string::npos) {
        verdict.erase(0, heading + 4);
    }
    std::replace(verdict.begin(), verdict.end(), '\n', ' ');
    ThrowDamaged(verdict);
}

void Configure(sqlite3* db) {
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // A damaged or hostile file must not be able to corrupt itself further through us, nor
    // run functions from its schema.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    Exec(db, "PRAGMA trusted_schema=OFF");
}

// Settings for writing; only ever applied to a file that passed CheckIdentity.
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
}

sqlite3* OpenConnection(const std::string& path, int flags) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw SqlError{StatusOf(rc), text};
    }
    return db;
}

// Owns a connection until it is handed on.
struct ConnectionGuard {
    sqlite3* db = nullptr;
    ~ConnectionGuard() { sqlite3_close_v2(db); }
    sqlite3* Release() { return std::exchange(db, nullptr); }
};

void Rollback(sqlite3* db) {
    if (sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

long long ReadGeneration(sqlite3* db) {
    Statement generation(db, "SELECT value FROM meta WHERE key = 'generation'");
    if (!generation.Step()) ThrowDamaged("no save counter");
    return generation.Int64(0);
}

// CheckPages on a read-only connection of its own, run on another thread while the opening
// connection, in a read transaction begun at `generation`, reads the tables. That open
// transaction keeps any save from ending meanwhile, so a check that sees the same
// generation sees the same file. False when it cannot check that: busy, or another
// generation already; the damage it finds is thrown.
bool CheckPagesBeside(const std::string& path, long long generation) {
    ConnectionGuard connection;
    try {
        connection.db = OpenConnection(path, SQLITE_OPEN_READONLY);
        Configure(connection.db);
        sqlite3_busy_timeout(connection.db, 0);  // the reader does not wait: it checks itself
        Exec(connection.db, "BEGIN");
        if (ReadGeneration(connection.db) != generation) return false;
    } catch (const SqlError&) {
        return false;
    }
    CheckPages(connection.db);
    return true;
}

// ---- writing ----

class Writer {
public:
    explicit Writer(sqlite3* db) : m_pDb(db) {}

    void ReplaceAll(const StoreContent& content);
    void Apply(const ChangeSet& changes);
    int Rows() const { return m_nRows; }
    int Records() const { return m_nRecords; }
    int Definitions() const { return m_nDefinitions; }

private:
    void PutSerial(Statement& insert, const CKesDPM_DPD_Serial& serial, int dpdKey, long long pos);

    sqlite3* m_pDb;
    std::vector<unsigned char> m_values;
    int m_nRows = 0;
    int m_nRecords = 0;
    int m_nDefinitions = 0;
};

constexpr const char* kUpsertSerial =
    "INSERT INTO serials(id, dpd, pos, guid, product, shape, image, vals) "
    "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) ON CONFLICT(id) DO UPDATE SET dpd = excluded.dpd, "
    "pos = excluded.pos, guid = excluded.guid, product = excluded.product, "
    "shape = excluded.shape, image = excluded.image, vals = excluded.vals";

void Writer::PutSerial(Statement& insert, const CKesDPM_DPD_Serial& serial, int dpdKey,
                       long long pos) {
    EncodeValues(serial, m_values);
    insert.Bind(1, serial.GetObjectId())
        .Bind(2, dpdKey)
        .Bind(3, pos)
        .Bind(4, StoreAccess::Guid(serial))
        .Bind(5, serial.GetProductId())
        .Bind(6, serial.GetShapeId())
        .Bind(7, serial.GetImageId())
        .BindBlob(8, m_values);
    m_nRows += insert.Run();
    ++m_nRecords;
}

void Writer::ReplaceAll(const StoreContent& content) {
    for (const char* clearTable :
         {"DELETE FROM libraries", "DELETE FROM dpcs", "DELETE FROM dpc_includes",
          "DELETE FROM dpds", "DELETE FROM properties", "DELETE FROM products",
          "DELETE FROM serials", "DELETE FROM units", "DELETE FROM templates"}) {
        Statement clear(m_pDb, clearTable);
        m_nRows += clear.Run();
    }
    Statement library(m_pDb, "INSERT INTO libraries(key, seq, name) VALUES(?, ?, ?)");
    Statement dpc(m_pDb, "INSERT INTO dpcs(key, library, seq, name) VALUES(?, ?, ?, ?)");
    Statement include(m_pDb, "INSERT INTO dpc_includes(dpc, seq, library_name) VALUES(?, ?, ?)");
    Statement dpd(m_pDb, "INSERT INTO dpds(key, library, seq, name) VALUES(?, ?, ?, ?)");
    Statement property(m_pDb,
                       "INSERT INTO properties(id, dpd, seq, alias, param, unit, default_value) "
                       "VALUES(?, ?, ?, ?, ?, ?, ?)");
    Statement product(m_pDb, "INSERT INTO products(id, dpd, seq) VALUES(?, ?, ?)");
    Statement serial(m_pDb, kUpsertSerial);
    int dpcKey = 0;
    int librarySeq = 0;
    for (const auto& lib : content.Libraries()) {
        const int libKey = StoreAccess::Key(*lib);
        m_nRows += library.Bind(1, libKey).Bind(2, librarySeq++).Bind(3, StoreAccess::Name(*lib)).Run();
        int seq = 0;
        for (const CKesDPMDPC* collection : StoreAccess::Dpcs(*lib)) {
            ++dpcKey;
            m_nRows += dpc.Bind(1, dpcKey).Bind(2, libKey).Bind(3, seq++)
                           .Bind(4, StoreAccess::Name(*collection)).Run();
            int includeSeq = 0;
            for (const CKesDPM_DPC_Include* item : StoreAccess::Includes(*collection)) {
                m_nRows += include.Bind(1, dpcKey).Bind(2, includeSeq++)
                               .Bind(3, StoreAccess::LibraryName(*item)).Run();
            }
        }
        seq = 0;
        for (const CKesDPMDPD* definition : StoreAccess::Dpds(*lib)) {
            const int dpdKey = StoreAccess::Key(*definition);
            m_nRows += dpd.Bind(1, dpdKey).Bind(2, libKey).Bind(3, seq++)
                           .Bind(4, StoreAccess::Name(*definition)).Run();
            ++m_nDefinitions;
            int itemSeq = 0;
            for (const CKesDPM_DPD_Property* p : StoreAccess::Properties(*definition)) {
                m_nRows += property.Bind(1, p->GetObjectId()).Bind(2, dpdKey).Bind(3, itemSeq++)
                               .Bind(4, StoreAccess::PropertyAlias(*p))
                               .Bind(5, StoreAccess::ParamAlias(*p))
                               .Bind(6, StoreAccess::Unit(*p))
                               .Bind(7, StoreAccess::DefValue(*p)).Run();
            }
            itemSeq = 0;
            for (const CKesDPM_DPD_Product* p : StoreAccess::Products(*definition)) {
                m_nRows += product.Bind(1, p->GetObjectId()).Bind(2, dpdKey).Bind(3, itemSeq++).Run();
            }
            long long pos = 0;
            for (const CKesDPM_DPD_Serial* record : StoreAccess::Serials(*definition)) {
                PutSerial(serial, *record, dpdKey, pos++);
            }
        }
    }
    Statement unit(m_pDb, "INSERT INTO units(seq, unit, symbol) VALUES(?, ?, ?)");
    int seq = 0;
    for (const CKesDPM_DPOUNIT_Unit* u : StoreAccess::Units(*content.UnitDPO())) {
        m_nRows += unit.Bind(1, seq++).Bind(2, StoreAccess::UnitName(*u))
                       .Bind(3, StoreAccess::Symbol(*u)).Run();
    }
    Statement templ(m_pDb, "INSERT INTO templates(seq, name) VALUES(?, ?)");
    seq = 0;
    for (const CString& name : StoreAccess::TemplateNames(*content.Templates())) {
        m_nRows += templ.Bind(1, seq++).Bind(2, name).Run();
    }
}

void Writer::Apply(const ChangeSet& changes) {
    if (changes.replaceAll != nullptr) {
        ReplaceAll(*changes.replaceAll);
        return;
    }
    if (!changes.newDefinitions.empty()) {
        Statement insert(m_pDb,
                         "INSERT INTO dpds(key, library, seq, name) VALUES(?1, ?2, "
                         "(SELECT coalesce(max(seq), -1) + 1 FROM dpds WHERE library = ?2), ?3)");
        for (const NewDefinition& created : changes.newDefinitions) {
            m_nRows += insert.Bind(1, StoreAccess::Key(*created.dpd))
                           .Bind(2, StoreAccess::Key(*created.library))
                           .Bind(3, StoreAccess::Name(*created.dpd)).Run();
            ++m_nDefinitions;
        }
    }
    if (!changes.deletedSerialIds.empty()) {
        Statement remove(m_pDb, "DELETE FROM serials WHERE id = ?");
        for (const int id : changes.deletedSerialIds) {
            m_nRows += remove.Bind(1, id).Run();
            ++m_nRecords;
        }
    }
    if (!changes.lists.empty()) {
        Statement last(m_pDb, "SELECT coalesce(max(pos), -1) FROM serials WHERE dpd = ?");
        Statement upsert(m_pDb, kUpsertSerial);
        for (const ListChange& list : changes.lists) {
            const int dpdKey = StoreAccess::Key(*list.dpd);
            last.Bind(1, dpdKey);
            long long pos = last.Step() ? last.Int64(0) + 1 : 0;
            last.Reset();
            for (const CKesDPM_DPD_Serial* record : list.records) {
                PutSerial(upsert, *record, dpdKey, pos++);
            }
            bool created = false;
            for (const NewDefinition& n : changes.newDefinitions) created = created || n.dpd == list.dpd;
            if (!created) ++m_nDefinitions;
        }
    }
    if (!changes.updatedSerials.empty()) {
        Statement update(m_pDb,
                         "UPDATE serials SET guid = ?2, product = ?3, shape = ?4, image = ?5, "
                         "vals = ?6 WHERE id = ?1");
        for (const CKesDPM_DPD_Serial* record : changes.updatedSerials) {
            EncodeValues(*record, m_values);
            m_nRows += update.Bind(1, record->GetObjectId())
                           .Bind(2, StoreAccess::Guid(*record))
                           .Bind(3, record->GetProductId())
                           .Bind(4, record->GetShapeId())
                           .Bind(5, record->GetImageId())
                           .BindBlob(6, m_values).Run();
            ++m_nRecords;
        }
    }
}

// Why a file cannot take a save, before SQLite tries: root ignores permission bits but not
// the immutable flag or a read-only mount, and access(2) reports all of them.
KES::ErrorStatus CheckWritable(const std::string& path, std::string& reason) {
    if (::access(path.c_str(), W_OK) != 0) {
        if (errno == ENOENT) {
            reason = "the file no longer exists";
            return KES::eIoError;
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

// A new, empty file ".NAME.new-XXXXXX" in the folder of `path`, with the mode a file made
// at `path` would have.
int MakeUnpublishedFile(const std::string& path, std::string& made) {
    const std::filesystem::path target(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string tag = CString(NewGuid().substr(0, 8)).ToUtf8();
        made = (target.parent_path() / ("." + target.filename().string() + ".new-" + tag)).string();
        const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Makes a name just given to a file in that folder last through a power cut.
void SyncFolder(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

// ---- SqliteBackend ----

SqliteBackend::SqliteBackend(std::string path, sqlite3* db) : m_strPath(std::move(path)), m_pDb(db) {}

SqliteBackend::~SqliteBackend() {
    sqlite3_close_v2(m_pDb);
    if (!m_strUnpublishedPath.empty()) {
        ::unlink(m_strUnpublishedPath.c_str());
        ::unlink((m_strUnpublishedPath + "-journal").c_str());
    }
}

KES::ErrorStatus SqliteBackend::Open(const std::string& path, std::unique_ptr<SqliteBackend>& out,
                                     std::string& error) {
    const KES::ErrorStatus header = CheckHeader(path, error);
    if (header != KES::eOk) return header;
    ConnectionGuard connection;
    try {
        // Never SQLITE_OPEN_CREATE: Open reads an existing store. SQLite falls back to
        // read-only by itself when the file cannot be written.
        connection.db = OpenConnection(path, SQLITE_OPEN_READWRITE);
        Configure(connection.db);
        CheckIdentity(connection.db, path);
        // ReadAll goes on with this read transaction; the page check runs beside it, on
        // what the same transaction sees, and ReadAll ends only when the check has (the
        // settings for writing come after it too).
        Exec(connection.db, "BEGIN");
        const long long generation = ReadGeneration(connection.db);
        // A small file is checked at once: a second connection would cost more than it saves.
        struct stat info {};
        const bool bLarge = ::stat(path.c_str(), &info) == 0 && info.st_size >= kCheckBesideBytes;
        if (!bLarge) CheckPages(connection.db);
        out.reset(new SqliteBackend(path, connection.Release()));
        out->m_nGeneration = generation;
        if (bLarge) out->m_pageCheck = std::async(std::launch::async, CheckPagesBeside, path, generation);
    } catch (const SqlError& e) {
        out.reset();
        error = OpenMessage(path, e);
        return e.status;
    }
    return KES::eOk;
}

void SqliteBackend::FinishPageCheck() {
    if (!m_pageCheck.valid()) return;
    if (!m_pageCheck.get()) CheckPages(m_pDb);
}

KES::ErrorStatus SqliteBackend::Create(const std::string& path, std::unique_ptr<SqliteBackend>& out,
                                       std::string& error) {
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0) {
        error = "cannot create store " + Quoted(path) + ": " + std::strerror(EEXIST);
        return KES::eExists;
    }
    // The new store is written under a name of its own beside `path` and appears at `path`
    // whole, with its first save (Publish): a program killed before that leaves no store
    // that the next run would refuse.
    std::string unpublished;
    const int fd = MakeUnpublishedFile(path, unpublished);
    if (fd < 0) {
        error = "cannot create store " + Quoted(path) + ": " + std::strerror(errno);
        return KES::eIoError;
    }
    ::close(fd);
    ConnectionGuard connection;
    try {
        connection.db = OpenConnection(unpublished, SQLITE_OPEN_READWRITE);
        Configure(connection.db);
        // Text is UTF-16 in memory; storing it so lets SQLite hand it over without converting.
        Exec(connection.db, "PRAGMA encoding = 'UTF-16le'");
        Exec(connection.db, "PRAGMA journal_mode=DELETE");
        Exec(connection.db, "PRAGMA synchronous=FULL");
        Exec(connection.db, "BEGIN IMMEDIATE");
        Exec(connection.db, kSchema);
        Exec(connection.db, kIdentity);
        Exec(connection.db, "COMMIT");
    } catch (const SqlError& e) {
        sqlite3_close_v2(connection.Release());
        ::unlink(unpublished.c_str());
        error = "cannot create store " + Quoted(path) + ": " + e.message;
        return e.status;
    }
    out.reset(new SqliteBackend(path, connection.Release()));
    out->m_strUnpublishedPath = unpublished;
    return KES::eOk;
}

KES::ErrorStatus SqliteBackend::Publish(std::string& error) {
    // link(2) puts the file at its path only if nothing is there, atomically.
    if (::link(m_strUnpublishedPath.c_str(), m_strPath.c_str()) != 0) {
        const int code = errno;
        error = code == EEXIST ? "another program made a store at this path meanwhile"
                               : std::string("cannot put the new store in place: ") + std::strerror(code);
        return code == EEXIST ? KES::eExists : KES::eIoError;
    }
    ::unlink(m_strUnpublishedPath.c_str());
    m_strUnpublishedPath.clear();
    SyncFolder(m_strPath);
    // SQLite names the journal after the path it opened: from now on that must be the
    // store's own, so that a crash leaves the journal where the next open looks for it.
    m_bReconnect = true;
    return KES::eOk;
}

KES::ErrorStatus SqliteBackend::ReadAll(StoreContent& content, std::string& error) {
    std::optional<SqlError> readError;
    try {
        if (sqlite3_get_autocommit(m_pDb) != 0) {  // not in the transaction Open began
            Exec(m_pDb, "BEGIN");
            m_nGeneration = ReadGeneration(m_pDb);
        }

        std::unordered_map<int, CKesDPMLibraryManager*> libraries;
        {
            Statement rows(m_pDb, "SELECT key, name FROM libraries ORDER BY seq");
            while (rows.Step()) {
                const int key = rows.Id(0, "library key");
                libraries[key] = content.AddLibrary(CString(rows.Text16(1)), key);
            }
        }
        const auto library = [&](const Statement& rows, int column) {
            const auto found = libraries.find(rows.Id(column, "library key"));
            if (found == libraries.end()) ThrowDamaged("an entry names a library that is missing");
            return found->second;
        };
        std::unordered_map<int, CKesDPMDPC*> dpcs;
        {
            Statement rows(m_pDb, "SELECT key, library, name FROM dpcs ORDER BY library, seq");
            while (rows.Step()) {
                dpcs[rows.Id(0, "collection key")] =
                    content.AddDPC(*library(rows, 1), CString(rows.Text16(2)));
            }
        }
        {
            Statement rows(m_pDb, "SELECT dpc, library_name FROM dpc_includes ORDER BY dpc, seq");
            while (rows.Step()) {
                const auto found = dpcs.find(rows.Id(0, "collection key"));
                if (found == dpcs.end()) ThrowDamaged("an include belongs to no collection");
                content.AddInclude(*found->second, CString(rows.Text16(1)));
            }
        }
        std::unordered_map<int, CKesDPMDPD*> dpds;
        {
            Statement rows(m_pDb, "SELECT key, library, name FROM dpds ORDER BY library, seq");
            while (rows.Step()) {
                const int key = rows.Id(0, "definition key");
                CKesDPMDPD* dpd = content.AddDPD(*library(rows, 1), CString(rows.Text16(2)), key);
                StoreAccess::Saved(*dpd) = true;
                dpds[key] = dpd;
            }
        }
        const auto definition = [&](const Statement& rows, int column) {
            const auto found = dpds.find(rows.Id(column, "definition key"));
            if (found == dpds.end()) ThrowDamaged("an entry belongs to no definition");
            return found->second;
        };
        // Ids are unique in the store; SQLite's keys make them so within a table.
        std::unordered_set<int> propertyAndProductIds;
        const auto noteId = [&](int id) {
            if (!propertyAndProductIds.insert(id).second) {
                ThrowDamaged("object id " + std::to_string(id) + " is used twice");
            }
        };
        {
            Statement rows(m_pDb,
                           "SELECT id, dpd, alias, param, unit, default_value FROM properties "
                           "ORDER BY dpd, seq");
            while (rows.Step()) {
                const int id = rows.Id(0, "property id");
                noteId(id);
                content.AddProperty(*definition(rows, 1), id, CString(rows.Text16(2)),
                                    CString(rows.Text16(3)), CString(rows.Text16(4)),
                                    CString(rows.Text16(5)));
            }
        }
        {
            Statement rows(m_pDb, "SELECT id, dpd FROM products ORDER BY dpd, seq");
            while (rows.Step()) {
                const int id = rows.Id(0, "product id");
                noteId(id);
                content.AddProduct(*definition(rows, 1), id);
            }
        }
        {
            // Read in the table's own order, the cheapest, then put each list in place order.
            struct Placed {
                long long pos;
                CKesDPM_DPD_Serial* serial;
            };
            std::unordered_map<CKesDPMDPD*, std::vector<Placed>> lists;
            Statement rows(m_pDb,
                           "SELECT id, dpd, pos, guid, product, shape, image, vals FROM serials");
            while (rows.Step()) {
                const int id = rows.Id(0, "record id");
                if (propertyAndProductIds.count(id) != 0) {
                    ThrowDamaged("object id " + std::to_string(id) + " is used twice");
                }
                CKesDPMDPD* dpd = definition(rows, 1);
                CKesDPM_DPD_Serial* serial = content.MakeSerial(id);
                StoreAccess::SetIds(*serial, rows.Id(4, "product id"), rows.Id(5, "shape id"),
                                    rows.Id(6, "image id"));
                const auto [bytes, size] = rows.Blob(7);
                if (!DecodeValues(bytes, size, rows.Text16(3), *serial)) {
                    ThrowDamaged("the values of record " + std::to_string(id) + " are unreadable");
                }
                lists[dpd].push_back({rows.Int64(2), serial});
            }
            for (auto& [dpd, placed] : lists) {
                std::sort(placed.begin(), placed.end(),
                          [](const Placed& a, const Placed& b) { return a.pos < b.pos; });
                auto& serials = StoreAccess::Serials(*dpd);
                auto& saved = StoreAccess::SavedSerials(*dpd);
                serials.reserve(placed.size());
                saved.reserve(placed.size());
                for (const Placed& p : placed) {
                    serials.push_back(p.serial);
                    saved.push_back(p.serial);
                    StoreAccess::SetOwner(*p.serial, *dpd);
                }
            }
        }
        {
            Statement rows(m_pDb, "SELECT unit, symbol FROM units ORDER BY seq");
            while (rows.Step()) content.AddUnit(CString(rows.Text16(0)), CString(rows.Text16(1)));
        }
        {
            Statement rows(m_pDb, "SELECT name FROM templates ORDER BY seq");
            while (rows.Step()) content.AddTemplate(CString(rows.Text16(0)));
        }
    } catch (const SqlError& e) {
        readError = e;
    }
    // Damage the page check finds is told as the open tells it, whatever the reading met:
    // the check of the pages comes first.
    try {
        FinishPageCheck();
    } catch (const SqlError& damage) {
        Rollback(m_pDb);
        error = OpenMessage(m_strPath, damage);
        return damage.status;
    }
    if (readError) {
        Rollback(m_pDb);
        error = "cannot read store " + Quoted(m_strPath) + ": " + readError->message;
        return readError->status == KES::eBadFile || readError->status == KES::eBusy ? readError->status
                                                                                      : KES::eIoError;
    }
    try {
        Exec(m_pDb, "COMMIT");
        ConfigureWriting(m_pDb);
    } catch (const SqlError& e) {
        Rollback(m_pDb);
        error = OpenMessage(m_strPath, e);
        return e.status;
    }
    return KES::eOk;
}

KES::ErrorStatus SqliteBackend::Write(const ChangeSet& changes, SaveStats& stats,
                                      std::string& error) {
    const std::string failed = "cannot save store " + Quoted(m_strPath) + ": ";
    const std::string& file = m_strUnpublishedPath.empty() ? m_strPath : m_strUnpublishedPath;
    std::string reason;
    if (const KES::ErrorStatus writable = CheckWritable(file, reason); writable != KES::eOk) {
        error = failed + reason;
        return writable;
    }
    try {
        if (m_bReconnect || sqlite3_db_readonly(m_pDb, "main") == 1) {
            // Opened while the file could not be written and it can now, or just published:
            // a connection of its own to the store's path.
            ConnectionGuard connection;
            connection.db = OpenConnection(m_strPath, SQLITE_OPEN_READWRITE);
            Configure(connection.db);
            CheckIdentity(connection.db, m_strPath);
            if (sqlite3_db_readonly(connection.db, "main") == 1) {
                throw SqlError{KES::eReadOnly, "the file is read-only"};
            }
            ConfigureWriting(connection.db);
            sqlite3_close_v2(m_pDb);
            m_pDb = connection.Release();
            m_bReconnect = false;
        }
        Exec(m_pDb, "BEGIN IMMEDIATE");
        // Another program that saved since we read would lose its work to ours.
        if (ReadGeneration(m_pDb) != m_nGeneration) {
            throw SqlError{KES::eConflict,
                           "the store file was changed by another program since it was opened"};
        }
        Writer writer(m_pDb);
        writer.Apply(changes);
        Statement bump(m_pDb, "UPDATE meta SET value = ? WHERE key = 'generation'");
        bump.Bind(1, m_nGeneration + 1).Run();
        Exec(m_pDb, "COMMIT");
        ++m_nGeneration;
        stats.rowsWritten = writer.Rows();
        stats.recordsWritten = writer.Records();
        stats.definitionsWritten = writer.Definitions();
    } catch (const SqlError& e) {
        Rollback(m_pDb);
        error = failed + e.message;
        return e.status == KES::eBadFile ? KES::eIoError : e.status;
    }
    if (!m_strUnpublishedPath.empty()) {
        // Until it is published the file is nobody's store: a failure here leaves the
        // changes pending, and the next save writes the whole content again.
        if (const KES::ErrorStatus published = Publish(reason); published != KES::eOk) {
            stats = SaveStats{};
            error = failed + reason;
            return published;
        }
    }
    return KES::eOk;
}

bool SqliteBackend::NeedsWholeContent() const { return !m_strUnpublishedPath.empty(); }

}  // namespace kesdpm
