/*
 * Fills a store content from an open SQLite store file, with one query per table. ReadAll runs the
 * inherited ReadTables, and the overrides here step through their rows and hand them to m_rows or
 * m_content. The small tables are sorted by SQLite on their stored seq. Records go another way:
 * ReadRecords takes them unsorted, builds the list of each definition itself and sorts in memory
 * only the lists that need it.
 */
#include "sqlite/StoreFileReader.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "sqlite/Sql.h"
#include "ValueCodec.h"

namespace kesdpm {

// Only ContentDamage is caught here, and its fault goes on through ThrowDamaged; an SqlError from
// a query passes through unchanged.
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
    // Read in the table's own order, the cheapest, straight into each definition's list,
    // with the places beside; a list whose places came out of order is put in place order
    // at the end (a file a save wrote has them in order but for moved materials).
    struct Placed {
        CKesDPMDPD* dpd;
        std::vector<long long> places;  // of the list's records, in the list's order
        bool inOrder = true;
    };
    std::vector<Placed> lists;  // one per definition with records: a few
    std::size_t current = 0;    // the list of the last row, when there is one
    // No ORDER BY, so SQLite need not sort rows that carry whole value blobs. The column numbers
    // used below follow this list: pos is 2 and vals is 7.
    Statement rows(m_pDb, "SELECT id, dpd, pos, guid, product, shape, image, vals FROM serials");
    while (rows.Step()) {
        const int id = rows.Id(0, "record id");
        // The guid is a view that owns no characters, so it is used up within this turn of the
        // loop, before the next Step.
        const std::u16string_view guid = rows.Text16(3);
        const auto [bytes, size] = rows.Blob(7);
        CKesDPMDPD* owner = m_rows.RecordOwner(id, rows.Id(1, "definition key"), guid, bytes, size);
        // A row without an owner is skipped before a record is made for it, so neither the list
        // nor its places grow.
        if (owner == nullptr) continue;
        CKesDPM_DPD_Serial* serial = m_content.MakeSerial(id);
        StoreAccess::SetIds(*serial, rows.Id(4, "product id"), rows.Id(5, "shape id"),
                            rows.Id(6, "image id"));
        DecodeReadableValues(bytes, size, guid, *serial);
        // Neighbouring rows often share a definition, so the last list is tried first. With lists
        // for A and B and current at A, a row of B searches from 0 and stops at 1; a row of C runs
        // on to 2, the size, and adds a list there.
        if (current >= lists.size() || lists[current].dpd != owner) {
            current = 0;
            while (current < lists.size() && lists[current].dpd != owner) ++current;
            if (current == lists.size()) lists.push_back({owner, {}});
        }
        Placed& list = lists[current];
        const long long place = rows.Int64(2);
        // Comparing with the last place is enough: 0, 1, 5, 3 is caught at 3.
        if (!list.places.empty() && place < list.places.back()) list.inOrder = false;
        list.places.push_back(place);
        // One place and one record are added per row, so index i means the same record in both
        // lists; the sort below depends on it.
        StoreAccess::Serials(*owner).push_back(serial);
    }
    for (Placed& list : lists) {
        auto& serials = StoreAccess::Serials(*list.dpd);
        if (!list.inOrder) {
            // Sorts indexes rather than records, as the places lie in a separate list. Places 4,
            // 7, 5 give the order 0, 2, 1, so the third record moves to second.
            std::vector<std::size_t> order(serials.size());
            std::iota(order.begin(), order.end(), std::size_t{0});
            std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                return list.places[a] < list.places[b];
            });
            std::vector<CKesDPM_DPD_Serial*> placed(serials.size());
            for (std::size_t i = 0; i < order.size(); ++i) placed[i] = serials[order[i]];
            serials = std::move(placed);
        }
        // Taken after the sort, so that the saved list has the same order as the live one.
        StoreAccess::SavedSerials(*list.dpd).assign(serials.begin(), serials.end());
        for (CKesDPM_DPD_Serial* serial : serials) StoreAccess::SetOwner(*serial, *list.dpd);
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
