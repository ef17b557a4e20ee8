#pragma once
// The store's tables in their schema on the server: made whole for a new store, and checked
// to be ours, of a format this program reads, before a store is read.

#include <string>

#include "server/ServerSql.h"

namespace kesdpm {

bool SchemaExists(ServerConnection& conn);

// Makes the schema and its tables, marked as ours, with their row rights and checks, inside
// the caller's transaction.
void CreateStoreTables(ServerConnection& conn);

// A store made before the tables had their row rights, their checks or its history gets
// them when a role that owns its tables opens it (in a transaction of its own); any other
// role finds it as it is. GUIDs that repeat already leave the store without the unique index until
// they do not.
void AddMissingServerRules(ServerConnection& conn);

// eOk when the schema holds a complete store of ours of a format this program reads; else
// eBadFile and `error` says why, naming the store as `shown`. Throws ServerError when the
// server fails.
KES::ErrorStatus CheckStoreTables(ServerConnection& conn, const std::string& shown,
                                  std::string& error);

}  // namespace kesdpm
