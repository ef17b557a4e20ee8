#include "kes/testing/StoreSql.h"

#include <sqlite3.h>

namespace kes::testing {

std::string RunSql(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::string message;
    if (rc != SQLITE_OK) {
        message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    } else {
        char* error = nullptr;
        rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
        if (rc != SQLITE_OK) message = error != nullptr ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
    }
    sqlite3_close(db);
    return message;
}

}  // namespace kes::testing
