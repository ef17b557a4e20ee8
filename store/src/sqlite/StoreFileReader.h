#pragma once
// Reads every table of a store file into an empty content, one step per table, inside the
// caller's read transaction. Throws SqlError, damage included: a row that names a missing
// library or definition, an object id used twice. A record that cannot be read (unreadable
// values, no definition, the id of a property or a product) is left out of the content
// instead (StoreContent::LeaveOut).

#include <sqlite3.h>

#include <unordered_map>
#include <unordered_set>

#include "StoreContent.h"

namespace kesdpm {

class Statement;

class StoreFileReader {
public:
    StoreFileReader(sqlite3* db, StoreContent& content) : m_pDb(db), m_content(content) {}

    void ReadAll();

private:
    void ReadLibraries();
    void ReadCollections();
    void ReadIncludes();
    void ReadDefinitions();
    void ReadProperties();
    void ReadProducts();
    void ReadRecords();
    void ReadUnits();
    void ReadTemplates();

    CKesDPMLibraryManager* LibraryAt(const Statement& rows, int column) const;
    CKesDPMDPD* DefinitionAt(const Statement& rows, int column) const;
    // Ids are unique in the store; SQLite's keys make them so within a table only.
    void NoteId(int id);

    sqlite3* m_pDb;
    StoreContent& m_content;
    std::unordered_map<int, CKesDPMLibraryManager*> m_libraries;
    std::unordered_map<int, CKesDPMDPC*> m_dpcs;
    std::unordered_map<int, CKesDPMDPD*> m_dpds;
    std::unordered_set<int> m_propertyAndProductIds;
};

}  // namespace kesdpm
