#include "server/ServerReader.h"

#include <algorithm>
#include <string>

#include "StoreAccess.h"
#include "ValueCodec.h"

namespace kesdpm {

namespace {

constexpr SqlText kBegin = "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY";

// The planner's guess at the number of records, from the schema's name ($1), so that a
// store without its tables fails where it did, at the table's own query.
constexpr SqlText kRecordGuess =
    "SELECT c.reltuples::bigint FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n "
    "ON n.oid = c.relnamespace WHERE n.nspname = $1 AND c.relname = 'serials'";

// In the order the tables are read (TableReader::ReadTables), the save counter first.
constexpr SqlText kQueries[] = {
    "SELECT key, value FROM {S}.meta WHERE key IN ('epoch', 'generation') ORDER BY key",
    "SELECT key, name FROM {S}.libraries ORDER BY seq",
    "SELECT key, library, name FROM {S}.dpcs ORDER BY library, seq",
    "SELECT dpc, library_name FROM {S}.dpc_includes ORDER BY dpc, seq",
    "SELECT key, library, name FROM {S}.dpds ORDER BY library, seq",
    "SELECT id, dpd, alias, param, unit, default_value FROM {S}.properties ORDER BY dpd, seq",
    "SELECT id, dpd FROM {S}.products ORDER BY dpd, seq",
    // The records come after, in a COPY of their own (kRecordsCopy).
    "SELECT unit, symbol FROM {S}.units ORDER BY seq",
    "SELECT name FROM {S}.templates ORDER BY seq",
};

// In binary, which the reader reads in place; the read-only transaction ends with it.
constexpr SqlText kRecordsCopy =
    "COPY (SELECT id, dpd, guid, product, shape, image, vals, version FROM {S}.serials "
    "ORDER BY dpd, pos) TO STDOUT (FORMAT binary); COMMIT";

}  // namespace

void ServerReader::ReadAll() {
    // Through a pooler the transaction is begun alone, for it takes its limits first
    // (ServerConnection::Run); else the begin goes with the rest.
    const bool begun = m_conn.IsPooled();
    if (begun) m_conn.Run(kBegin);
    try {
        ServerReadPipeline pipeline(m_conn);
        if (!begun) pipeline.Send(kBegin);
        pipeline.Send(kRecordGuess, Params().Add(m_conn.Schema()));
        for (const SqlText sql : kQueries) pipeline.Send(sql);
        pipeline.Start();
        m_pPipeline = &pipeline;
        if (!begun) pipeline.Next();
        ReadRecordGuess();
        ReadCounters();
        ReadTables();
        m_pPipeline = nullptr;
    } catch (const ContentDamage& damage) {
        m_pPipeline = nullptr;
        ThrowServer(KES::eBadFile, "the store is damaged: " + damage.fault);
    } catch (...) {
        m_pPipeline = nullptr;
        throw;
    }
}

void ServerReader::ReadCounters() {
    const ServerResult r = Rows();
    if (PQntuples(r.get()) != 2) ThrowServer(KES::eBadFile, "the store has no save counter");
    m_nEpoch = Int8(r.get(), 0, 1);
    m_nGeneration = Int8(r.get(), 1, 1);
}

void ServerReader::ReadRecordGuess() {
    // Only room made ahead: the rows come one at a time, their number unknown until the end.
    const ServerResult r = Rows();
    if (PQntuples(r.get()) != 1) return;
    constexpr long long kMostRoomMade = 1 << 22;
    const long long guess = std::min(Int8(r.get(), 0, 0), kMostRoomMade);
    if (guess <= 0) return;  // never counted (-1), or empty
    m_content.ReserveSerials(static_cast<std::size_t>(guess));
    m_known.reserve(static_cast<std::size_t>(guess));
}

void ServerReader::ReadLibraries() {
    const ServerResult r = Rows();
    for (int i = 0; i < PQntuples(r.get()); ++i)
        m_rows.Library(Int4(r.get(), i, 0), Text(r.get(), i, 1));
}

void ServerReader::ReadCollections() {
    const ServerResult r = Rows();
    for (int i = 0; i < PQntuples(r.get()); ++i)
        m_rows.Collection(Int4(r.get(), i, 0), Int4(r.get(), i, 1), Text(r.get(), i, 2));
}

void ServerReader::ReadIncludes() {
    const ServerResult r = Rows();
    for (int i = 0; i < PQntuples(r.get()); ++i)
        m_rows.Include(Int4(r.get(), i, 0), Text(r.get(), i, 1));
}

void ServerReader::ReadDefinitions() {
    const ServerResult r = Rows();
    for (int i = 0; i < PQntuples(r.get()); ++i)
        m_rows.Definition(Int4(r.get(), i, 0), Int4(r.get(), i, 1), Text(r.get(), i, 2));
}

void ServerReader::ReadProperties() {
    const ServerResult r = Rows();
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        m_rows.Property(Int4(r.get(), i, 0), Int4(r.get(), i, 1), Text(r.get(), i, 2),
                        Text(r.get(), i, 3), Text(r.get(), i, 4), Text(r.get(), i, 5));
    }
}

