#pragma once
// The store in an SQLite file.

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
    // Makes a new, empty store file; the path must not exist.
    static KES::ErrorStatus Create(const std::string& path, std::unique_ptr<SqliteBackend>& out,
                                   std::string& error);
    ~SqliteBackend() override;

    KES::ErrorStatus ReadAll(StoreContent& content, std::string& error) override;
    KES::ErrorStatus Write(const ChangeSet& changes, SaveStats& stats,
                           std::string& error) override;

private:
    SqliteBackend(std::string path, sqlite3* db);

    std::string m_strPath;
    sqlite3* m_pDb;
    long long m_nGeneration = 0;  // the file's save counter as last read or written
};

}  // namespace kesdpm
