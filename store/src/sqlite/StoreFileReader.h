#pragma once
// Reads every table of a store file into an empty content, one step per table, inside the
// caller's read transaction. Throws SqlError, damage included: rows that do not fit together
// and a content the checks of every reader refuse (ContentRows). A record that cannot be
// read (unreadable values, no definition, the id of a property or a product) is left out of
// the content instead (StoreContent::LeaveOut).

#include <sqlite3.h>

#include "TableReader.h"
#include "StoreContent.h"

namespace kesdpm {

class Statement;

class StoreFileReader final : public TableReader {
public:
    StoreFileReader(sqlite3* db, StoreContent& content)
        : TableReader(content), m_pDb(db), m_content(content) {}

    void ReadAll();

private:
    void ReadLibraries() override;
    void ReadCollections() override;
    void ReadIncludes() override;
    void ReadDefinitions() override;
    void ReadProperties() override;
    void ReadProducts() override;
    void ReadRecords() override;
    void ReadUnits() override;
    void ReadTemplates() override;

    sqlite3* m_pDb;
    StoreContent& m_content;
};

}  // namespace kesdpm
