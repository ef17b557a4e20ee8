#pragma once
// The store in an SQLite file.

#include <future>
#include <memory>
#include <string>

#include "StoreBackend.h"

struct sqlite3;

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
    ~SqliteBackend() override;

    KES::ErrorStatus ReadAll(StoreContent& content, std::string& error) override;
    KES::ErrorStatus Write(const ChangeSet& changes, SaveStats& stats,
                           std::string& error) override;
    bool NeedsWholeContent() const override;

private:
    SqliteBackend(std::string path, sqlite3* db);
    // Waits for the page check Open started and throws the damage it found.
    void FinishPageCheck();
    KES::ErrorStatus Publish(std::string& error);

    std::string m_strPath;
    sqlite3* m_pDb;
    long long m_nGeneration = 0;  // the file's save counter as last read or written
    std::string m_strUnpublishedPath;  // a new store not yet at m_strPath
    bool m_bReconnect = false;         // the connection must be opened again on m_strPath
    // SQLite's check of every page, which Open starts on a connection of its own so that it
    // runs beside ReadAll's reading of the tables: true when it checked and found nothing,
    // false when it could not check (ReadAll checks then); the damage comes as its error.
    std::future<bool> m_pageCheck;
};

}  // namespace kesdpm
