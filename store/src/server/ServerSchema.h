#pragma once
// The store's tables in their schema on the server: made whole for a new store, and checked
// to be ours, of a format this program reads, before a store is read.

#include <string>

#include "server/ServerSql.h"

namespace kesdpm {

bool SchemaExists(ServerConnection& conn);

// Which of a store's schema and tables are there, asked at once before anything is read.
struct StoreTablesFound {
    bool schema = false;
    bool meta = false;
    bool history = false;
};
StoreTablesFound FindStoreTables(ServerConnection& conn);

// Makes the schema and its tables, marked as ours, with their row rights and checks, inside
// the caller's transaction.
void CreateStoreTables(ServerConnection& conn);

// A store made before the tables had their row rights, their checks or its history gets
// them when a role that owns its tables opens it (in a transaction of its own); any other
// role finds it as it is. GUIDs that repeat already leave the store without the unique index until
// they do not. `history`: whether the history table was there; gives whether it is now.
bool AddMissingServerRules(ServerConnection& conn, bool history);

// eOk when the schema holds a complete store of ours of a format this program reads (`found`
// tells whether its meta table is there); else eBadFile and `error` says why, naming the
// store as `shown`. Throws ServerError when the server fails.
KES::ErrorStatus CheckStoreTables(ServerConnection& conn, const StoreTablesFound& found,
                                  const std::string& shown, std::string& error);

}  // namespace kesdpm
