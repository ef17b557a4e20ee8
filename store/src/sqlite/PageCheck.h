#pragma once
// SQLite's check of every page of a store file, indexes included, which a read of the
// tables does not visit. It reads the whole file once more, so for a large file the open
// runs it beside the reading of the tables, on a read-only connection and a thread of its
// own: that makes the open of the 100,000 store about 1.5x faster (bench/README.md, (a)).

#include <sqlite3.h>

#include <future>
#include <string>

namespace kesdpm {

// The check on `db`, now; throws SqlError with the damage it found.
void CheckPages(sqlite3* db);

class PageCheck {
public:
    // From this size on, the check of a file being opened runs beside the reading of it; a
    // smaller file is checked at once, as a second connection would cost more than it saves.
    static bool RunsBeside(const std::string& path);

    // Starts the check of `path` on a connection of its own, while `db`'s read transaction,
    // begun at `generation`, keeps any save from ending meanwhile.
    void Start(const std::string& path, long long generation);
    // Waits for the check Start began, if any, and throws the damage it found; a check that
    // could not run there (busy, or it saw another generation of the file) is made on `db`.
    void Finish(sqlite3* db);

private:
    // true when it checked and found nothing, false when it could not check.
    std::future<bool> m_result;
};

}  // namespace kesdpm
