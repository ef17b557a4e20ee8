#include "server/ServerSchema.h"

#include <cstdlib>
#include <unordered_map>

#include "server/ServerHistory.h"

namespace kesdpm {
namespace {

// The same identity the store file carries: 'KESD', and the format of the tables. Format 1
// (0.1.0) has no history; its owner's next open adds it.
constexpr long long kApplicationId = 0x4B455344;
constexpr long long kFormatVersion = 2;
constexpr long long kFormatWithoutHistory = 1;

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

// What no program of ours writes, refused by the server whoever sends it: values that are not
// in the store's encoding (ValueCodec.cpp; every reader would leave the record out), a GUID
// that another record has (unique index), a place or a definition's key at the end of its
// range (the next append or definition would overflow), and a save counter that jumps or
// goes back. A GUID that is new or changed must
// be in the form our GUID maker writes, unless the role may change the whole library: a librarian's
// load keeps the GUIDs of its document, and older stores hold other texts. The functions run in the
// writer's session, so they name their own search_path: a role's own functions or operators must
// not stand in for the catalogue's. The script can run again, as the row rights' can.
constexpr char kChecksSql[] = R"sql(
CREATE OR REPLACE FUNCTION {S}.kes_check_serial() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $kes$
DECLARE
  inserted boolean := TG_OP = 'INSERT';
  v bytea;
  size integer;
  count integer;
  units integer;
  last bigint := 0;
  ends bigint;
  at integer := 8;
BEGIN
  -- As DecodeReadableValues reads them: u32 count, count x (i32 column, u32 end), UTF-16 texts.
  IF inserted OR NEW.vals IS DISTINCT FROM OLD.vals THEN
    v := NEW.vals;
    size := length(v);
    -- A count of 2^24 or more slots would need 128 MB of values.
    IF size >= 4 AND get_byte(v, 3) = 0 THEN
      count := get_byte(v, 0) + get_byte(v, 1) * 256 + get_byte(v, 2) * 65536;
      IF (size - 4) / 8 >= count AND (size - 4 - count * 8) % 2 = 0 THEN
        units := (size - 4 - count * 8) / 2;
        FOR i IN 1..count LOOP
          ends := get_byte(v, at) + get_byte(v, at + 1) * 256 + get_byte(v, at + 2) * 65536
                  + get_byte(v, at + 3)::bigint * 16777216;
          EXIT WHEN ends < last OR ends > units;
          last := ends;
          at := at + 8;
        END LOOP;
      END IF;
    END IF;
    IF units IS NULL OR last <> units OR at <> 8 + count * 8 THEN
      RAISE EXCEPTION 'the values of record % (GUID %) are not in the encoding of KesMaterial',
        NEW.id, NEW.guid USING ERRCODE = 'check_violation';
    END IF;
  END IF;
  IF (inserted OR NEW.guid IS DISTINCT FROM OLD.guid)
     AND NEW.guid !~ '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'
     AND NOT has_table_privilege(format('%I.libraries', TG_TABLE_SCHEMA), 'DELETE') THEN
    RAISE EXCEPTION 'the GUID % of record % is not in the form KesMaterial writes (lower-case '
      'hexadecimal digits 8-4-4-4-12)', NEW.guid, NEW.id USING ERRCODE = 'check_violation';
  END IF;
  -- A save places a record at most a step of 2^16 past the others (ServerWriter.cpp), so
  -- places stay far below 2^48 in any real use. Beyond it a place must follow the others
  -- closely; the look at them is kept from every ordinary write, and from a load, whose
  -- deleted rows that look would have to step over.
  IF (inserted OR NEW.pos IS DISTINCT FROM OLD.pos OR NEW.dpd IS DISTINCT FROM OLD.dpd)
     AND (NEW.pos < 0 OR (NEW.pos >= 281474976710656
                          AND NEW.pos > (SELECT coalesce(max(s.pos), -1) FROM {S}.serials s
                                         WHERE s.dpd = NEW.dpd AND s.id <> NEW.id) + 16777216))
  THEN
    RAISE EXCEPTION 'record % (GUID %) cannot take the place %', NEW.id, NEW.guid, NEW.pos
      USING ERRCODE = 'check_violation';
  END IF;
  RETURN NEW;
END
$kes$;
CREATE OR REPLACE FUNCTION {S}.kes_check_dpd() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $kes$
BEGIN
  -- A program takes the key after the largest one (libraries and definitions count alike):
  -- one far beyond would leave the next definition no key.
  IF (TG_OP = 'INSERT' OR NEW.key IS DISTINCT FROM OLD.key)
     AND (NEW.key < 1 OR NEW.key > (SELECT coalesce(max(k.key), 0) FROM
                                      (SELECT l.key FROM {S}.libraries l UNION ALL
                                       SELECT d.key FROM {S}.dpds d WHERE d.key <> NEW.key) k)
                                   + 1000) THEN
    RAISE EXCEPTION 'definition % cannot take the key %', NEW.name, NEW.key
      USING ERRCODE = 'check_violation';
  END IF;
  RETURN NEW;
END
$kes$;
CREATE OR REPLACE FUNCTION {S}.kes_check_meta() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $kes$
BEGIN
  IF OLD.key IN ('generation', 'epoch')
     AND (NEW.key IS DISTINCT FROM OLD.key OR NEW.value <= OLD.value
          OR NEW.value > OLD.value + 1000) THEN
    RAISE EXCEPTION 'the store''s counter % only counts forward, from % to at most %', OLD.key,
      OLD.value, OLD.value + 1000 USING ERRCODE = 'check_violation';
  END IF;
  RETURN NEW;
END
$kes$;
DROP TRIGGER IF EXISTS kes_check ON {S}.serials;
CREATE TRIGGER kes_check BEFORE INSERT OR UPDATE ON {S}.serials
  FOR EACH ROW EXECUTE FUNCTION {S}.kes_check_serial();
DROP TRIGGER IF EXISTS kes_check ON {S}.dpds;
CREATE TRIGGER kes_check BEFORE INSERT OR UPDATE ON {S}.dpds
  FOR EACH ROW EXECUTE FUNCTION {S}.kes_check_dpd();
DROP TRIGGER IF EXISTS kes_check ON {S}.meta;
CREATE TRIGGER kes_check BEFORE UPDATE ON {S}.meta
  FOR EACH ROW EXECUTE FUNCTION {S}.kes_check_meta();
)sql";

// The GUIDs of an older store may repeat already: then it does without the unique index
// until they no longer do.
constexpr char kRepeatedGuidsSql[] =
    "SELECT EXISTS (SELECT 1 FROM {S}.serials GROUP BY guid HAVING count(*) > 1)";
constexpr char kUniqueGuidsSql[] =
    "CREATE UNIQUE INDEX IF NOT EXISTS serials_guid ON {S}.serials(guid)";

// Whether the three tables have their row rights, whether this role owns them all, whether
// the checks are in place, and whether the GUIDs are kept unique.
constexpr char kServerRulesStateSql[] = R"sql(
SELECT bool_and(c.relrowsecurity)
         AND (SELECT count(*) FROM pg_catalog.pg_policy p
              WHERE p.polrelid IN ($1::regclass, $2::regclass, $3::regclass)
                AND p.polname IN ('kes_reads', 'kes_writes')) = 6,
       bool_and(pg_catalog.pg_has_role(c.relowner, 'USAGE')),
       (SELECT count(*) FROM pg_catalog.pg_trigger t
        WHERE t.tgrelid IN ($1::regclass, $2::regclass, $3::regclass)
          AND t.tgname = 'kes_check') = 3,
       pg_catalog.to_regclass($4) IS NOT NULL
FROM pg_catalog.pg_class c WHERE c.oid IN ($1::regclass, $2::regclass, $3::regclass)
)sql";

