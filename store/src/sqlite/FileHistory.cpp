#include "sqlite/FileHistory.h"

#include <algorithm>
#include <unordered_map>

#include "HistoryCodec.h"
#include "sqlite/Sql.h"

namespace kesdpm {
namespace {

constexpr char kInsert[] =
    "INSERT INTO history(revision, seq, at, who, action, guid, what) "
    "VALUES(?, ?, ?, ?, ?, ?, ?)";

// Revision, time and who as given: an entry of this save leaves them to the backend.
void Put(Statement& insert, const CKesDPMHistoryEntry& entry, int seq, long long revision,
         const std::string& time, const CString& who) {
    const std::u16string what = EncodeHistoryWhat16(entry);
    insert.Bind(1, revision)
        .Bind(2, seq)
        .Bind(3, time.c_str())
        .Bind(4, who)
        .Bind(5, HistoryActionName(entry.action))
        .Bind(6, entry.guid)
        .Bind(7, std::u16string_view(what))
        .Run();
}

}  // namespace

int WriteFileHistory(sqlite3* db, const ChangeSet& changes, long long revision,
                     const std::string& time, const CString& who) {
    int rows = 0;
    Statement insert(db, kInsert);
    if (changes.loadedHistory != nullptr) {
        Statement clear(db, "DELETE FROM history");
        rows += clear.Run();
        std::unordered_map<long long, int> seqs;  // a document need not list by revision
        for (const CKesDPMHistoryEntry& entry : *changes.loadedHistory) {
            Put(insert, entry, seqs[entry.revision]++, entry.revision, entry.time, entry.who);
            ++rows;
        }
    }
    int seq = 0;
    changes.history.ForEach([&](const CKesDPMHistoryEntry& entry) {
        Put(insert, entry, seq++, revision, time, who);
        ++rows;
    });
    return rows;
}

std::vector<CKesDPMHistoryEntry> ReadFileHistory(sqlite3* db, const CKesDPMHistoryQuery& query) {
    // Newest first, so that a limit keeps the newest; turned round at the end. One material's
    // entries come through the GUID's index.
    Statement one(db,
                  "SELECT revision, at, who, action, guid, what FROM history WHERE guid = ?1 "
                  "AND at >= ?2 ORDER BY revision DESC, seq DESC LIMIT ?3");
    Statement all(db,
                  "SELECT revision, at, who, action, guid, what FROM history WHERE at >= ?2 "
                  "ORDER BY revision DESC, seq DESC LIMIT ?3");
    Statement& rows = query.guid.IsEmpty() ? all : one;
    if (!query.guid.IsEmpty()) rows.Bind(1, query.guid);
    rows.Bind(2, query.since.c_str()).Bind(3, query.limit > 0 ? query.limit : -1LL);
    std::vector<CKesDPMHistoryEntry> entries;
    while (rows.Step()) {
        CKesDPMHistoryEntry& entry = entries.emplace_back();
        entry.revision = rows.Int64(0);
        entry.time = rows.Text(1);
        entry.who = CString(rows.Text16(2));
        // A row of an action or in a form this version does not know shows what it can.
        if (!HistoryActionFromName(rows.Text(3), entry.action))
            entry.action = CKesDPMHistoryAction::eSet;
        entry.guid = CString(rows.Text16(4));
        DecodeHistoryWhat(rows.Text(5), entry);
    }
    std::reverse(entries.begin(), entries.end());
    return entries;
}

long long DeleteFileHistoryBefore(sqlite3* db, const std::string& before) {
    Statement remove(db, "DELETE FROM history WHERE at < ?");
    return remove.Bind(1, before.c_str()).Run();
}

}  // namespace kesdpm
