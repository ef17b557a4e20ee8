#include "ServerSchema.h"

#include <cstdlib>
#include <unordered_map>

namespace kesdpm {
namespace {

// The same identity the store file carries: 'KESD', and the format of the tables.
constexpr long long kApplicationId = 0x4B455344;
constexpr long long kFormatVersion = 1;

constexpr char kSchemaSql[] = R"sql(
CREATE TABLE {S}.meta(key text PRIMARY KEY, value bigint NOT NULL);
CREATE TABLE {S}.libraries(key integer PRIMARY KEY, seq integer NOT NULL, name text NOT NULL);
CREATE TABLE {S}.dpcs(key integer PRIMARY KEY, library integer NOT NULL, seq integer NOT NULL,
                      name text NOT NULL);
CREATE TABLE {S}.dpc_includes(dpc integer NOT NULL, seq integer NOT NULL,
                              library_name text NOT NULL, PRIMARY KEY(dpc, seq));
CREATE TABLE {S}.dpds(key integer PRIMARY KEY, library integer NOT NULL, seq integer NOT NULL,
                      name text NOT NULL);
CREATE TABLE {S}.properties(id integer PRIMARY KEY, dpd integer NOT NULL, seq integer NOT NULL,
                            alias text NOT NULL, param text NOT NULL, unit text NOT NULL,
                            default_value text NOT NULL);
CREATE TABLE {S}.products(id integer PRIMARY KEY, dpd integer NOT NULL, seq integer NOT NULL);
-- version: from the versions sequence at every write of the record, so that a program
-- saving over what it read can tell whether anyone wrote the record since. user_name: the
-- name of a user material, unique within its definition.
CREATE TABLE {S}.serials(id integer PRIMARY KEY, dpd integer NOT NULL, pos bigint NOT NULL,
                         guid text NOT NULL, product integer NOT NULL, shape integer NOT NULL,
                         image integer NOT NULL, vals bytea NOT NULL, version bigint NOT NULL,
                         user_name text,
                         CONSTRAINT serials_place UNIQUE(dpd, pos));
CREATE UNIQUE INDEX serials_user_name ON {S}.serials(dpd, user_name) WHERE user_name IS NOT NULL;
CREATE TABLE {S}.units(seq integer PRIMARY KEY, unit text NOT NULL, symbol text NOT NULL);
CREATE TABLE {S}.templates(seq integer PRIMARY KEY, name text NOT NULL);
CREATE SEQUENCE {S}.versions;
CREATE SEQUENCE {S}.object_ids INCREMENT BY 64 MINVALUE 0 START WITH 0;
)sql";

// The grants say which tables a role may write; the rows say which of them. A role that may
// change the whole library (DELETE on libraries: the owner and the librarians) writes any
// row; any other role writes only the user materials, the user library's definitions and
// the save counter, and may lock the epoch as every save does. Reading stays with the
// SELECT grant. The owner and superusers bypass these rows anyway. The test of the whole
// library finds the libraries table through its row type, so that no schema name is
// spelt in a literal. The script can run again: a second owner that upgrades at the same
// moment replaces the policies the first made.
constexpr char kRowRightsSql[] = R"sql(
ALTER TABLE {S}.meta ENABLE ROW LEVEL SECURITY;
ALTER TABLE {S}.dpds ENABLE ROW LEVEL SECURITY;
ALTER TABLE {S}.serials ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS kes_reads ON {S}.meta;
DROP POLICY IF EXISTS kes_writes ON {S}.meta;
DROP POLICY IF EXISTS kes_reads ON {S}.dpds;
DROP POLICY IF EXISTS kes_writes ON {S}.dpds;
DROP POLICY IF EXISTS kes_reads ON {S}.serials;
DROP POLICY IF EXISTS kes_writes ON {S}.serials;
CREATE POLICY kes_reads ON {S}.meta FOR SELECT USING (true);
CREATE POLICY kes_writes ON {S}.meta
  USING (has_table_privilege((SELECT t.typrelid FROM pg_catalog.pg_type t
                              WHERE t.oid = pg_catalog.pg_typeof(NULL::{S}.libraries)), 'DELETE')
         OR key IN ('epoch', 'generation'))
  WITH CHECK (has_table_privilege((SELECT t.typrelid FROM pg_catalog.pg_type t
                                   WHERE t.oid = pg_catalog.pg_typeof(NULL::{S}.libraries)),
                                  'DELETE')
              OR key = 'generation');
CREATE POLICY kes_reads ON {S}.dpds FOR SELECT USING (true);
CREATE POLICY kes_writes ON {S}.dpds
  USING (has_table_privilege((SELECT t.typrelid FROM pg_catalog.pg_type t
                              WHERE t.oid = pg_catalog.pg_typeof(NULL::{S}.libraries)), 'DELETE')
         OR library IN (SELECT l.key FROM {S}.libraries l WHERE l.name = 'User'));
CREATE POLICY kes_reads ON {S}.serials FOR SELECT USING (true);
CREATE POLICY kes_writes ON {S}.serials
  USING (has_table_privilege((SELECT t.typrelid FROM pg_catalog.pg_type t
                              WHERE t.oid = pg_catalog.pg_typeof(NULL::{S}.libraries)), 'DELETE')
         OR dpd IN (SELECT d.key FROM {S}.dpds d JOIN {S}.libraries l ON l.key = d.library
                    WHERE l.name = 'User'));
)sql";

