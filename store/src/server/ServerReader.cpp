#include "server/ServerReader.h"

#include <string>

#include "StoreAccess.h"
#include "ValueCodec.h"

namespace kesdpm {

void ServerReader::ReadAll() {
    m_conn.Run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    try {
        ReadCounters();
        ReadTables();
    } catch (const ContentDamage& damage) {
        ThrowServer(KES::eBadFile, "the store is damaged: " + damage.fault);
    }
    m_conn.Run("COMMIT");
}

void ServerReader::ReadCounters() {
    const ServerResult r =
        Rows("SELECT key, value FROM {S}.meta WHERE key IN ('epoch', 'generation') ORDER BY key");
    if (PQntuples(r.get()) != 2) ThrowServer(KES::eBadFile, "the store has no save counter");
    m_nEpoch = Int8(r.get(), 0, 1);
    m_nGeneration = Int8(r.get(), 1, 1);
}

void ServerReader::ReadLibraries() {
    const ServerResult r = Rows("SELECT key, name FROM {S}.libraries ORDER BY seq");
    for (int i = 0; i < PQntuples(r.get()); ++i)
        m_rows.Library(Int4(r.get(), i, 0), Text(r.get(), i, 1));
}

void ServerReader::ReadCollections() {
    const ServerResult r = Rows("SELECT key, library, name FROM {S}.dpcs ORDER BY library, seq");
    for (int i = 0; i < PQntuples(r.get()); ++i)
        m_rows.Collection(Int4(r.get(), i, 0), Int4(r.get(), i, 1), Text(r.get(), i, 2));
}

void ServerReader::ReadIncludes() {
    const ServerResult r = Rows("SELECT dpc, library_name FROM {S}.dpc_includes ORDER BY dpc, seq");
    for (int i = 0; i < PQntuples(r.get()); ++i)
        m_rows.Include(Int4(r.get(), i, 0), Text(r.get(), i, 1));
}

void ServerReader::ReadDefinitions() {
    const ServerResult r = Rows("SELECT key, library, name FROM {S}.dpds ORDER BY library, seq");
    for (int i = 0; i < PQntuples(r.get()); ++i)
        m_rows.Definition(Int4(r.get(), i, 0), Int4(r.get(), i, 1), Text(r.get(), i, 2));
}

void ServerReader::ReadProperties() {
    const ServerResult r = Rows(
        "SELECT id, dpd, alias, param, unit, default_value FROM {S}.properties ORDER BY dpd, seq");
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        m_rows.Property(Int4(r.get(), i, 0), Int4(r.get(), i, 1), Text(r.get(), i, 2),
                        Text(r.get(), i, 3), Text(r.get(), i, 4), Text(r.get(), i, 5));
    }
}

void ServerReader::ReadProducts() {
    const ServerResult r = Rows("SELECT id, dpd FROM {S}.products ORDER BY dpd, seq");
    for (int i = 0; i < PQntuples(r.get()); ++i)
        m_rows.Product(Int4(r.get(), i, 0), Int4(r.get(), i, 1));
}

void ServerReader::ReadRecords() {
    const ServerResult r = Rows(
        "SELECT id, dpd, guid, product, shape, image, vals, version FROM {S}.serials "
        "ORDER BY dpd, pos");
    const int count = PQntuples(r.get());
    m_content.ReserveSerials(static_cast<std::size_t>(count));
    m_known.reserve(static_cast<std::size_t>(count));
    std::u16string guid;
    for (int i = 0; i < count; ++i) {
        const int id = Int4(r.get(), i, 0);
        const int dpdKey = Int4(r.get(), i, 1);
        const std::string_view guidBytes = Bytes(r.get(), i, 2);
        guid.assign(guidBytes.begin(), guidBytes.end());  // GUIDs are ASCII
        // A record left out is known too: a save may delete it, and a list written again
        // must find it where it was.
        m_known[id] = {dpdKey, Int8(r.get(), i, 7)};
        const std::string_view vals = Bytes(r.get(), i, 6);
        const auto* valueBytes = reinterpret_cast<const unsigned char*>(vals.data());
        CKesDPMDPD* dpd = m_rows.RecordOwner(id, dpdKey, guid, valueBytes, vals.size());
        if (dpd == nullptr) continue;
        CKesDPM_DPD_Serial* serial = m_content.MakeSerial(id);
        StoreAccess::SetIds(*serial, Int4(r.get(), i, 3), Int4(r.get(), i, 4), Int4(r.get(), i, 5));
        DecodeValues(valueBytes, vals.size(), guid, *serial);
        StoreAccess::Serials(*dpd).push_back(serial);
        StoreAccess::SavedSerials(*dpd).push_back(serial);
        StoreAccess::SetOwner(*serial, *dpd);
    }
}

void ServerReader::ReadUnits() {
    const ServerResult r = Rows("SELECT unit, symbol FROM {S}.units ORDER BY seq");
    for (int i = 0; i < PQntuples(r.get()); ++i)
        m_content.AddUnit(Text(r.get(), i, 0), Text(r.get(), i, 1));
}

void ServerReader::ReadTemplates() {
    const ServerResult r = Rows("SELECT name FROM {S}.templates ORDER BY seq");
    for (int i = 0; i < PQntuples(r.get()); ++i) m_content.AddTemplate(Text(r.get(), i, 0));
}

}  // namespace kesdpm
