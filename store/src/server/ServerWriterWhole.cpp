// The server writer's part for a whole content, which replaces everything the store holds
// (a load).

#include "StoreAccess.h"
#include "server/ServerBatch.h"
#include "server/ServerWriter.h"

namespace kesdpm {

// Clears the tables and queues the rows of the content in one batch, parents before the rows that
// name them, then moves the id sequence and the epoch. The order of the content's lists is kept in
// the seq columns, which count from 0 within their parent.
void ServerWriter::ReplaceAll(const StoreContent& content) {
    m_bReplaced = true;
    // Thousands of rows: sent in batches, not one round trip each.
    ServerBatch batch(m_conn);
    // The meta table is not in this list: its epoch row must outlive the load, because the UPDATE
    // at the end counts it up instead of writing it anew.
    static constexpr SqlText kClearTables[] = {
        "DELETE FROM {S}.libraries", "DELETE FROM {S}.dpcs",       "DELETE FROM {S}.dpc_includes",
        "DELETE FROM {S}.dpds",      "DELETE FROM {S}.properties", "DELETE FROM {S}.products",
        "DELETE FROM {S}.serials",   "DELETE FROM {S}.units",      "DELETE FROM {S}.templates"};
    for (const SqlText clearTable : kClearTables) batch.Add(clearTable, {});
    // Collections get their keys here, counted across the libraries, while seq restarts in each.
    // Two libraries with two and one collections give keys 1, 2 and 3 with seq 0, 1 and 0.
    int dpcKey = 0;
    int librarySeq = 0;
    for (const auto& lib : content.Libraries()) {
        const int libKey = StoreAccess::Key(*lib);
        batch.Add("INSERT INTO {S}.libraries(key, seq, name) VALUES($1, $2, $3)",
                  Params().Add(libKey).Add(librarySeq++).Add(StoreAccess::Name(*lib)));
        int seq = 0;
        for (const CKesDPMDPC* collection : StoreAccess::Dpcs(*lib)) {
            ++dpcKey;
            batch.Add(
                "INSERT INTO {S}.dpcs(key, library, seq, name) VALUES($1, $2, $3, $4)",
                Params().Add(dpcKey).Add(libKey).Add(seq++).Add(StoreAccess::Name(*collection)));
            int includeSeq = 0;
            for (const CKesDPM_DPC_Include* item : StoreAccess::Includes(*collection)) {
                batch.Add(
                    "INSERT INTO {S}.dpc_includes(dpc, seq, library_name) VALUES($1, $2, $3)",
                    Params().Add(dpcKey).Add(includeSeq++).Add(StoreAccess::LibraryName(*item)));
            }
        }
        // Definitions are numbered apart from the collections of the same library, so the count
        // starts again.
        seq = 0;
        for (const CKesDPMDPD* definition : StoreAccess::Dpds(*lib)) {
            const int dpdKey = StoreAccess::Key(*definition);
            batch.Add(
                "INSERT INTO {S}.dpds(key, library, seq, name) VALUES($1, $2, $3, $4)",
                Params().Add(dpdKey).Add(libKey).Add(seq++).Add(StoreAccess::Name(*definition)));
            int itemSeq = 0;
            for (const CKesDPM_DPD_Property* p : StoreAccess::Properties(*definition)) {
                batch.Add(
                    "INSERT INTO {S}.properties(id, dpd, seq, alias, param, unit, default_value) "
                    "VALUES($1, $2, $3, $4, $5, $6, $7)",
                    Params()
                        .Add(p->GetObjectId())
                        .Add(dpdKey)
                        .Add(itemSeq++)
                        .Add(StoreAccess::PropertyAlias(*p))
                        .Add(StoreAccess::ParamAlias(*p))
                        .Add(StoreAccess::Unit(*p))
                        .Add(StoreAccess::DefValue(*p)));
            }
            itemSeq = 0;
            for (const CKesDPM_DPD_Product* p : StoreAccess::Products(*definition)) {
                batch.Add("INSERT INTO {S}.products(id, dpd, seq) VALUES($1, $2, $3)",
                          Params().Add(p->GetObjectId()).Add(dpdKey).Add(itemSeq++));
            }
            // Records go through PutRecord into this same batch, after the row of the definition
            // they belong to.
            long long pos = 0;
            for (const CKesDPM_DPD_Serial* record : StoreAccess::Serials(*definition)) {
                PutRecord(*definition, *record, pos++, &batch);
            }
        }
    }
    int seq = 0;
    for (const CKesDPM_DPOUNIT_Unit* u : StoreAccess::Units(*content.UnitDPO())) {
        batch.Add("INSERT INTO {S}.units(seq, unit, symbol) VALUES($1, $2, $3)",
                  Params().Add(seq++).Add(StoreAccess::UnitName(*u)).Add(StoreAccess::Symbol(*u)));
    }
    seq = 0;
    for (const CString& name : StoreAccess::TemplateNames(*content.Templates())) {
        batch.Add("INSERT INTO {S}.templates(seq, name) VALUES($1, $2)",
                  Params().Add(seq++).Add(name));
    }
    // The setval below reads the tables through m_conn, so the queued rows must be in them first.
    // It takes the larger of the highest id and the sequence's last value: ids up to 500 with a
    // last value of 320 give 500 and a next id of 501, while a last value of 800 stays.
    batch.Finish();
    // New ids start above every id the content holds.
    m_conn.Run(
        "SELECT setval($1::regclass, greatest((SELECT coalesce(max(id), 0) FROM (SELECT id FROM "
        "{S}.serials UNION ALL SELECT id FROM {S}.properties UNION ALL SELECT id FROM "
        "{S}.products) ids), (SELECT last_value FROM {S}.object_ids)))",
        Params().Add(m_conn.Qualified("object_ids")));
    // One statement raises the epoch and gives back the new value, so no other session's raise can
    // come between the two.
    const ServerResult epoch = m_conn.Run(
        "UPDATE {S}.meta SET value = value + 1 WHERE key = 'epoch' RETURNING value", {}, true);
    m_nEpoch = Int8(epoch.get(), 0, 0);
}

}  // namespace kesdpm
