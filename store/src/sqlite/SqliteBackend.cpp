#include "sqlite/SqliteBackend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "HistoryCodec.h"
#include "LocalUser.h"
#include "sqlite/FileHistory.h"
#include "sqlite/FileMergeCheck.h"
#include "sqlite/StoreFileChecks.h"
#include "sqlite/StoreFileReader.h"
#include "sqlite/StoreSchema.h"
#include "sqlite/StoreWriter.h"

namespace kesdpm {
namespace {

// A failure of opening, as Open tells it.
std::string OpenMessage(const std::string& path, const SqlError& e) {
    return e.message.find(path) != std::string::npos
               ? e.message
               : "cannot open store " + Quoted(path) + ": " + e.message;
}

// SQLite's change counter, bytes 24 to 27 of the header: it moves with every commit of any
// program. Read without a lock, so that a look never waits for another program's save;
// -1 when the file cannot be read.
long long HeaderCounter(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    unsigned char bytes[4] = {};
    const ssize_t got = ::pread(fd, bytes, sizeof bytes, 24);
    ::close(fd);
    if (got != static_cast<ssize_t>(sizeof bytes)) return -1;
    return static_cast<long long>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
}

// The save counter, within the write transaction of a save.
void WriteGeneration(sqlite3* db, long long generation) {
    Statement bump(db, "UPDATE meta SET value = ? WHERE key = 'generation'");
    bump.Bind(1, generation).Run();
}

}  // namespace

SqliteBackend::SqliteBackend(std::string path, Connection connection)
    : m_strPath(std::move(path)), m_connection(std::move(connection)) {}

KES::ErrorStatus SqliteBackend::Open(const std::string& path, std::unique_ptr<SqliteBackend>& out,
                                     std::string& error) {
    const KES::ErrorStatus header = CheckHeader(path, error);
    if (header != KES::eOk) return header;
    try {
        // Never SQLITE_OPEN_CREATE: Open reads an existing store. SQLite falls back to
        // read-only by itself when the file cannot be written.
        Connection connection;
        connection.Open(path, SQLITE_OPEN_READWRITE);
        const int schema = CheckIdentity(connection.Get(), path);
        // ReadAll goes on with this read transaction; the page check runs beside it, on
        // what the same transaction sees, and ReadAll ends only when the check has (the
        // settings for writing come after it too).
        Transaction read(connection.Get(), Transaction::Kind::eRead);
        const long long generation = ReadGeneration(connection.Get());
        const bool bBeside = PageCheck::RunsBeside(path);
        if (!bBeside) CheckPages(connection.Get());
        out.reset(new SqliteBackend(path, std::move(connection)));
        out->m_openRead = std::move(read);
        out->m_nGeneration = generation;
        out->m_nSchema = schema;
        if (bBeside) out->m_pageCheck.Start(path, generation);
    } catch (const SqlError& e) {
        out.reset();
        error = OpenMessage(path, e);
        return e.status;
    }
    return KES::eOk;
}

KES::ErrorStatus SqliteBackend::Create(const std::string& path, std::unique_ptr<SqliteBackend>& out,
                                       std::string& error) {
    // An empty path would make a store that no save can publish, found out only then.
    if (path.empty()) {
        error = "cannot create store '': no path given";
        return KES::eInvalid;
    }
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0) {
        error = "cannot create store " + Quoted(path) + ": " + std::strerror(EEXIST);
        return KES::eExists;
    }
    NewStoreFile file;
    if (!file.Make(path)) {
        error = "cannot create store " + Quoted(path) + ": " + std::strerror(errno);
        return KES::eIoError;
    }
    // Declared after the file, so that it closes before a failed file is removed.
    Connection connection;
    try {
        connection.Open(file.Path(), SQLITE_OPEN_READWRITE);
        // Text is UTF-16 in memory; storing it so lets SQLite hand it over without converting.
        Exec(connection.Get(), "PRAGMA encoding = 'UTF-16le'");
        Exec(connection.Get(), "PRAGMA journal_mode=DELETE");
        Exec(connection.Get(), "PRAGMA synchronous=FULL");
        Transaction write(connection.Get(), Transaction::Kind::eWrite);
        Exec(connection.Get(), kSchemaWithoutHistoryTables);
        Exec(connection.Get(), kHistoryTables);
        Exec(connection.Get(), kIdentity);
        write.Commit();
    } catch (const SqlError& e) {
        error = "cannot create store " + Quoted(path) + ": " + e.message;
        return e.status;
    }
    out.reset(new SqliteBackend(path, std::move(connection)));
    out->m_newFile = std::move(file);
    out->m_nSchema = kSchemaVersion;
    return KES::eOk;
}

