#pragma once
// What the SQLite backend checks of a file before it reads or writes it: that it is a
// store of ours, of this version, whole, and writable.

#include <sqlite3.h>

#include <string>

#include "kesdpm/KesTypes.h"

namespace kesdpm {

std::string Quoted(const std::string& path);

// The header read with plain read(2), before SQLite touches the file.
KES::ErrorStatus CheckHeader(const std::string& path, std::string& error);
// The same through SQLite, then the schema word for word and the file's size; gives the
// file's schema (kSchemaVersion, or kSchemaWithoutHistory for a store of 0.1.0); throws
// SqlError.
int CheckIdentity(sqlite3* db, const std::string& path);
// Why a file cannot take a save, before SQLite tries.
KES::ErrorStatus CheckWritable(const std::string& path, std::string& reason);
// After a failed save: the path holds no store any more (removed, or something else put in
// its place), so that nothing a retry could do would save there.
bool IsStoreGone(const std::string& path, std::string& reason);

// Settings for writing; only ever applied to a file that passed CheckIdentity.
void ConfigureWriting(sqlite3* db);
// The file's save counter; throws SqlError.
long long ReadGeneration(sqlite3* db);

}  // namespace kesdpm
