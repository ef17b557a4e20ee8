#pragma once
// What both backends' readers share: a store's tables read one at a time, in the order that
// lets each row find what it names, into one ContentRows, and the whole content checked at
// the end. Each backend reads its own rows and tells a ContentDamage as its own damage.

#include "ContentRows.h"
#include "StoreContent.h"

namespace kesdpm {

class TableReader {
public:
    TableReader(const TableReader&) = delete;
    TableReader& operator=(const TableReader&) = delete;

protected:
    explicit TableReader(StoreContent& content) : m_rows(content) {}
    virtual ~TableReader() = default;

    // Every table, then the checks; throws ContentDamage.
    void ReadTables();

    virtual void ReadLibraries() = 0;
    virtual void ReadCollections() = 0;
    virtual void ReadIncludes() = 0;
    virtual void ReadDefinitions() = 0;
    virtual void ReadProperties() = 0;
    virtual void ReadProducts() = 0;
    virtual void ReadRecords() = 0;
    virtual void ReadUnits() = 0;
    virtual void ReadTemplates() = 0;

    ContentRows m_rows;
};

}  // namespace kesdpm
