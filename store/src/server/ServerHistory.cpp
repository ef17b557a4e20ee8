/*
 * Keeps the log of changes as rows of a PostgreSQL table whose triggers, rather than the client,
 * decide what is stamped on a row and who may remove it. Writing gathers entries into parallel
 * column arrays and sends them in one INSERT; reading asks for the newest rows first and hands
 * them back oldest first. A row is keyed by revision and seq, and the insert trigger takes the
 * revision from the counter in meta. The counter therefore has to move before the rows go in, both
 * in a save and in a prune, or their keys would meet those of an earlier save.
 */
#include "server/ServerHistory.h"

#include <algorithm>
#include <unordered_map>

#include "HistoryCodec.h"
#include "server/ServerArray.h"

namespace kesdpm {
namespace {

// The insert trigger runs before the NOT NULL and key checks, so a row may arrive with null
// revision, time and who. With the counter at 42, a librarian's row of revision 41 is kept as
// sent, while one of 42 or null is stamped with 42, the session's user and the transaction's time.
// Returning OLD lets a DELETE go on; for TRUNCATE, a statement trigger, it is enough not to raise.
constexpr char kHistorySql[] = R"sql(
CREATE TABLE IF NOT EXISTS {S}.history(revision bigint NOT NULL, seq integer NOT NULL,
                                       at timestamptz NOT NULL, who text NOT NULL,
                                       action text NOT NULL, guid text NOT NULL,
                                       what text NOT NULL, PRIMARY KEY(revision, seq));
CREATE INDEX IF NOT EXISTS history_guid ON {S}.history(lower(guid), revision);
-- Every role that may save writes history rows; the triggers say what a row holds.
GRANT SELECT, INSERT ON {S}.history TO PUBLIC;
CREATE OR REPLACE FUNCTION {S}.kes_history_entry() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $kes$
DECLARE
  generation bigint := (SELECT m.value FROM {S}.meta m WHERE m.key = 'generation');
BEGIN
  IF NOT has_table_privilege(format('%I.meta', TG_TABLE_SCHEMA), 'UPDATE') THEN
    RAISE EXCEPTION 'only a role that saves the store writes its history'
      USING ERRCODE = 'insufficient_privilege';
  END IF;
  -- The entries of a loaded document (revisions before this save) keep who and when, and
  -- only a role that may replace the whole library loads one.
  IF NEW.revision IS NOT NULL AND NEW.revision < generation
     AND has_table_privilege(format('%I.libraries', TG_TABLE_SCHEMA), 'DELETE') THEN
    RETURN NEW;
  END IF;
  NEW.revision := generation;
  NEW.who := session_user;
  NEW.at := now();
  RETURN NEW;
END
$kes$;
CREATE OR REPLACE FUNCTION {S}.kes_history_kept() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $kes$
BEGIN
  IF TG_OP IN ('DELETE', 'TRUNCATE')
     AND has_table_privilege(format('%I.libraries', TG_TABLE_SCHEMA), 'DELETE') THEN
    RETURN OLD;
  END IF;
  RAISE EXCEPTION 'the history of the store is kept as it was written: only the librarian '
    'prunes it, and nobody changes it' USING ERRCODE = 'insufficient_privilege';
END
$kes$;
DROP TRIGGER IF EXISTS kes_history_entry ON {S}.history;
CREATE TRIGGER kes_history_entry BEFORE INSERT ON {S}.history
  FOR EACH ROW EXECUTE FUNCTION {S}.kes_history_entry();
DROP TRIGGER IF EXISTS kes_history_kept ON {S}.history;
CREATE TRIGGER kes_history_kept BEFORE UPDATE OR DELETE ON {S}.history
  FOR EACH ROW EXECUTE FUNCTION {S}.kes_history_kept();
DROP TRIGGER IF EXISTS kes_history_truncate ON {S}.history;
CREATE TRIGGER kes_history_truncate BEFORE TRUNCATE ON {S}.history
  FOR EACH STATEMENT EXECUTE FUNCTION {S}.kes_history_kept();
)sql";

// One statement for any number of rows: unnest walks the seven arrays side by side, so element n
// of each makes row n. Times travel as text and are cast here; a null stays null until the trigger
// fills it.
constexpr char kInsertSql[] =
    "INSERT INTO {S}.history(revision, seq, at, who, action, guid, what) "
    "SELECT r, s, a::timestamptz, w, c, g, t FROM unnest($1::bigint[], $2::integer[], "
    "$3::text[], $4::text[], $5::text[], $6::text[], $7::text[]) AS e(r, s, a, w, c, g, t)";

// The columns of the rows to insert. The arrays must stay equally long, since unnest pads a
// shorter one with nulls, so whatever adds an entry adds one element to all seven.
class Rows {
public:
    // A loaded entry, kept as its document has it (for a role that may load).
    void Add(const CKesDPMHistoryEntry& entry, int seq) {
        revisions.Add(entry.revision);
        times.Add(entry.time);
        whos.Add(entry.who.ToUtf8());
        AddWhat(entry, seq);
    }
    // An entry of this save: revision, time and who are left to the server.
    void AddOfThisSave(const CKesDPMHistoryEntry& entry, int seq) {
        // Nulls rather than nothing, to keep these three arrays in step with the four that AddWhat
        // fills.
        revisions.AddNull();
        times.AddNull();
        whos.AddNull();
        AddWhat(entry, seq);
    }
    void AddWhat(const CKesDPMHistoryEntry& entry, int seq) {
        seqs.Add(seq);
        actions.Add(HistoryActionName(entry.action));
        guids.Add(entry.guid.ToUtf8());
        whats.Add(EncodeHistoryWhat(entry));
    }
    void Write(ServerConnection& conn) {
        // Each added entry puts an element in revisions, so its count stands for all the columns.
        if (revisions.Count() == 0) return;
        // The order here is that of $1 to $7 in kInsertSql.
        conn.Run(kInsertSql, Params()
                                 .AddBinary(revisions.Take())
                                 .AddBinary(seqs.Take())
                                 .AddBinary(times.Take())
                                 .AddBinary(whos.Take())
                                 .AddBinary(actions.Take())
                                 .AddBinary(guids.Take())
                                 .AddBinary(whats.Take()));
    }

private:
    ServerArray revisions{ServerArray::kInt8}, seqs{ServerArray::kInt4}, times{ServerArray::kText},
        whos{ServerArray::kText}, actions{ServerArray::kText}, guids{ServerArray::kText},
        whats{ServerArray::kText};
};

// Walks the rows from last to first: revisions 9, 8, 7 from the server come out as 7, 8, 9. The
// column numbers are those of both queries in ReadServerHistory, which must select the same six in
// the same order.
std::vector<CKesDPMHistoryEntry> Entries(const PGresult* result) {
    std::vector<CKesDPMHistoryEntry> entries;
    for (int row = PQntuples(result) - 1; row >= 0; --row) {
        CKesDPMHistoryEntry& entry = entries.emplace_back();
        entry.revision = std::atoll(PQgetvalue(result, row, 0));
        entry.time = PQgetvalue(result, row, 1);
        entry.who = CString::FromUtf8(PQgetvalue(result, row, 2));
        // An action name that is not recognised is shown as a set, so that the row still appears
        // in the history.
        if (!HistoryActionFromName(PQgetvalue(result, row, 3), entry.action))
            entry.action = CKesDPMHistoryAction::eSet;
        entry.guid = CString::FromUtf8(PQgetvalue(result, row, 4));
        DecodeHistoryWhat(PQgetvalue(result, row, 5), entry);
    }
    return entries;
}

}  // namespace