bool GuidsRepeat(ServerConnection& conn) {
    return std::string(PQgetvalue(conn.Run(kRepeatedGuidsSql).get(), 0, 0)) == "t";
}

}  // namespace

bool SchemaExists(ServerConnection& conn) {
    return PQntuples(conn.Run("SELECT 1 FROM pg_namespace WHERE nspname = $1",
                              Params().Add(conn.Schema()))
                         .get()) > 0;
}

StoreTablesFound FindStoreTables(ServerConnection& conn) {
    const ServerResult found = conn.Run(
        "SELECT EXISTS(SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = $1), "
        "pg_catalog.to_regclass($2) IS NOT NULL, pg_catalog.to_regclass($3) IS NOT NULL",
        Params().Add(conn.Schema()).Add(conn.Qualified("meta")).Add(conn.Qualified("history")));
    const auto yes = [&](int column) {
        return std::string(PQgetvalue(found.get(), 0, column)) == "t";
    };
    return {yes(0), yes(1), yes(2)};
}

void CreateStoreTables(ServerConnection& conn) {
    conn.Run("CREATE SCHEMA {S}");
    conn.RunScript(kSchemaSql);
    conn.Run(
        "INSERT INTO {S}.meta(key, value) VALUES('application_id', $1), "
        "('format', $2), ('generation', 0), ('epoch', 0)",
        Params().Add(kApplicationId).Add(kFormatVersion));
    conn.RunScript(kRowRightsSql);
    conn.RunScript(kChecksSql);
    conn.Run(kUniqueGuidsSql);
    CreateHistoryTable(conn);
}

