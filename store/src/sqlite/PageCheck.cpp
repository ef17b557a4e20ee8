#include "sqlite/PageCheck.h"

#include <sys/stat.h>

#include <algorithm>

#include "sqlite/Sql.h"
#include "sqlite/StoreFileChecks.h"

namespace kesdpm {
namespace {

constexpr off_t kCheckBesideBytes = off_t{2} << 20;

// The check on a read-only connection of its own, in the view of a read transaction begun
// at `generation`: a check that sees the same generation sees the same file. False when it
// cannot check that: busy, or another generation already; the damage it finds is thrown.
bool CheckPagesBeside(const std::string& path, long long generation) {
    Connection connection;
    Transaction read;
    try {
        connection.Open(path, SQLITE_OPEN_READONLY);
        sqlite3_busy_timeout(connection.Get(), 0);  // the reader does not wait: it checks itself
        read = Transaction(connection.Get(), Transaction::Kind::eRead);
        if (ReadGeneration(connection.Get()) != generation) return false;
    } catch (const SqlError&) {
        return false;
    }
    const ScanCache scan(connection.Get());
    CheckPages(connection.Get());
    return true;
}

}  // namespace

void CheckPages(sqlite3* db) {
    Statement check(db, "PRAGMA quick_check(1)");
    std::string verdict = check.Step() ? check.Text(0) : std::string("no verdict");
    if (verdict == "ok") return;
    // "*** in database main ***\nPage 10: ...": one line, without the heading.
    if (const auto heading = verdict.find("***\n"); heading != std::string::npos) {
        verdict.erase(0, heading + 4);
    }
    std::replace(verdict.begin(), verdict.end(), '\n', ' ');
    ThrowDamaged(verdict);
}

bool PageCheck::RunsBeside(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && info.st_size >= kCheckBesideBytes;
}

void PageCheck::Start(const std::string& path, long long generation) {
    m_result = std::async(std::launch::async, CheckPagesBeside, path, generation);
}

void PageCheck::Finish(sqlite3* db) {
    if (!m_result.valid()) return;
    if (!m_result.get()) CheckPages(db);
}

}  // namespace kesdpm
