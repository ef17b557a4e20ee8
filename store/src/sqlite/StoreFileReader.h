#pragma once
// Reads every table of a store file into an empty content, one step per table, inside the
// caller's read transaction. Throws SqlError, damage included: rows that do not fit together
// and a content the checks of every reader refuse (ContentRows). A record that cannot be
// read (unreadable values, no definition, the id of a property or a product) is left out of
// the content instead (StoreContent::LeaveOut).

#include <sqlite3.h>

#include "ContentRows.h"
#include "StoreContent.h"

namespace kesdpm {

class Statement;

class StoreFileReader {
public:
    StoreFileReader(sqlite3* db, StoreContent& content)
        : m_pDb(db), m_content(content), m_rows(content) {}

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

    sqlite3* m_pDb;
    StoreContent& m_content;
    ContentRows m_rows;
};

}  // namespace kesdpm