bool AddMissingServerRules(ServerConnection& conn, bool history) {
    const ServerResult state =
        conn.Run(kServerRulesStateSql, Params()
                                           .Add(conn.Qualified("meta"))
                                           .Add(conn.Qualified("dpds"))
                                           .Add(conn.Qualified("serials"))
                                           .Add(conn.Qualified("serials_guid")));
    const auto yes = [&](int column) {
        return std::string(PQgetvalue(state.get(), 0, column)) == "t";
    };
    const bool rowRights = yes(0);
    const bool owner = yes(1);
    const bool checks = yes(2);
    const bool uniqueGuids = yes(3);
    if (!owner || (rowRights && checks && history && (uniqueGuids || GuidsRepeat(conn))))
        return history;
    try {
        conn.Run("BEGIN");
        // Every save locks meta first, then the others: in that order no save and this wait
        // for each other in a circle. A save ends within moments; whatever holds a table
        // longer (a dump, say) is not waited for, nor made to wait every other program.
        conn.Run("SET LOCAL lock_timeout = '2s'");
        conn.Run("LOCK TABLE {S}.meta, {S}.dpds, {S}.serials IN ACCESS EXCLUSIVE MODE");
        conn.RunScript(kRowRightsSql);
        conn.RunScript(kChecksSql);
        if (!GuidsRepeat(conn)) conn.Run(kUniqueGuidsSql);
        if (!history) {
            // From here programs of 0.1.0 refuse the store, which they would save without
            // history.
            CreateHistoryTable(conn);
            conn.Run("UPDATE {S}.meta SET value = $1 WHERE key = 'format'",
                     Params().Add(kFormatVersion));
        }
        conn.Run("COMMIT");
        return true;
    } catch (const ServerError&) {
        conn.Rollback();
        // A table held too long, a server that only reads: the store serves as it is, and
        // the owner's next open tries again.
        if (!conn.IsConnected()) throw;
    }
    return history;
}

KES::ErrorStatus CheckStoreTables(ServerConnection& conn, const StoreTablesFound& found,
                                  const std::string& shown, std::string& error) {
    const std::string notOurs = "'" + shown + "' is not a KesMaterial store (schema \"" +
                                conn.Schema() + "\" belongs to another program)";
    if (!found.meta) {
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
    if (format < kFormatWithoutHistory || values.count("generation") == 0) {
        error = "'" + shown + "' is not a complete KesMaterial store";
        return KES::eBadFile;
    }
    return KES::eOk;
}

}  // namespace kesdpm
