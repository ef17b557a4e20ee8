#include "sqlite/Sql.h"

#include <cerrno>

namespace kesdpm {

// A save waits this long for another program's write lock, then fails with eBusy.
constexpr int kBusyTimeoutMs = 2000;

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
        case SQLITE_FULL:
            return KES::eNoSpace;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_SCHEMA:
            return KES::eBadFile;
        default:
            return KES::eIoError;
    }
}

void ThrowSql(sqlite3* db, int rc) {
    const char* text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    std::string message = text != nullptr ? text : sqlite3_errstr(rc);
    const int primary = rc & 0xFF;
    // A write that ran out of room may come back as an I/O error (a failed sync, a quota):
    // the system's own error tells.
    if (primary == SQLITE_IOERR && db != nullptr &&
        (sqlite3_system_errno(db) == ENOSPC || sqlite3_system_errno(db) == EDQUOT)) {
        throw SqlError{KES::eNoSpace, message + " (no space left on the device)"};
    }
    if (rc == SQLITE_READONLY_DBMOVED) {
        message =
            "the store file was replaced by another program since it was opened (or moved "
            "away)";
    } else if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) {
        message = "the store file is damaged (" + message + ")";
    }
    throw SqlError{StatusOf(rc), message};
}

void ThrowDamaged(const std::string& what) {
    throw SqlError{KES::eBadFile, "the store file is damaged: " + what};
}

void Exec(sqlite3* db, SqlText sql) {
    const int rc = sqlite3_exec(db, sql.Get(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) ThrowSql(db, rc);
}

// ---- Transaction ----

Transaction::Transaction(sqlite3* db, Kind kind) {
    if (kind == Kind::eWrite) {
        Exec(db, "BEGIN IMMEDIATE");
    } else {
        Exec(db, "BEGIN");
    }
    m_pDb = db;
}

Transaction& Transaction::operator=(Transaction&& other) noexcept {
    if (this != &other) {
        Rollback();
        m_pDb = std::exchange(other.m_pDb, nullptr);
    }
    return *this;
}

void Transaction::Commit() {
    Exec(m_pDb, "COMMIT");
    m_pDb = nullptr;
}

void Transaction::Rollback() noexcept {
    // A failed statement may have ended the transaction already (SQLite rolls back on some
    // errors by itself).
    if (m_pDb != nullptr && sqlite3_get_autocommit(m_pDb) == 0) {
        sqlite3_exec(m_pDb, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    m_pDb = nullptr;
}

// ---- Connection ----

void Connection::Open(const std::string& path, int flags) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw SqlError{StatusOf(rc), text};
    }
    sqlite3_close_v2(std::exchange(m_pDb, db));
    Configure(m_pDb);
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

NoBusyWait::NoBusyWait(sqlite3* db) : m_pDb(db) { sqlite3_busy_timeout(db, 0); }

NoBusyWait::~NoBusyWait() { sqlite3_busy_timeout(m_pDb, kBusyTimeoutMs); }

ScanCache::ScanCache(sqlite3* db) : m_pDb(db) {
    // 64 KiB: enough for the path from a table's root to its leaves.
    Exec(db, "PRAGMA cache_size = -64");
    // Pages an earlier read left behind go too (a smaller size only stops the growth).
    sqlite3_db_release_memory(db);
}

ScanCache::~ScanCache() {
    // SQLite's own default (2 MB), which the store's connections otherwise keep.
    sqlite3_exec(m_pDb, "PRAGMA cache_size = -2000", nullptr, nullptr, nullptr);
}

}  // namespace kesdpm