void CreateHistoryTable(ServerConnection& conn) { conn.RunScript(kHistorySql); }

bool HistoryTableExists(ServerConnection& conn) {
    // to_regclass gives null for a missing table instead of an error, so there is one row to read
    // either way.
    const ServerResult found =
        conn.Run("SELECT to_regclass($1) IS NOT NULL", Params().Add(conn.Qualified("history")));
    return std::string(PQgetvalue(found.get(), 0, 0)) == "t";
}

void WriteServerHistory(ServerConnection& conn, const ChangeSet& changes) {
    if (changes.loadedHistory != nullptr) {
        // The old rows go first, as their keys could equal those of loaded ones. The delete
        // trigger refuses this to a role without DELETE on libraries.
        conn.Run("DELETE FROM {S}.history");
        long long last = 0;
        for (const CKesDPMHistoryEntry& entry : *changes.loadedHistory)
            last = std::max(last, entry.revision);
        // The counter goes past the loaded revisions in the steps the server lets it take.
        for (;;) {
            // The check on meta refuses a step above 1000. From 5 with a last revision of 2400 the
            // counter goes to 1005, 2005 and 2401; then no row matches and the loop ends. It must
            // end above the last revision, because the insert trigger keeps only revisions below
            // the counter.
            const ServerResult moved = conn.Run(
                "UPDATE {S}.meta SET value = least(value + 1000, $1) WHERE key = 'generation' "
                "AND value < $1 RETURNING value",
                Params().Add(last + 1));
            if (PQntuples(moved.get()) == 0) break;
        }
        Rows loaded;
        // Numbers entries within their revision, in the document's order: revisions 3, 3, 4 get
        // seq 0, 1, 0.
        std::unordered_map<long long, int> seqs;
        for (const CKesDPMHistoryEntry& entry : *changes.loadedHistory)
            loaded.Add(entry, seqs[entry.revision]++);
        loaded.Write(conn);
    }
    Rows rows;
    // All entries of this save share one revision, so seq alone tells them apart and keeps their
    // order.
    int seq = 0;
    changes.history.ForEach(
        [&](const CKesDPMHistoryEntry& entry) { rows.AddOfThisSave(entry, seq++); });
    rows.Write(conn);
}