KES::ErrorStatus SqliteBackend::ReadAll(StoreContent& content, std::string& error) {
    std::optional<SqlError> readError;
    Transaction read = std::move(m_openRead);
    try {
        if (!read.IsOpen()) {  // not in the transaction Open began
            read = Transaction(m_connection.Get(), Transaction::Kind::eRead);
            m_nGeneration = ReadGeneration(m_connection.Get());
        }
        const ScanCache scan(m_connection.Get());
        StoreFileReader(m_connection.Get(), content).ReadAll();
    } catch (const SqlError& e) {
        readError = e;
    }
    // Damage the page check finds is told as the open tells it, whatever the reading met:
    // the check of the pages comes first.
    try {
        m_pageCheck.Finish(m_connection.Get());
    } catch (const SqlError& damage) {
        error = OpenMessage(m_strPath, damage);
        return damage.status;
    }
    if (readError) {
        error = "cannot read store " + Quoted(m_strPath) + ": " + readError->message;
        return readError->status == KES::eBadFile || readError->status == KES::eBusy
                   ? readError->status
                   : KES::eIoError;
    }
    try {
        read.Commit();
        ConfigureWriting(m_connection.Get());
    } catch (const SqlError& e) {
        error = OpenMessage(m_strPath, e);
        return e.status;
    }
    m_bBehind = false;
    m_nSeenCounter = -1;
    return KES::eOk;
}

bool SqliteBackend::HasOtherSaves() {
    if (m_bBehind) return true;
    if (m_newFile.IsPending() || m_openRead.IsOpen()) return false;
    const long long counter = HeaderCounter(m_strPath);
    if (counter >= 0 && counter == m_nSeenCounter) return false;
    // The header moved (a save, or another program taking ids): the save counter tells.
    long long generation = 0;
    try {
        const NoBusyWait quick(m_connection.Get());
        Transaction read(m_connection.Get(), Transaction::Kind::eRead);
        generation = ReadGeneration(m_connection.Get());
        read.Commit();
    } catch (const SqlError&) {
        return false;  // locked or unreadable now: the next look asks again
    }
    m_nSeenCounter = counter;
    m_bBehind = generation != m_nGeneration;
    return m_bBehind;
}

void SqliteBackend::ReconnectForWriting() {
    Connection connection;
    connection.Open(m_strPath, SQLITE_OPEN_READWRITE);
    m_nSchema = CheckIdentity(connection.Get(), m_strPath);
    if (sqlite3_db_readonly(connection.Get(), "main") == 1) {
        throw SqlError{KES::eReadOnly, "the file is read-only"};
    }
    ConfigureWriting(connection.Get());
    m_connection = std::move(connection);
    m_bReconnect = false;
}

KES::ErrorStatus SqliteBackend::Write(const ChangeSet& changes, SaveStats& stats,
                                      std::string& error) {
    const std::string failed = "cannot save store " + Quoted(m_strPath) + ": ";
    const std::string& file = m_newFile.IsPending() ? m_newFile.Path() : m_strPath;
    std::string reason;
    if (const KES::ErrorStatus writable = CheckWritable(file, reason); writable != KES::eOk) {
        error = failed + reason;
        return writable;
    }
    try {
        Transaction write = BeginWrite();
        // Others that saved since we read keep their work: ours lands on top of theirs only
        // where it writes none of what they wrote.
        const long long current = ReadGeneration(m_connection.Get());
        const bool onTop = current != m_nGeneration;
        if (onTop) FileMergeCheck(m_connection.Get(), changes).Run();
        StoreWriter writer(m_connection.Get());
        writer.Apply(changes);
        // A loaded history may hold revisions beyond the counter: the store's go on after them.
        long long generation = current + 1;
        if (changes.loadedHistory != nullptr) {
            for (const CKesDPMHistoryEntry& entry : *changes.loadedHistory)
                generation = std::max(generation, entry.revision + 1);
        }
        WriteGeneration(m_connection.Get(), generation);
        WriteFileHistory(m_connection.Get(), changes, generation, HistoryTimeNow(),
                         LocalUserAtHost());
        write.Commit();
        EndWrite(true);
        m_nGeneration = generation;
        m_bBehind = m_bBehind || onTop;
        m_nSeenCounter = -1;
        stats.rowsWritten = writer.Rows();
        stats.recordsWritten = writer.Records();
        stats.definitionsWritten = writer.Definitions();
    } catch (const SqlError& e) {
        EndWrite(false);
        if (IsStoreGone(file, reason)) {
            error = failed + reason;
            return KES::eRemoved;
        }
        error = failed + e.message;
        return e.status == KES::eBadFile ? KES::eIoError : e.status;
    }
    if (m_newFile.IsPending()) {
        // Until it is published the file is nobody's store: a failure here leaves the
        // changes pending, and the next save writes the whole content again.
        if (const KES::ErrorStatus published = m_newFile.Publish(m_strPath, reason);
            published != KES::eOk) {
            stats = SaveStats{};
            error = failed + reason;
            return published;
        }
        // SQLite names the journal after the path it opened: from now on that must be the
        // store's own, so that a crash leaves the journal where the next open looks for it.
        m_bReconnect = true;
    }
    return KES::eOk;
}

