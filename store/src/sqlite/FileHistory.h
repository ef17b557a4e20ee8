#pragma once
// The history rows of a store file (StoreSchema.h), inside the caller's transaction.

#include <sqlite3.h>

#include <string>
#include <vector>

#include "StoreBackend.h"

namespace kesdpm {

// Writes the entries of a save as revision `revision`, at `time`, by `who`; a change set that
// brings a loaded history first replaces every row with it. Gives the rows written.
int WriteFileHistory(sqlite3* db, const ChangeSet& changes, long long revision,
                     const std::string& time, const CString& who);
// The entries `query` asks for, oldest first; throws SqlError.
std::vector<CKesDPMHistoryEntry> ReadFileHistory(sqlite3* db, const CKesDPMHistoryQuery& query);
// Deletes the rows older than `before`; gives how many.
long long DeleteFileHistoryBefore(sqlite3* db, const std::string& before);

}  // namespace kesdpm
