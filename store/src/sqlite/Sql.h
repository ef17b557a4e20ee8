#pragma once
// Statements, errors and transactions on an SQLite connection, for the SQLite backend's
// files. SqlError is thrown inside the backend only; every backend call catches it and
// returns a status.

#include <sqlite3.h>

#include <climits>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "SqlText.h"
#include "kesdpm/KesTypes.h"
#include "kes/CString.h"

namespace kesdpm {

struct SqlError {
    KES::ErrorStatus status;
    std::string message;
};

KES::ErrorStatus StatusOf(int rc);
[[noreturn]] void ThrowSql(sqlite3* db, int rc);
[[noreturn]] void ThrowDamaged(const std::string& what);

// Kept inline: ReadAll steps and reads columns of every row of the file through it.
class Statement {
public:
    Statement(sqlite3* db, SqlText sql) : m_pDb(db) {
        const int rc = sqlite3_prepare_v2(db, sql.Get(), -1, &m_pStmt, nullptr);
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
        while (Step()) {}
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
                                  static_cast<int>(text.size() * sizeof(char16_t)), SQLITE_STATIC));
        return *this;
    }
    Statement& Bind(int index, const CString& text) {
        return Bind(index, std::u16string_view(text.str()));
    }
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

void Exec(sqlite3* db, SqlText sql);

// A transaction that rolls back unless committed, so that no error path ends one by hand.
// It may be handed on (the open's read transaction goes on into ReadAll).
class Transaction {
public:
    enum class Kind {
        eRead,   // BEGIN: takes the read lock at the first read
        eWrite,  // BEGIN IMMEDIATE: takes the write lock now, waiting the busy timeout
    };
    Transaction() = default;
    Transaction(sqlite3* db, Kind kind);
    ~Transaction() { Rollback(); }
    Transaction(Transaction&& other) noexcept : m_pDb(std::exchange(other.m_pDb, nullptr)) {}
    Transaction& operator=(Transaction&& other) noexcept;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool IsOpen() const { return m_pDb != nullptr; }
    void Commit();
    void Rollback() noexcept;

private:
    sqlite3* m_pDb = nullptr;
};

// Owns a connection until it is handed on.
class Connection {
public:
    Connection() = default;
    ~Connection() { sqlite3_close_v2(m_pDb); }
    Connection(Connection&& other) noexcept : m_pDb(other.Release()) {}
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) sqlite3_close_v2(std::exchange(m_pDb, other.Release()));
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens `path` (never with SQLITE_OPEN_CREATE unless `flags` has it) and applies
    // Configure.
    void Open(const std::string& path, int flags);
    sqlite3* Get() const { return m_pDb; }
    sqlite3* Release() noexcept { return std::exchange(m_pDb, nullptr); }

private:
    sqlite3* m_pDb = nullptr;
};

// The settings every connection of ours has, whatever the file.
void Configure(sqlite3* db);

// While it lives, the connection gives up at once on a lock another program holds, in
// place of the save's wait: for a look that may simply come again later.
class NoBusyWait {
public:
    explicit NoBusyWait(sqlite3* db);
    ~NoBusyWait();
    NoBusyWait(const NoBusyWait&) = delete;
    NoBusyWait& operator=(const NoBusyWait&) = delete;

private:
    sqlite3* m_pDb;
};

// While it lives, the connection caches only a few pages: a read of the whole file goes
// through each page once, and the default cache would only add its size to the memory
// of the process that opens the store. The default size comes back after.
class ScanCache {
public:
    explicit ScanCache(sqlite3* db);
    ~ScanCache();
    ScanCache(const ScanCache&) = delete;
    ScanCache& operator=(const ScanCache&) = delete;

private:
    sqlite3* m_pDb;
};

}  // namespace kesdpm
