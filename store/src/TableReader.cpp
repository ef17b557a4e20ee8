#include "TableReader.h"

namespace kesdpm {

void TableReader::ReadTables() {
    ReadLibraries();
    ReadCollections();
    ReadIncludes();
    ReadDefinitions();
    ReadProperties();
    ReadProducts();
    ReadRecords();
    ReadUnits();
    ReadTemplates();
    m_rows.Finish();
}

}  // namespace kesdpm