std::vector<CKesDPMHistoryEntry> ReadServerHistory(ServerConnection& conn,
                                                   const CKesDPMHistoryQuery& query) {
    // Newest first, so that a limit keeps the newest; turned round by Entries.
    const std::string since = query.since.empty() ? "-infinity" : query.since;
    // Zero or a negative limit becomes -1, which the query turns into LIMIT NULL, meaning no
    // limit.
    const long long limit = query.limit > 0 ? query.limit : -1;
    if (query.guid.IsEmpty()) {
        return Entries(conn.Run("SELECT revision, to_char(at AT TIME ZONE 'UTC', "
                                "'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"'), who, action, guid, what "
                                "FROM {S}.history WHERE at >= $1::timestamptz "
                                "ORDER BY revision DESC, seq DESC "
                                "LIMIT CASE WHEN $2::bigint < 0 THEN NULL ELSE $2::bigint END",
                                Params().Add(since).Add(limit))
                           .get());
    }
    // lower() on both sides ignores case and matches the expression of the history_guid index.
    return Entries(conn.Run("SELECT revision, to_char(at AT TIME ZONE 'UTC', "
                            "'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"'), who, action, guid, what "
                            "FROM {S}.history WHERE lower(guid) = lower($3) "
                            "AND at >= $1::timestamptz ORDER BY revision DESC, seq DESC "
                            "LIMIT CASE WHEN $2::bigint < 0 THEN NULL ELSE $2::bigint END",
                            Params().Add(since).Add(limit).Add(query.guid))
                       .get());
}

long long PruneServerHistory(ServerConnection& conn, const std::string& before,
                             long long& generation) {
    conn.Run("BEGIN");
    try {
        // Moved before the insert below, so that the record of the prune gets a revision of its
        // own.
        const ServerResult bumped = conn.Run(
            "UPDATE {S}.meta SET value = value + 1 WHERE key = 'generation' RETURNING value");
        // Set before the commit: if a later step throws, the caller holds a number that was rolled
        // back.
        generation = std::atoll(PQgetvalue(bumped.get(), 0, 0));
        // A row exactly at the given time stays.
        const ServerResult removed =
            conn.Run("DELETE FROM {S}.history WHERE at < $1::timestamptz", Params().Add(before));
        const long long pruned = std::atoll(PQcmdTuples(removed.get()));
        // Added after the delete, so the prune cannot remove its own record, and written even when
        // no row went.
        CKesDPMHistoryEntry entry;
        entry.action = CKesDPMHistoryAction::ePrune;
        entry.changes.push_back(PruneChange(before, pruned));
        Rows rows;
        rows.AddOfThisSave(entry, 0);
        rows.Write(conn);
        conn.Run("COMMIT");
        return pruned;
    } catch (const ServerError&) {
        // Undoes the counter, the delete and the record together before the error goes on to the
        // caller.
        conn.Rollback();
        throw;
    }
}

}  // namespace kesdpm
