#pragma once
// The history of a store on the server: its table and rules, and its rows. Who and when are
// the server's own (a trigger fills them in, whatever the client sends), and only a role that
// may change the whole library (the librarian) deletes rows; nobody changes one.

#include <string>
#include <vector>

#include "server/ServerSql.h"
#include "StoreBackend.h"

namespace kesdpm {

// The history table with its rules, inside the caller's transaction; can run again.
void CreateHistoryTable(ServerConnection& conn);
bool HistoryTableExists(ServerConnection& conn);

// Writes the entries of a save, inside its transaction, after the save counter was moved on
// (the server gives them the counter's value as their revision). A change set that brings a
// loaded history first replaces every row with it, moving the counter past its revisions.
void WriteServerHistory(ServerConnection& conn, const ChangeSet& changes);
std::vector<CKesDPMHistoryEntry> ReadServerHistory(ServerConnection& conn,
                                                   const CKesDPMHistoryQuery& query);
// Deletes the rows older than `before` and records it, in a transaction of its own that moves
// the save counter on; gives how many went and the counter after it.
long long PruneServerHistory(ServerConnection& conn, const std::string& before,
                             long long& generation);

}  // namespace kesdpm
