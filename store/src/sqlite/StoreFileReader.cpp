#include "sqlite/StoreFileReader.h"

#include <algorithm>
#include <string>
#include <vector>

#include "sqlite/Sql.h"
#include "ValueCodec.h"

namespace kesdpm {

void StoreFileReader::ReadAll() {
    ReadLibraries();
    ReadCollections();
    ReadIncludes();
    ReadDefinitions();
    ReadProperties();
    ReadProducts();
    ReadRecords();
    ReadUnits();
    ReadTemplates();
}

CKesDPMLibraryManager* StoreFileReader::LibraryAt(const Statement& rows, int column) const {
    const auto found = m_libraries.find(rows.Id(column, "library key"));
    if (found == m_libraries.end()) ThrowDamaged("an entry names a library that is missing");
    return found->second;
}

CKesDPMDPD* StoreFileReader::DefinitionAt(const Statement& rows, int column) const {
    const auto found = m_dpds.find(rows.Id(column, "definition key"));
    if (found == m_dpds.end()) ThrowDamaged("an entry belongs to no definition");
    return found->second;
}

void StoreFileReader::NoteId(int id) {
    if (!m_propertyAndProductIds.insert(id).second) {
        ThrowDamaged("object id " + std::to_string(id) + " is used twice");
    }
}

void StoreFileReader::ReadLibraries() {
    Statement rows(m_pDb, "SELECT key, name FROM libraries ORDER BY seq");
    while (rows.Step()) {
        const int key = rows.Id(0, "library key");
        m_libraries[key] = m_content.AddLibrary(CString(rows.Text16(1)), key);
    }
}

void StoreFileReader::ReadCollections() {
    Statement rows(m_pDb, "SELECT key, library, name FROM dpcs ORDER BY library, seq");
    while (rows.Step()) {
        m_dpcs[rows.Id(0, "collection key")] =
            m_content.AddDPC(*LibraryAt(rows, 1), CString(rows.Text16(2)));
    }
}

void StoreFileReader::ReadIncludes() {
    Statement rows(m_pDb, "SELECT dpc, library_name FROM dpc_includes ORDER BY dpc, seq");
    while (rows.Step()) {
        const auto found = m_dpcs.find(rows.Id(0, "collection key"));
        if (found == m_dpcs.end()) ThrowDamaged("an include belongs to no collection");
        m_content.AddInclude(*found->second, CString(rows.Text16(1)));
    }
}

void StoreFileReader::ReadDefinitions() {
    Statement rows(m_pDb, "SELECT key, library, name FROM dpds ORDER BY library, seq");
    while (rows.Step()) {
        const int key = rows.Id(0, "definition key");
        CKesDPMDPD* dpd = m_content.AddDPD(*LibraryAt(rows, 1), CString(rows.Text16(2)), key);
        StoreAccess::Saved(*dpd) = true;
        m_dpds[key] = dpd;
    }
}

void StoreFileReader::ReadProperties() {
    Statement rows(m_pDb,
                   "SELECT id, dpd, alias, param, unit, default_value FROM properties "
                   "ORDER BY dpd, seq");
    while (rows.Step()) {
        const int id = rows.Id(0, "property id");
        NoteId(id);
        m_content.AddProperty(*DefinitionAt(rows, 1), id, CString(rows.Text16(2)),
                              CString(rows.Text16(3)), CString(rows.Text16(4)),
                              CString(rows.Text16(5)));
    }
}

void StoreFileReader::ReadProducts() {
    Statement rows(m_pDb, "SELECT id, dpd FROM products ORDER BY dpd, seq");
    while (rows.Step()) {
        const int id = rows.Id(0, "product id");
        NoteId(id);
        m_content.AddProduct(*DefinitionAt(rows, 1), id);
    }
}

void StoreFileReader::ReadRecords() {
    // Read in the table's own order, the cheapest, then put each list in place order.
    struct Placed {
        long long pos;
        CKesDPM_DPD_Serial* serial;
    };
    std::unordered_map<CKesDPMDPD*, std::vector<Placed>> lists;
    Statement rows(m_pDb, "SELECT id, dpd, pos, guid, product, shape, image, vals FROM serials");
    while (rows.Step()) {
        const int id = rows.Id(0, "record id");
        const auto owner = m_dpds.find(rows.Id(1, "definition key"));
        const std::u16string_view guid = rows.Text16(3);
        const auto [bytes, size] = rows.Blob(7);
        if (owner == m_dpds.end()) {
            m_content.LeaveOut(id, guid, CString(), "it belongs to no definition");
            continue;
        }
        const CString& definition = StoreAccess::Name(*owner->second);
        if (m_propertyAndProductIds.count(id) != 0) {
            m_content.LeaveOut(id, guid, definition, "its id is a property's or a product's");
            continue;
        }
        if (!ValuesReadable(bytes, size)) {
            m_content.LeaveOut(id, guid, definition, "its values are unreadable");
            continue;
        }
        CKesDPM_DPD_Serial* serial = m_content.MakeSerial(id);
        StoreAccess::SetIds(*serial, rows.Id(4, "product id"), rows.Id(5, "shape id"),
                            rows.Id(6, "image id"));
        DecodeValues(bytes, size, guid, *serial);
        lists[owner->second].push_back({rows.Int64(2), serial});
    }
    for (auto& [dpd, placed] : lists) {
        std::sort(placed.begin(), placed.end(),
                  [](const Placed& a, const Placed& b) { return a.pos < b.pos; });
        auto& serials = StoreAccess::Serials(*dpd);
        auto& saved = StoreAccess::SavedSerials(*dpd);
        serials.reserve(placed.size());
        saved.reserve(placed.size());
        for (const Placed& p : placed) {
            serials.push_back(p.serial);
            saved.push_back(p.serial);
            StoreAccess::SetOwner(*p.serial, *dpd);
        }
    }
}

void StoreFileReader::ReadUnits() {
    Statement rows(m_pDb, "SELECT unit, symbol FROM units ORDER BY seq");
    while (rows.Step()) m_content.AddUnit(CString(rows.Text16(0)), CString(rows.Text16(1)));
}

void StoreFileReader::ReadTemplates() {
    Statement rows(m_pDb, "SELECT name FROM templates ORDER BY seq");
    while (rows.Step()) m_content.AddTemplate(CString(rows.Text16(0)));
}

}  // namespace kesdpm
