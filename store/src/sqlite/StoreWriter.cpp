/*
 * Turns a change set into SQL statements on a store file, either as a full rewrite or as changes
 * to single rows. Apply chooses: with replaceAll set, ReplaceAll empties the content tables and
 * fills them again, and nothing else of the change set is looked at. Otherwise new definitions,
 * deletions, changed lists and updated records are written in that order. Both ways put records
 * through PutSerial, which shares one encoding buffer and the counters with the rest of the class.
 * No transaction is begun or committed here; the caller holds it.
 */
#include "sqlite/StoreWriter.h"

#include <unordered_set>

#include "sqlite/Sql.h"
#include "ValueCodec.h"

namespace kesdpm {
namespace {

// An id already in the table has its row changed in place, which also lets a record move to
// another definition or place. The conflict clause covers only the id: a place (dpd, pos) held by
// another record still breaks the unique index and fails the statement, so callers must pass a
// free place.
constexpr char kUpsertSerial[] =
    "INSERT INTO serials(id, dpd, pos, guid, product, shape, image, vals) "
    "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) ON CONFLICT(id) DO UPDATE SET dpd = excluded.dpd, "
    "pos = excluded.pos, guid = excluded.guid, product = excluded.product, "
    "shape = excluded.shape, image = excluded.image, vals = excluded.vals";

}  // namespace

void StoreWriter::PutSerial(Statement& insert, const CKesDPM_DPD_Serial& serial, int dpdKey,
                            long long pos) {
    // m_values is one buffer for all records, so each row is run before the next record is encoded
    // into it.
    EncodeValues(serial, m_values);
    insert.Bind(1, serial.GetObjectId())
        .Bind(2, dpdKey)
        .Bind(3, pos)
        .Bind(4, StoreAccess::Guid(serial))
        .Bind(5, serial.GetProductId())
        .Bind(6, serial.GetShapeId())
        .Bind(7, serial.GetImageId())
        .BindBlob(8, m_values);
    m_nRows += insert.Run();
    ++m_nRecords;
}

// Every table cleared here is filled again from the content. The tables meta and history are not
// among them, so the save counter and the history outlast a full rewrite.
void StoreWriter::ReplaceAll(const StoreContent& content) {
    static constexpr SqlText kClearTables[] = {
        "DELETE FROM libraries", "DELETE FROM dpcs",       "DELETE FROM dpc_includes",
        "DELETE FROM dpds",      "DELETE FROM properties", "DELETE FROM products",
        "DELETE FROM serials",   "DELETE FROM units",      "DELETE FROM templates"};
    // All tables are emptied before the first insert, so that old keys and places cannot collide
    // with the new ones. The deleted rows count in m_nRows too.
    for (const SqlText clearTable : kClearTables) {
        Statement clear(m_pDb, clearTable);
        m_nRows += clear.Run();
    }
    Statement library(m_pDb, "INSERT INTO libraries(key, seq, name) VALUES(?, ?, ?)");
    Statement dpc(m_pDb, "INSERT INTO dpcs(key, library, seq, name) VALUES(?, ?, ?, ?)");
    Statement include(m_pDb, "INSERT INTO dpc_includes(dpc, seq, library_name) VALUES(?, ?, ?)");
    Statement dpd(m_pDb, "INSERT INTO dpds(key, library, seq, name) VALUES(?, ?, ?, ?)");
    Statement property(m_pDb,
                       "INSERT INTO properties(id, dpd, seq, alias, param, unit, default_value) "
                       "VALUES(?, ?, ?, ?, ?, ?, ?)");
    Statement product(m_pDb, "INSERT INTO products(id, dpd, seq) VALUES(?, ?, ?)");
    Statement serial(m_pDb, kUpsertSerial);
    // Libraries and definitions bring their own keys, but collections are numbered here, across
    // all libraries. Two libraries with two collections and one get the keys 1, 2 and 3, while seq
    // starts again in each library: 0, 1 and 0.
    int dpcKey = 0;
    int librarySeq = 0;
    for (const auto& lib : content.Libraries()) {
        const int libKey = StoreAccess::Key(*lib);
        m_nRows +=
            library.Bind(1, libKey).Bind(2, librarySeq++).Bind(3, StoreAccess::Name(*lib)).Run();
        int seq = 0;
        for (const CKesDPMDPC* collection : StoreAccess::Dpcs(*lib)) {
            ++dpcKey;
            m_nRows += dpc.Bind(1, dpcKey)
                           .Bind(2, libKey)
                           .Bind(3, seq++)
                           .Bind(4, StoreAccess::Name(*collection))
                           .Run();
            int includeSeq = 0;
            for (const CKesDPM_DPC_Include* item : StoreAccess::Includes(*collection)) {
                m_nRows += include.Bind(1, dpcKey)
                               .Bind(2, includeSeq++)
                               .Bind(3, StoreAccess::LibraryName(*item))
                               .Run();
            }
        }
        seq = 0;
        for (const CKesDPMDPD* definition : StoreAccess::Dpds(*lib)) {
            const int dpdKey = StoreAccess::Key(*definition);
            m_nRows += dpd.Bind(1, dpdKey)
                           .Bind(2, libKey)
                           .Bind(3, seq++)
                           .Bind(4, StoreAccess::Name(*definition))
                           .Run();
            ++m_nDefinitions;
            int itemSeq = 0;
            for (const CKesDPM_DPD_Property* p : StoreAccess::Properties(*definition)) {
                m_nRows += property.Bind(1, p->GetObjectId())
                               .Bind(2, dpdKey)
                               .Bind(3, itemSeq++)
                               .Bind(4, StoreAccess::PropertyAlias(*p))
                               .Bind(5, StoreAccess::ParamAlias(*p))
                               .Bind(6, StoreAccess::Unit(*p))
                               .Bind(7, StoreAccess::DefValue(*p))
                               .Run();
            }
            itemSeq = 0;
            for (const CKesDPM_DPD_Product* p : StoreAccess::Products(*definition)) {
                m_nRows +=
                    product.Bind(1, p->GetObjectId()).Bind(2, dpdKey).Bind(3, itemSeq++).Run();
            }
            // Places start at 0 without gaps; serials was emptied above, so none of them is taken.
            long long pos = 0;
            for (const CKesDPM_DPD_Serial* record : StoreAccess::Serials(*definition)) {
                PutSerial(serial, *record, dpdKey, pos++);
            }
        }
    }
    Statement unit(m_pDb, "INSERT INTO units(seq, unit, symbol) VALUES(?, ?, ?)");
    int seq = 0;
    for (const CKesDPM_DPOUNIT_Unit* u : StoreAccess::Units(*content.UnitDPO())) {
        m_nRows += unit.Bind(1, seq++)
                       .Bind(2, StoreAccess::UnitName(*u))
                       .Bind(3, StoreAccess::Symbol(*u))
                       .Run();
    }
    Statement templ(m_pDb, "INSERT INTO templates(seq, name) VALUES(?, ?)");
    seq = 0;
    for (const CString& name : StoreAccess::TemplateNames(*content.Templates())) {
        m_nRows += templ.Bind(1, seq++).Bind(2, name).Run();
    }
}

// `pos` must lie above every place in use for the definition, since each update has to meet the
// unique index on (dpd, pos) at once. Say ids 10, 11, 12, 13 stood at 0 to 3 and the list wrote 12
// and 10 at 4 and 5: then 11 and 13 go to 6 and 7, and 8 is returned.
long long StoreWriter::MoveOthersAfter(const ListChange& list, int dpdKey, long long pos) {
    std::unordered_set<int> written;
    written.reserve(list.records.size());
    for (const CKesDPM_DPD_Serial* record : list.records) written.insert(record->GetObjectId());
    // The ids are collected before any row moves: the query walks the places in order, and a row
    // moved to a higher place during the walk could turn up again.
    std::vector<int> others;
    Statement rows(m_pDb, "SELECT id FROM serials WHERE dpd = ? ORDER BY pos");
    rows.Bind(1, dpdKey);
    while (rows.Step()) {
        const int id = rows.Id(0, "record id");
        if (written.count(id) == 0) others.push_back(id);
    }
    rows.Reset();
    Statement move(m_pDb, "UPDATE serials SET pos = ? WHERE id = ?");
    for (const int id : others) m_nRows += move.Bind(1, pos++).Bind(2, id).Run();
    return pos;
}

void StoreWriter::Apply(const ChangeSet& changes) {
    // A full rewrite already holds the final state, so the single changes are not applied on top
    // of it.
    if (changes.replaceAll != nullptr) {
        ReplaceAll(*changes.replaceAll);
        return;
    }
    if (!changes.newDefinitions.empty()) {
        // One that another program made meanwhile, of the same name, is there already
        // (FileMergeCheck gave ours its key).
        Statement insert(m_pDb,
                         "INSERT INTO dpds(key, library, seq, name) SELECT ?1, ?2, "
                         "(SELECT coalesce(max(seq), -1) + 1 FROM dpds WHERE library = ?2), ?3 "
                         "WHERE NOT EXISTS (SELECT 1 FROM dpds WHERE key = ?1 AND library = ?2 "
                         "AND name = ?3)");
        for (const NewDefinition& created : changes.newDefinitions) {
            // Gives 0 when the same key, library and name are there already. A key held by a
            // definition of another name or library passes the NOT EXISTS test and then fails on
            // the primary key. The first definition of a library gets seq -1 + 1 = 0.
            const int inserted = insert.Bind(1, StoreAccess::Key(*created.dpd))
                                     .Bind(2, StoreAccess::Key(*created.library))
                                     .Bind(3, StoreAccess::Name(*created.dpd))
                                     .Run();
            m_nRows += inserted;
            if (inserted > 0) ++m_nDefinitions;
        }
    }
    // Deletions come before the lists: run later, they would take out a row that a list had just
    // written under the same id.
    if (!changes.deletedSerialIds.empty()) {
        Statement remove(m_pDb, "DELETE FROM serials WHERE id = ?");
        for (const int id : changes.deletedSerialIds) {
            m_nRows += remove.Bind(1, id).Run();
            // Counts the record even if its row was already gone, so Records() can be more than
            // the rows touched.
            ++m_nRecords;
        }
    }
    if (!changes.lists.empty()) {
        Statement last(m_pDb, "SELECT coalesce(max(pos), -1) FROM serials WHERE dpd = ?");
        Statement upsert(m_pDb, kUpsertSerial);
        for (const ListChange& list : changes.lists) {
            const int dpdKey = StoreAccess::Key(*list.dpd);
            last.Bind(1, dpdKey);
            // New places start after the highest one in the file, read afresh for each list, so
            // they never meet an existing row. A definition without records gives -1 and starts at
            // 0; one whose last place is 7 goes on at 8. Gaps left by deleted records are not
            // filled.
            long long pos = last.Step() ? last.Int64(0) + 1 : 0;
            // SQLite refuses to bind to a statement that has been stepped and not reset, so this
            // must come before the next list.
            last.Reset();
            for (const CKesDPM_DPD_Serial* record : list.records) {
                PutSerial(upsert, *record, dpdKey, pos++);
            }
            // Records another program added to this list since this one read it keep their
            // order, after the list this save wrote whole.
            if (list.rewrite) pos = MoveOthersAfter(list, dpdKey, pos);
            // A definition created by this same change set was dealt with at its insert, and
            // counting it here would count it twice.
            if (!changes.CreatesDefinition(list.dpd)) ++m_nDefinitions;
        }
    }
    // These records keep their definition and place: dpd and pos are left out of the update, so
    // the order of the list does not change. An id no longer in the file matches no row and is not
    // inserted again.
    if (!changes.updatedSerials.empty()) {
        Statement update(m_pDb,
                         "UPDATE serials SET guid = ?2, product = ?3, shape = ?4, image = ?5, "
                         "vals = ?6 WHERE id = ?1");
        for (const CKesDPM_DPD_Serial* record : changes.updatedSerials) {
            EncodeValues(*record, m_values);
            m_nRows += update.Bind(1, record->GetObjectId())
                           .Bind(2, StoreAccess::Guid(*record))
                           .Bind(3, record->GetProductId())
                           .Bind(4, record->GetShapeId())
                           .Bind(5, record->GetImageId())
                           .BindBlob(6, m_values)
                           .Run();
            ++m_nRecords;
        }
    }
}

}  // namespace kesdpm
