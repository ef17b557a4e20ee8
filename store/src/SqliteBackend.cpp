#include "SqliteBackend.h"

#include <sqlite3.h>

namespace kesdpm {

SqliteBackend::SqliteBackend(std::string path, sqlite3* db) : m_strPath(std::move(path)), m_pDb(db) {}

SqliteBackend::~SqliteBackend() { sqlite3_close_v2(m_pDb); }

KES::ErrorStatus SqliteBackend::Open(const std::string& /*path*/,
                                     std::unique_ptr<SqliteBackend>& /*out*/, std::string& error) {
    error = "not implemented yet";
    return KES::eFailed;
}

KES::ErrorStatus SqliteBackend::Create(const std::string& /*path*/,
                                       std::unique_ptr<SqliteBackend>& /*out*/,
                                       std::string& error) {
    error = "not implemented yet";
    return KES::eFailed;
}

KES::ErrorStatus SqliteBackend::ReadAll(StoreContent& /*content*/, std::string& error) {
    error = "not implemented yet";
    return KES::eFailed;
}

KES::ErrorStatus SqliteBackend::Write(const ChangeSet& /*changes*/, SaveStats& /*stats*/,
                                      std::string& error) {
    error = "not implemented yet";
    return KES::eFailed;
}

}  // namespace kesdpm
