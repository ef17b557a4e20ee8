/*
 * Writes one save into the server's tables, either as a whole library or as a set of changes, and
 * stops with a conflict when another program got there first. Each record row carries a version
 * drawn from a sequence; an update names the version this program read, so a row changed since
 * then matches nothing and raises the conflict. What was written or deleted so far is kept in
 * m_written and m_gone, which later steps of the same save use to tell its own changes from those
 * of others. No transaction is begun or ended here: the caller must hold one around the whole save
 * and roll it back on a throw, or the locks and the earlier steps do not hold together.
 */
#include "ServerWriter.h"

#include <algorithm>
#include <string>

#include "ServerBatch.h"
#include "ServerSchema.h"
#include "StoreAccess.h"
#include "ValueCodec.h"

namespace kesdpm {
namespace {

// The column holding the name of a user material: for each definition of the user library,
// the property whose parameter alias is "Name" (any case) in the definition of the same name
// elsewhere, else column 2, as the catalogue reads names. Definitions of other libraries
// hold no user materials and are absent.
std::unordered_map<const CKesDPMDPD*, int> NameColumns(const StoreContent* content) {
    std::unordered_map<const CKesDPMDPD*, int> columns;
    if (content == nullptr) return columns;
    const CString user(u"User");
    const CString nameParam(u"Name");
    for (const auto& library : content->Libraries()) {
        if (StoreAccess::Name(*library) != user) continue;
        for (const CKesDPMDPD* dpd : StoreAccess::Dpds(*library)) {
            // Column 2 stands unless a definition of the same name in another library has a
            // matching property. The search does not stop at the first match, so with several the
            // last one found decides.
            int column = 2;
            for (const auto& other : content->Libraries()) {
                if (other.get() == library.get()) continue;
                for (const CKesDPMDPD* system : StoreAccess::Dpds(*other)) {
                    if (StoreAccess::Name(*system) != StoreAccess::Name(*dpd)) continue;
                    for (const CKesDPM_DPD_Property* p : StoreAccess::Properties(*system)) {
                        if (StoreAccess::ParamAlias(*p).CompareNoCase(nameParam) == 0) {
                            column = p->GetObjectId();
                        }
                    }
                }
            }
            // Keyed by the definition's address, so a later lookup succeeds only with the very
            // objects of this content, not with copies of them.
            columns[dpd] = column;
        }
    }
    return columns;
}

// Callers come here when a statement with an id, and mostly a version, touched no row. A changed
// version and a deleted row look the same at that point, hence the wording that covers both.
[[noreturn]] void RecordConflict(int id) {
    ThrowConflict("material " + std::to_string(id) + " was changed or deleted by another program");
}

}  // namespace

// The name columns are worked out once, here. With a null content there are none, and every record
// is then written with a null user_name.
ServerWriter::ServerWriter(ServerConnection& conn, const KnownRecords& known,
                           const StoreContent* content)
    : m_conn(conn), m_known(known), m_names(NameColumns(content)) {}

void ServerWriter::CreateTables() { CreateStoreTables(m_conn); }

// Waits until no other transaction holds the same pair of schema and key. The server releases the
// lock when the transaction ends, so there is no unlock, and outside a transaction it would be
// gone as soon as the statement finished. Key 0 guards the making of definitions; a definition's
// own key guards its list.
void ServerWriter::Lock(int key) {
    // hashtext, computed by the server, names the schema alike for every program.
    m_conn.Run("SELECT pg_advisory_xact_lock(hashtext($1), $2)",
               Params().Add(m_conn.Schema()).Add(key));
}

// Adds exactly one parameter whichever way it goes, since the placeholders after it are numbered
// by position. An empty name becomes null rather than empty text: the unique index on user_name
// skips nulls, so several unnamed materials can share a definition.
void ServerWriter::AddName(Params& params, const CKesDPMDPD& dpd,
                           const CKesDPM_DPD_Serial& serial) const {
    const auto found = m_names.find(&dpd);
    if (found == m_names.end()) {
        params.AddNull();
        return;
    }
    const CString name = serial.GetValue(found->second);
    if (name.IsEmpty())
        params.AddNull();
    else
        params.Add(name.ToUtf8());
}

// Stores a record at a given place in a definition: an UPDATE if this program read it from the
// store, else an INSERT. The first ten parameters serve both statements, so their order must fit
// both; only the UPDATE adds an eleventh, the version it expects. A batch is used for inserts
// alone, because an update needs its answer at once to detect a conflict.
void ServerWriter::PutRecord(const CKesDPMDPD& dpd, const CKesDPM_DPD_Serial& serial, long long pos,
                             ServerBatch* batch) {
    EncodeValues(serial, m_values);
    const int id = serial.GetObjectId();
    const int dpdKey = StoreAccess::Key(dpd);
    Params params;
    params.Add(id)
        .Add(dpdKey)
        .Add(pos)
        .Add(std::string(CString(StoreAccess::Guid(serial)).ToUtf8()))
        .Add(serial.GetProductId())
        .Add(serial.GetShapeId())
        .Add(serial.GetImageId())
        .AddBytes(m_values);
    AddName(params, dpd, serial);
    params.Add(m_conn.Qualified("versions"));
    // After a full replacement the old rows are deleted, so even a record that was read earlier
    // has to be inserted; an update would find no row and report a false conflict.
    const auto known = m_bReplaced ? m_known.end() : m_known.find(id);
    if (known != m_known.end()) {
        params.Add(known->second.version);
        const ServerResult moved = m_conn.Run(
            "UPDATE {S}.serials SET dpd = $2, pos = $3, guid = $4, product = $5, shape = $6, "
            "image = $7, vals = $8, user_name = $9, version = nextval($10::regclass) "
            "WHERE id = $1 AND version = $11 RETURNING version",
            std::move(params), true);
        if (PQntuples(moved.get()) != 1) RecordConflict(id);
        // The definition is noted with the version because the update may have moved the record
        // out of another list, which CheckList has to know.
        m_written[id] = {dpdKey, Int8(moved.get(), 0, 0)};
        return;
    }
    static constexpr SqlText kInsert =
        "INSERT INTO {S}.serials(id, dpd, pos, guid, product, shape, image, vals, user_name, "
        "version) VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9, nextval($10::regclass)) "
        "RETURNING version";
    // The new version reaches m_written only when the batch handles the answer, not when this call
    // returns. The callback holds this writer's address, so the writer must outlive the batch.
    if (batch != nullptr) {
        batch->Add(kInsert, std::move(params), true, [this, id, dpdKey](const PGresult& answer) {
            m_written[id] = {dpdKey, Int8(&answer, 0, 0)};
        });
        return;
    }
    const ServerResult inserted = m_conn.Run(kInsert, std::move(params), true);
    m_written[id] = {dpdKey, Int8(inserted.get(), 0, 0)};
}

void ServerWriter::ReplaceAll(const StoreContent& content) {
    // Set before any record is written, because PutRecord chooses between update and insert by it.
    m_bReplaced = true;
    // Thousands of rows: sent in batches, not one round trip each.
    ServerBatch batch(m_conn);
    static constexpr SqlText kClearTables[] = {
        "DELETE FROM {S}.libraries", "DELETE FROM {S}.dpcs",       "DELETE FROM {S}.dpc_includes",
        "DELETE FROM {S}.dpds",      "DELETE FROM {S}.properties", "DELETE FROM {S}.products",
        "DELETE FROM {S}.serials",   "DELETE FROM {S}.units",      "DELETE FROM {S}.templates"};
    for (const SqlText clearTable : kClearTables) batch.Add(clearTable, {});
    // Collections get their keys by counting from 1 during this write. The count runs on across
    // libraries, as the key is the table's primary key, while the seq values start again at 0
    // within each parent.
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
            // The table was emptied, so places run from 0 without gaps, whatever gaps earlier
            // rewrites of the list had left.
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
    // The statement below reads the highest id from the tables, so the inserts must be done first.
    // It takes the larger of that id and the sequence's last value, so the counter never goes
    // back. With a highest id of 130 and a last value of 64 the sequence is set to 130, and as it
    // steps by 64 the next value is 194.
    batch.Finish();
    // New ids start above every id the content holds.
    m_conn.Run(
        "SELECT setval($1::regclass, greatest((SELECT coalesce(max(id), 0) FROM (SELECT id FROM "
        "{S}.serials UNION ALL SELECT id FROM {S}.properties UNION ALL SELECT id FROM "
        "{S}.products) ids), (SELECT last_value FROM {S}.object_ids)))",
        Params().Add(m_conn.Qualified("object_ids")));
    // Only a full replacement raises the epoch; the other kinds of change in Apply leave it alone.
    const ServerResult epoch = m_conn.Run(
        "UPDATE {S}.meta SET value = value + 1 WHERE key = 'epoch' RETURNING value", {}, true);
    m_nEpoch = Int8(epoch.get(), 0, 0);
}

// A list written again in a new order replaces the one this program read: nobody may have
// added to it or changed it since.
void ServerWriter::CheckList(const CKesDPMDPD& dpd) {
    const int dpdKey = StoreAccess::Key(dpd);
    const ServerResult rows = m_conn.Run("SELECT id, version FROM {S}.serials WHERE dpd = $1",
                                         Params().Add(dpdKey), true);
    // Builds the list as it should stand on the server now: the records read for this definition,
    // corrected by what this save has already done.
    std::unordered_map<int, long long> expected;
    for (const auto& [id, known] : m_known) {
        if (known.dpd == dpdKey) expected[id] = known.version;
    }
    // A record written into this definition counts with its new version, and one moved elsewhere
    // no longer counts. If record 70 was read in definition 9 and the list of definition 5,
    // written earlier, took it over, the server no longer shows it under 9 and it must not be
    // expected there.
    for (const auto& [id, written] : m_written) {
        if (written.dpd == dpdKey)
            expected[id] = written.version;
        else
            expected.erase(id);
    }
    for (int id : m_gone) expected.erase(id);
    // Ids are unique, so equal counts plus a match for each row prove that nothing was added,
    // removed or changed.
    bool same = PQntuples(rows.get()) == static_cast<int>(expected.size());
    for (int row = 0; same && row < PQntuples(rows.get()); ++row) {
        const auto found = expected.find(Int4(rows.get(), row, 0));
        same = found != expected.end() && found->second == Int8(rows.get(), row, 1);
    }
    if (!same)
        ThrowConflict("the materials of definition '" + StoreAccess::Name(dpd).ToUtf8() +
                      "' were changed by another program");
}

// A full replacement excludes the other changes, which are then ignored. Otherwise the order
// matters: deletes come before lists, so that a new material can take the name of one deleted in
// the same save without breaking the unique index, and so that CheckList knows the missing rows. A
// record must not be both in a list and among the updates: writing the list gives it a new
// version, and the update, which still asks for the version first read, would report a conflict.
void ServerWriter::Apply(const ChangeSet& changes) {
    if (changes.replaceAll != nullptr) {
        ReplaceAll(*changes.replaceAll);
        return;
    }
    AddDefinitions(changes.newDefinitions);
    DeleteRecords(changes.deletedSerialIds);
    WriteLists(changes.lists);
    UpdateRecords(changes.updatedSerials);
}

void ServerWriter::AddDefinitions(const std::vector<NewDefinition>& created) {
    if (created.empty()) return;
    // Two programs that each make the user definition of a type would make two.
    Lock(0);
    // The tables have no unique constraint on library and name, so this query is the only check.
    // It holds because the lock is kept until the transaction ends.
    for (const NewDefinition& definition : created) {
        const int libKey = StoreAccess::Key(*definition.library);
        const CString& name = StoreAccess::Name(*definition.dpd);
        const ServerResult existing =
            m_conn.Run("SELECT 1 FROM {S}.dpds WHERE library = $1 AND name = $2",
                       Params().Add(libKey).Add(name));
        if (PQntuples(existing.get()) > 0) {
            ThrowConflict("definition '" + name.ToUtf8() + "' was made by another program");
        }
        // The new definition goes to the end of its library; in an empty one, -1 + 1 gives place
        // 0.
        m_conn.Run(
            "INSERT INTO {S}.dpds(key, library, seq, name) VALUES($1, $2, "
            "(SELECT coalesce(max(seq), -1) + 1 FROM {S}.dpds WHERE library = $2), $3)",
            Params().Add(StoreAccess::Key(*definition.dpd)).Add(libKey).Add(name));
    }
}

// Rows go in the order of their ids, here and below, so that two saves never wait on each
// other in a circle.
void ServerWriter::DeleteRecords(std::vector<int> ids) {
    std::sort(ids.begin(), ids.end());
    for (const int id : ids) {
        // An id this program has no version for is deleted whatever its state. Either way exactly
        // one row must go, so an id given twice fails as a conflict the second time.
        const auto known = m_known.find(id);
        const ServerResult deleted =
            known != m_known.end()
                ? m_conn.Run("DELETE FROM {S}.serials WHERE id = $1 AND version = $2",
                             Params().Add(id).Add(known->second.version))
                : m_conn.Run("DELETE FROM {S}.serials WHERE id = $1", Params().Add(id));
        if (Affected(deleted) != 1) RecordConflict(id);
        m_gone.push_back(id);
    }
}

void ServerWriter::WriteLists(const std::vector<ListChange>& changes) {
    std::vector<const ListChange*> lists;
    for (const ListChange& list : changes) lists.push_back(&list);
    // Locks are taken in rising order of definition key. If one save took 5 then 9 and another 9
    // then 5, each could end up waiting for the other.
    std::sort(lists.begin(), lists.end(), [](const ListChange* a, const ListChange* b) {
        return StoreAccess::Key(*a->dpd) < StoreAccess::Key(*b->dpd);
    });
    for (const ListChange* list : lists) {
        const int dpdKey = StoreAccess::Key(*list->dpd);
        // Appends to one definition wait for each other instead of taking one place twice.
        Lock(dpdKey);
        if (list->rewrite) CheckList(*list->dpd);
        const ServerResult last =
            m_conn.Run("SELECT coalesce(max(pos), -1) FROM {S}.serials WHERE dpd = $1",
                       Params().Add(dpdKey), true);
        // Places start after the highest one in use, for a rewrite too. A list at 0, 1, 2 is
        // rewritten to 3, 4, 5, so no row lands on a place that a row not yet moved still holds,
        // which the unique constraint on definition and place would refuse. An empty list starts
        // at 0.
        long long pos = Int8(last.get(), 0, 0) + 1;
        for (const CKesDPM_DPD_Serial* record : list->records)
            PutRecord(*list->dpd, *record, pos++);
    }
}

// Changes the contents of records already in the store; their definition and place stay as they
// are.
void ServerWriter::UpdateRecords(std::vector<const CKesDPM_DPD_Serial*> records) {
    std::sort(records.begin(), records.end(),
              [](const auto* a, const auto* b) { return a->GetObjectId() < b->GetObjectId(); });
    for (const CKesDPM_DPD_Serial* record : records) {
        const int id = record->GetObjectId();
        const CKesDPMDPD* dpd = StoreAccess::Owner(*record);
        const auto known = m_known.find(id);
        // A record without an owner or a known version cannot be checked against the server, so it
        // is refused before anything is sent.
        if (dpd == nullptr || known == m_known.end()) {
            ThrowConflict("material " + std::to_string(id) + " is not in the store any more");
        }
        EncodeValues(*record, m_values);
        Params params;
        params.Add(id)
            .Add(known->second.version)
            .Add(CString(StoreAccess::Guid(*record)).ToUtf8())
            .Add(record->GetProductId())
            .Add(record->GetShapeId())
            .Add(record->GetImageId())
            .AddBytes(m_values);
        AddName(params, *dpd, *record);
        params.Add(m_conn.Qualified("versions"));
        const ServerResult changed = m_conn.Run(
            "UPDATE {S}.serials SET guid = $3, product = $4, shape = $5, image = $6, vals = $7, "
            "user_name = $8, version = nextval($9::regclass) WHERE id = $1 AND version = $2 "
            "RETURNING version",
            std::move(params), true);
        // No row back means the version had moved on or the row is gone; the throw leaves the
        // remaining records unwritten.
        if (PQntuples(changed.get()) != 1) RecordConflict(id);
        m_written[id] = {known->second.dpd, Int8(changed.get(), 0, 0)};
    }
}

}  // namespace kesdpm
