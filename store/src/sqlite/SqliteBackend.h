#pragma once
// The store in an SQLite file: open, create, read and write. What it checks of a file,
// how it writes and how a new file is put in place live beside it (StoreFileChecks,
// StoreFileReader, StoreWriter, PageCheck, NewStoreFile).

#include <memory>
#include <string>

#include "sqlite/NewStoreFile.h"
#include "sqlite/PageCheck.h"
#include "sqlite/Sql.h"
#include "StoreBackend.h"

namespace kesdpm {

class SqliteBackend final : public StoreBackend {
public:
    // Opens an existing store file (never creates one) and checks that it is ours.
    static KES::ErrorStatus Open(const std::string& path, std::unique_ptr<SqliteBackend>& out,
                                 std::string& error);
    // Makes a new, empty store for a path that must not exist. The file appears at the path
    // with the first successful Write, whole; until then it has a name of its own.
    static KES::ErrorStatus Create(const std::string& path, std::unique_ptr<SqliteBackend>& out,
                                   std::string& error);
    ~SqliteBackend() override = default;

    KES::ErrorStatus ReadAll(StoreContent& content, std::string& error) override;
    KES::ErrorStatus Write(const ChangeSet& changes, SaveStats& stats, std::string& error) override;
    bool NeedsWholeContent() const override;
    bool CanReadAgain() const override { return true; }
    // New ids are the content's own; a new record whose id another program gave its own
    // meanwhile takes another at the save (FileMergeCheck).
    void AttachContent(StoreContent& /*content*/) override {}
    bool HasOtherSaves() override;
    ServerCause LastCause() const override { return ServerCause::eNone; }
    KES::ErrorStatus ReadHistory(const CKesDPMHistoryQuery& query,
                                 std::vector<CKesDPMHistoryEntry>& entries,
                                 std::string& error) override;
    KES::ErrorStatus PruneHistory(const std::string& before, long long& pruned,
                                  std::string& error) override;

    // Where a store of schema 1 is kept while its first save upgrades it.
    static std::string UpgradeBackupPath(const std::string& path) { return path + ".schema1"; }

private:
    SqliteBackend(std::string path, Connection connection);
    // Opened while the file could not be written and it can now, or just published: a
    // connection of its own to the store's path.
    void ReconnectForWriting();
    // Inside the save's write transaction: a store of schema 1 gets its history tables,
    // with a copy of the file as it was beside it.
    void UpgradeInTransaction();
    // The write transaction of a save or a prune: on a connection that can write, with a store
    // of schema 1 upgraded inside it.
    Transaction BeginWrite();
    // After that transaction was committed or rolled back: the upgrade's state and its copy.
    void EndWrite(bool bCommitted);

    std::string m_strPath;
    // Declared before the connection: the file is removed only after the connection closes.
    NewStoreFile m_newFile;  // a new store not yet at m_strPath
    Connection m_connection;
    // The read transaction Open begins, which ReadAll goes on with; it ends before the
    // connection closes.
    Transaction m_openRead;
    PageCheck m_pageCheck;        // started by Open for a large file, finished by ReadAll
    long long m_nGeneration = 0;  // the file's save counter as last read or written
    // Other programs saved what this content lacks: seen in the file, or a save of ours
    // landed on top of theirs.
    bool m_bBehind = false;
    // SQLite's change counter in the file's header when the save counter was last compared;
    // -1: to be compared at the next look.
    long long m_nSeenCounter = -1;
    bool m_bReconnect = false;  // the connection must be opened again on m_strPath
    int m_nSchema = 0;          // the schema the file has (kSchemaWithoutHistory: no history)
};

}  // namespace kesdpm
