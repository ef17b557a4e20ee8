/*
 * Reads a database file through the bare SQLite C interface and tallies rows and bytes. It lists
 * the tables first, finds out the text encoding, then runs one SELECT per table and fetches values
 * by their stored type. The tallies build up in the result, whose ok flag is set only at the end.
 */
#include "PlainSqliteRead.h"

#include <sqlite3.h>

#include <vector>

namespace bench {

PlainReadResult PlainSqliteRead(const std::string& path) {
    PlainReadResult result;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        result.error = db != nullptr ? sqlite3_errmsg(db) : "cannot open";
        // A failed open can still hand out a handle, which holds the message and has to be closed;
        // closing a null one does nothing.
        sqlite3_close(db);
        return result;
    }
    std::vector<std::string> tables;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = 'table'", -1,
                                &stmt, nullptr);
    while (rc == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
        // Copied, since SQLite's text pointer lasts only until the next step or finalize.
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    }
    sqlite3_finalize(stmt);
    // Decides once for the file which text call the loop below uses; stays false when the encoding
    // cannot be read.
    const bool utf16 = [&] {
        sqlite3_stmt* enc = nullptr;
        bool wide = false;
        if (sqlite3_prepare_v2(db, "PRAGMA encoding", -1, &enc, nullptr) == SQLITE_OK &&
            sqlite3_step(enc) == SQLITE_ROW) {
            wide =
                std::string(reinterpret_cast<const char*>(sqlite3_column_text(enc, 0))) != "UTF-8";
        }
        sqlite3_finalize(enc);
        return wide;
    }();

    for (const std::string& table : tables) {
        // The quotes let a table be named like a keyword, such as order.
        const std::string sql = "SELECT * FROM \"" + table + "\"";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            result.error = sqlite3_errmsg(db);
            sqlite3_close(db);
            return result;
        }
        const int columns = sqlite3_column_count(stmt);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ++result.rows;
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                    case SQLITE_INTEGER:
                        // Adds the lowest bit only, 1 for 7 and 0 for 8, so the fetched value
                        // affects the result.
                        result.bytes += sqlite3_column_int64(stmt, c) & 1;
                        break;
                    case SQLITE_TEXT:
                        // The file's own encoding: no conversion.
                        if (utf16) {
                            const auto* text =
                                static_cast<const char16_t*>(sqlite3_column_text16(stmt, c));
                            // Asked after the text, and counted in bytes: "AB" gives 4, plus 1
                            // because 'A' (0x41) is odd.
                            const int n = sqlite3_column_bytes16(stmt, c);
                            result.bytes += n + (text != nullptr && n > 0 ? text[0] & 1 : 0);
                        } else {
                            const unsigned char* text = sqlite3_column_text(stmt, c);
                            const int n = sqlite3_column_bytes(stmt, c);
                            result.bytes += n + (text != nullptr && n > 0 ? text[0] & 1 : 0);
                        }
                        break;
                    case SQLITE_BLOB: {
                        const auto* blob =
                            static_cast<const unsigned char*>(sqlite3_column_blob(stmt, c));
                        const int n = sqlite3_column_bytes(stmt, c);
                        // An empty blob comes back as a null pointer, so its first byte must not
                        // be touched.
                        result.bytes += n + (blob != nullptr && n > 0 ? blob[0] & 1 : 0);
                        break;
                    }
                    default:
                        // Floating-point and NULL columns land here and add nothing to the bytes.
                        break;
                }
            }
        }
        // Each statement is finalized before stmt is used for the next table, and before the close
        // below.
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    result.ok = true;
    return result;
}

}  // namespace bench