// Whether the three tables have their row rights, and whether this role owns them all.
constexpr char kRowRightsStateSql[] = R"sql(
SELECT bool_and(c.relrowsecurity)
         AND (SELECT count(*) FROM pg_catalog.pg_policy p
              WHERE p.polrelid IN ($1::regclass, $2::regclass, $3::regclass)
                AND p.polname IN ('kes_reads', 'kes_writes')) = 6,
       bool_and(pg_catalog.pg_has_role(c.relowner, 'USAGE'))
FROM pg_catalog.pg_class c WHERE c.oid IN ($1::regclass, $2::regclass, $3::regclass)
)sql";

}  // namespace

bool SchemaExists(ServerConnection& conn) {
    return PQntuples(conn.Run("SELECT 1 FROM pg_namespace WHERE nspname = $1",
                              Params().Add(conn.Schema()))
                         .get()) > 0;
}

void CreateStoreTables(ServerConnection& conn) {
    conn.Run("CREATE SCHEMA {S}");
    conn.RunScript(kSchemaSql);
    conn.Run(
        "INSERT INTO {S}.meta(key, value) VALUES('application_id', $1), "
        "('format', $2), ('generation', 0), ('epoch', 0)",
        Params().Add(kApplicationId).Add(kFormatVersion));
    conn.RunScript(kRowRightsSql);
}

void AddMissingRowRights(ServerConnection& conn) {
    const ServerResult state = conn.Run(kRowRightsStateSql, Params()
                                                                .Add(conn.Qualified("meta"))
                                                                .Add(conn.Qualified("dpds"))
                                                                .Add(conn.Qualified("serials")));
    const auto yes = [&](int column) {
        return std::string(PQgetvalue(state.get(), 0, column)) == "t";
    };
    if (yes(0) || !yes(1)) return;
    try {
        conn.Run("BEGIN");
        // Every save locks meta first, then the others: in that order no save and this wait
        // for each other in a circle. A save ends within moments; whatever holds a table
        // longer (a dump, say) is not waited for, nor made to wait every other program.
        conn.Run("SET LOCAL lock_timeout = '2s'");
        conn.Run("LOCK TABLE {S}.meta, {S}.dpds, {S}.serials IN ACCESS EXCLUSIVE MODE");
        conn.RunScript(kRowRightsSql);
        conn.Run("COMMIT");
    } catch (const ServerError&) {
        conn.Rollback();
        // A table held too long, a server that only reads: the store serves as it is, and
        // the owner's next open tries again.
        if (!conn.IsConnected()) throw;
    }
}

KES::ErrorStatus CheckStoreTables(ServerConnection& conn, const std::string& shown,
                                  std::string& error) {
    const std::string notOurs = "'" + shown + "' is not a KesMaterial store (schema \"" +
                                conn.Schema() + "\" belongs to another program)";
    const ServerResult meta =
        conn.Run("SELECT to_regclass($1)", Params().Add(conn.Qualified("meta")));
    if (PQgetisnull(meta.get(), 0, 0) != 0) {
        error = notOurs;
        return KES::eBadFile;
    }
    const ServerResult rows = conn.Run("SELECT key, value::text FROM {S}.meta");
    std::unordered_map<std::string, long long> values;
    for (int row = 0; row < PQntuples(rows.get()); ++row) {
        values[PQgetvalue(rows.get(), row, 0)] = std::atoll(PQgetvalue(rows.get(), row, 1));
    }
    if (values["application_id"] != kApplicationId) {
        error = notOurs;
        return KES::eBadFile;
    }
    const long long format = values["format"];
    if (format > kFormatVersion) {
        error = "'" + shown + "' was written by a newer version of KesMaterial (store format " +
                std::to_string(format) + "; this program reads format " +
                std::to_string(kFormatVersion) + ")";
        return KES::eBadFile;
    }
    if (format < kFormatVersion || values.count("generation") == 0) {
        error = "'" + shown + "' is not a complete KesMaterial store";
        return KES::eBadFile;
    }
    return KES::eOk;
}

}  // namespace kesdpm
