#include "sqlite/StoreFileReader.h"

#include <algorithm>
#include <string>
#include <vector>

#include "sqlite/Sql.h"
#include "ValueCodec.h"

namespace kesdpm {

void StoreFileReader::ReadAll() {
    try {
        ReadTables();
    } catch (const ContentDamage& damage) {
        ThrowDamaged(damage.fault);
    }
}

void StoreFileReader::ReadLibraries() {
    Statement rows(m_pDb, "SELECT key, name FROM libraries ORDER BY seq");
    while (rows.Step()) m_rows.Library(rows.Id(0, "library key"), CString(rows.Text16(1)));
}

void StoreFileReader::ReadCollections() {
    Statement rows(m_pDb, "SELECT key, library, name FROM dpcs ORDER BY library, seq");
    while (rows.Step()) {
        m_rows.Collection(rows.Id(0, "collection key"), rows.Id(1, "library key"),
                          CString(rows.Text16(2)));
    }
}

void StoreFileReader::ReadIncludes() {
    Statement rows(m_pDb, "SELECT dpc, library_name FROM dpc_includes ORDER BY dpc, seq");
    while (rows.Step()) m_rows.Include(rows.Id(0, "collection key"), CString(rows.Text16(1)));
}

void StoreFileReader::ReadDefinitions() {
    Statement rows(m_pDb, "SELECT key, library, name FROM dpds ORDER BY library, seq");
    while (rows.Step()) {
        m_rows.Definition(rows.Id(0, "definition key"), rows.Id(1, "library key"),
                          CString(rows.Text16(2)));
    }
}

void StoreFileReader::ReadProperties() {
    Statement rows(m_pDb,
                   "SELECT id, dpd, alias, param, unit, default_value FROM properties "
                   "ORDER BY dpd, seq");
    while (rows.Step()) {
        m_rows.Property(rows.Id(0, "property id"), rows.Id(1, "definition key"),
                        CString(rows.Text16(2)), CString(rows.Text16(3)), CString(rows.Text16(4)),
                        CString(rows.Text16(5)));
    }
}

void StoreFileReader::ReadProducts() {
    Statement rows(m_pDb, "SELECT id, dpd FROM products ORDER BY dpd, seq");
    while (rows.Step()) m_rows.Product(rows.Id(0, "product id"), rows.Id(1, "definition key"));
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
        const std::u16string_view guid = rows.Text16(3);
        const auto [bytes, size] = rows.Blob(7);
        CKesDPMDPD* owner = m_rows.RecordOwner(id, rows.Id(1, "definition key"), guid, bytes, size);
        if (owner == nullptr) continue;
        CKesDPM_DPD_Serial* serial = m_content.MakeSerial(id);
        StoreAccess::SetIds(*serial, rows.Id(4, "product id"), rows.Id(5, "shape id"),
                            rows.Id(6, "image id"));
        DecodeValues(bytes, size, guid, *serial);
        lists[owner].push_back({rows.Int64(2), serial});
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
