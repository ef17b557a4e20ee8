#pragma once
// The tables of a store file, as this version makes them and accepts them.

#include <cstdint>

namespace kesdpm {

// 'KESD': marks a file as a store of ours, beside SQLite's own header.
inline constexpr std::int32_t kApplicationId = 0x4B455344;
// The schema this code reads and writes; a file with a larger one was made by a newer
// version and is refused rather than misread. Schema 1 (version 0.1.0, no history) is read
// as it is and becomes schema 2 with its first save.
inline constexpr int kSchemaVersion = 2;
inline constexpr int kSchemaWithoutHistory = 1;

static_assert(kApplicationId == 1262834500 && kSchemaVersion == 2,
              "kIdentity spells out both numbers");
inline constexpr char kIdentity[] = "PRAGMA application_id = 1262834500; PRAGMA user_version = 2";
inline constexpr char kUpgradedVersion[] = "PRAGMA user_version = 2";

// The tables of schema 1, which schema 2 keeps as they are.
inline constexpr char kSchemaWithoutHistoryTables[] = R"sql(
CREATE TABLE meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE libraries(key INTEGER PRIMARY KEY, seq INTEGER NOT NULL, name TEXT NOT NULL);
CREATE TABLE dpcs(key INTEGER PRIMARY KEY, library INTEGER NOT NULL, seq INTEGER NOT NULL,
                  name TEXT NOT NULL);
CREATE TABLE dpc_includes(dpc INTEGER NOT NULL, seq INTEGER NOT NULL,
                          library_name TEXT NOT NULL, PRIMARY KEY(dpc, seq)) WITHOUT ROWID;
CREATE TABLE dpds(key INTEGER PRIMARY KEY, library INTEGER NOT NULL, seq INTEGER NOT NULL,
                  name TEXT NOT NULL);
CREATE TABLE properties(id INTEGER PRIMARY KEY, dpd INTEGER NOT NULL, seq INTEGER NOT NULL,
                        alias TEXT NOT NULL, param TEXT NOT NULL, unit TEXT NOT NULL,
                        default_value TEXT NOT NULL);
CREATE TABLE products(id INTEGER PRIMARY KEY, dpd INTEGER NOT NULL, seq INTEGER NOT NULL);
-- One row per record; its values in one column (see EncodeValues). A record's place is
-- (dpd, pos): positions only grow, so deleting or appending touches only those records.
CREATE TABLE serials(id INTEGER PRIMARY KEY, dpd INTEGER NOT NULL, pos INTEGER NOT NULL,
                     guid TEXT NOT NULL, product INTEGER NOT NULL, shape INTEGER NOT NULL,
                     image INTEGER NOT NULL, vals BLOB NOT NULL);
CREATE UNIQUE INDEX serials_place ON serials(dpd, pos);
CREATE TABLE units(seq INTEGER PRIMARY KEY, unit TEXT NOT NULL, symbol TEXT NOT NULL);
CREATE TABLE templates(seq INTEGER PRIMARY KEY, name TEXT NOT NULL);
INSERT INTO meta(key, value) VALUES('generation', 0);
)sql";

// One row per material a save changed (one per library for a load or a prune), written in
// the save's transaction: `revision` is the save counter after it, `what` the changes and
// the material's state (HistoryCodec.h). GUIDs match in any letter case, as the readers
// find materials.
inline constexpr char kHistoryTables[] = R"sql(
CREATE TABLE history(revision INTEGER NOT NULL, seq INTEGER NOT NULL, at TEXT NOT NULL,
                     who TEXT NOT NULL, action TEXT NOT NULL, guid TEXT NOT NULL COLLATE NOCASE,
                     what TEXT NOT NULL, PRIMARY KEY(revision, seq)) WITHOUT ROWID;
CREATE INDEX history_guid ON history(guid, revision);
)sql";

}  // namespace kesdpm