bool SqliteBackend::NeedsWholeContent() const { return m_newFile.IsPending(); }

void SqliteBackend::UpgradeInTransaction() {
    // The write lock is held and nothing is written yet: the file is whole as it stands.
    const std::string backup = UpgradeBackupPath(m_strPath);
    std::error_code failed;
    std::filesystem::copy_file(m_strPath, backup, std::filesystem::copy_options::overwrite_existing,
                               failed);
    if (failed) {
        throw SqlError{KES::eIoError, "cannot keep a copy of the store before its upgrade at " +
                                          Quoted(backup) + ": " + failed.message()};
    }
    Exec(m_connection.Get(), kHistoryTables);
    Exec(m_connection.Get(), kUpgradedVersion);
}

Transaction SqliteBackend::BeginWrite() {
    if (m_bReconnect || sqlite3_db_readonly(m_connection.Get(), "main") == 1) {
        ReconnectForWriting();
    }
    Transaction write(m_connection.Get(), Transaction::Kind::eWrite);
    if (m_nSchema < kSchemaVersion) UpgradeInTransaction();
    return write;
}

void SqliteBackend::EndWrite(bool bCommitted) {
    if (m_nSchema >= kSchemaVersion) return;
    // Committed, the upgrade holds; rolled back with the write, the file is its own backup
    // again. Either way the copy goes.
    if (bCommitted) m_nSchema = kSchemaVersion;
    std::error_code ignored;
    std::filesystem::remove(UpgradeBackupPath(m_strPath), ignored);
}

KES::ErrorStatus SqliteBackend::ReadHistory(const CKesDPMHistoryQuery& query,
                                            std::vector<CKesDPMHistoryEntry>& entries,
                                            std::string& error) {
    entries.clear();
    if (m_nSchema < kSchemaVersion) return KES::eOk;  // older than history
    try {
        Transaction read(m_connection.Get(), Transaction::Kind::eRead);
        entries = ReadFileHistory(m_connection.Get(), query);
        read.Commit();
    } catch (const SqlError& e) {
        error = "cannot read the history of store " + Quoted(m_strPath) + ": " + e.message;
        return e.status == KES::eBadFile ? KES::eIoError : e.status;
    }
    return KES::eOk;
}

KES::ErrorStatus SqliteBackend::PruneHistory(const std::string& before, long long& pruned,
                                             std::string& error) {
    pruned = 0;
    const std::string failed = "cannot prune the history of store " + Quoted(m_strPath) + ": ";
    if (m_newFile.IsPending()) {
        error = failed + "the store is not saved yet";
        return KES::eInvalid;
    }
    std::string reason;
    if (const KES::ErrorStatus writable = CheckWritable(m_strPath, reason); writable != KES::eOk) {
        error = failed + reason;
        return writable;
    }
    try {
        Transaction write = BeginWrite();
        // A prune is a save of the store: it counts, and whoever saves next sees it.
        const long long current = ReadGeneration(m_connection.Get());
        const long long generation = current + 1;
        pruned = DeleteFileHistoryBefore(m_connection.Get(), before);
        WriteGeneration(m_connection.Get(), generation);
        ChangeSet record;
        CKesDPMHistoryEntry entry;
        entry.action = CKesDPMHistoryAction::ePrune;
        entry.changes.push_back(PruneChange(before, pruned));
        record.history = HistoryEntries([&entry](const auto& visit) { visit(entry); });
        WriteFileHistory(m_connection.Get(), record, generation, HistoryTimeNow(),
                         LocalUserAtHost());
        write.Commit();
        EndWrite(true);
        // The content read stays current when nobody else saved in between.
        if (current == m_nGeneration) m_nGeneration = generation;
    } catch (const SqlError& e) {
        pruned = 0;
        EndWrite(false);
        error = failed + e.message;
        return e.status == KES::eBadFile ? KES::eIoError : e.status;
    }
    return KES::eOk;
}

}  // namespace kesdpm