void ServerReader::ReadProducts() {
    const ServerResult r = Rows();
    for (int i = 0; i < PQntuples(r.get()); ++i)
        m_rows.Product(Int4(r.get(), i, 0), Int4(r.get(), i, 1));
}

void ServerReader::ReadRecord(const ServerCopyOut& row, std::u16string& guid) {
    if (row.Columns() != 8) ThrowServer(KES::eBadFile, "the store's tables are not ours (records)");
    const int id = Int4(row.Field(0));
    const int dpdKey = Int4(row.Field(1));
    const std::string_view guidBytes = row.Field(2);
    guid.assign(guidBytes.begin(), guidBytes.end());  // GUIDs are ASCII
    // A record left out is known too: a save may delete it, and a list written again
    // must find it where it was.
    m_known[id] = {dpdKey, Int8(row.Field(7))};
    const std::string_view vals = row.Field(6);
    const auto* valueBytes = reinterpret_cast<const unsigned char*>(vals.data());
    CKesDPMDPD* dpd = m_rows.RecordOwner(id, dpdKey, guid, valueBytes, vals.size());
    if (dpd == nullptr) return;
    CKesDPM_DPD_Serial* serial = m_content.MakeSerial(id);
    StoreAccess::SetIds(*serial, Int4(row.Field(3)), Int4(row.Field(4)), Int4(row.Field(5)));
    DecodeReadableValues(valueBytes, vals.size(), guid, *serial);
    StoreAccess::Serials(*dpd).push_back(serial);
    StoreAccess::SavedSerials(*dpd).push_back(serial);
    StoreAccess::SetOwner(*serial, *dpd);
}

void ServerReader::ReadRecords() {
    // A COPY cannot go in the pipeline: the answers sent after the records' place in it are
    // taken first, kept for their turn, and the pipeline is ended.
    m_units = m_pPipeline->Next();
    m_templates = m_pPipeline->Next();
    m_pPipeline->Finish();
    // Each record is made from the server's own row as it comes, while the server sends the
    // next ones; the transaction ends with the text.
    ServerCopyOut copy(m_conn, kRecordsCopy);
    std::u16string guid;
    while (copy.Next()) ReadRecord(copy, guid);
    copy.Finish();
}

void ServerReader::ReadUnits() {
    const ServerResult r = std::move(m_units);
    for (int i = 0; i < PQntuples(r.get()); ++i)
        m_content.AddUnit(Text(r.get(), i, 0), Text(r.get(), i, 1));
}

void ServerReader::ReadTemplates() {
    const ServerResult r = std::move(m_templates);
    for (int i = 0; i < PQntuples(r.get()); ++i) m_content.AddTemplate(Text(r.get(), i, 0));
}

}  // namespace kesdpm
