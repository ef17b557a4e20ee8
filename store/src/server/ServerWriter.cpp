#include "server/ServerWriter.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "server/ServerArray.h"
#include "server/ServerBatch.h"
#include "server/ServerSchema.h"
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
            columns[dpd] = column;
        }
    }
    return columns;
}

// Places of one definition's records are this far apart when written anew, so that a
// record moved between two others usually takes a place between theirs and nothing else
// is written.
constexpr long long kPlaceStep = 1 << 16;

// New records go to the server this many to a statement (bench/README.md, (k)).
constexpr std::size_t kRowsPerInsert = 1000;

// The rows an INSERT, UPDATE or DELETE of a batch changed.
long long RowsChanged(const PGresult& answer) {
    // libpq's signature wants a mutable result; it only reads it.
    return std::atoll(PQcmdTuples(const_cast<PGresult*>(&answer)));
}

// A parameter of type integer[]: the ids in PostgreSQL's array form.
std::string IdArray(const std::vector<int>& ids) {
    std::string text = "{";
    for (const int id : ids) {
        if (text.size() > 1) text += ',';
        text += std::to_string(id);
    }
    return text + "}";
}

// The positions in `order` of a longest run of records kept in their relative order:
// those need not move. `order[i]` is a record's index in the list as it was read, or -1
// for one that was not in it.
std::vector<bool> KeptInOrder(const std::vector<int>& order) {
    std::vector<int> tails;  // tails[k]: index in `order` of the end of the best run of k+1
    std::vector<int> before(order.size(), -1);
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] < 0) continue;
        const auto at = std::lower_bound(
            tails.begin(), tails.end(), order[i],
            [&](int tail, int value) { return order[static_cast<std::size_t>(tail)] < value; });
        if (at != tails.begin()) before[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(static_cast<int>(i));
        else
            *at = static_cast<int>(i);
    }
    std::vector<bool> kept(order.size(), false);
    for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = before[static_cast<std::size_t>(i)])
        kept[static_cast<std::size_t>(i)] = true;
    return kept;
}

}  // namespace

ServerWriter::ServerWriter(ServerConnection& conn, const KnownRecords& known,
                           const StoreContent* content)
    : m_conn(conn), m_known(known), m_pContent(content), m_names(NameColumns(content)) {
    if (content == nullptr) return;
    for (const StoreContent::ModifiedRecord& modified : content->ModifiedSerials())
        m_modified.emplace(modified.serial, &modified);
}

void ServerWriter::CreateTables() { CreateStoreTables(m_conn); }

std::string ServerWriter::Describe(const CKesDPMDPD* dpd, const CKesDPM_DPD_Serial& serial) const {
    std::string text = "material";
    const auto column = dpd != nullptr ? m_names.find(dpd) : m_names.end();
    if (column != m_names.end()) {
        const CString name = serial.GetValue(column->second);
        if (!name.IsEmpty()) text += " '" + name.ToUtf8() + "'";
    }
    return text + " (GUID " + CString(StoreAccess::Guid(serial)).ToUtf8() + ")";
}

std::string ServerWriter::DescribeSaved(int id) const {
    // A deleted record is in no list any more, only in the saved one it left.
    if (m_pContent != nullptr) {
        for (const auto& library : m_pContent->Libraries()) {
            for (const CKesDPMDPD* dpd : StoreAccess::Dpds(*library)) {
                for (const CKesDPM_DPD_Serial* serial : StoreAccess::SavedSerials(*dpd)) {
                    if (serial->GetObjectId() == id) return Describe(dpd, *serial);
                }
            }
        }
    }
    return "a material";
}

void ServerWriter::Conflict(const CKesDPM_DPD_Serial& serial) const {
    ThrowConflict(Describe(StoreAccess::Owner(serial), serial) +
                  " was changed or deleted by another program");
}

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
    const auto known = m_bReplaced ? m_known.end() : m_known.find(id);
    if (known != m_known.end()) {
        params.Add(known->second.version);
        static constexpr SqlText kUpdate =
            "UPDATE {S}.serials SET dpd = $2, pos = $3, guid = $4, product = $5, shape = $6, "
            "image = $7, vals = $8, user_name = $9, version = nextval($10::regclass) "
            "WHERE id = $1 AND version = $11 RETURNING version";
        const auto noted = [this, &serial, id, dpdKey](const PGresult& answer) {
            if (PQntuples(&answer) != 1) Conflict(serial);
            m_written[id] = {dpdKey, Int8(&answer, 0, 0)};
        };
        if (batch != nullptr) {
            batch->Add(kUpdate, std::move(params), true, noted);
        } else {
            noted(*m_conn.Run(kUpdate, std::move(params), true));
        }
        return;
    }
    static constexpr SqlText kInsert =
        "INSERT INTO {S}.serials(id, dpd, pos, guid, product, shape, image, vals, user_name, "
        "version) VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9, nextval($10::regclass)) "
        "RETURNING version";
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
    m_bReplaced = true;
    // Thousands of rows: sent in batches, not one round trip each.
    ServerBatch batch(m_conn);
    static constexpr SqlText kClearTables[] = {
        "DELETE FROM {S}.libraries", "DELETE FROM {S}.dpcs",       "DELETE FROM {S}.dpc_includes",
        "DELETE FROM {S}.dpds",      "DELETE FROM {S}.properties", "DELETE FROM {S}.products",
        "DELETE FROM {S}.serials",   "DELETE FROM {S}.units",      "DELETE FROM {S}.templates"};
    for (const SqlText clearTable : kClearTables) batch.Add(clearTable, {});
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
    batch.Finish();
    // New ids start above every id the content holds.
    m_conn.Run(
        "SELECT setval($1::regclass, greatest((SELECT coalesce(max(id), 0) FROM (SELECT id FROM "
        "{S}.serials UNION ALL SELECT id FROM {S}.properties UNION ALL SELECT id FROM "
        "{S}.products) ids), (SELECT last_value FROM {S}.object_ids)))",
        Params().Add(m_conn.Qualified("object_ids")));
    const ServerResult epoch = m_conn.Run(
        "UPDATE {S}.meta SET value = value + 1 WHERE key = 'epoch' RETURNING value", {}, true);
    m_nEpoch = Int8(epoch.get(), 0, 0);
}

void ServerWriter::PlaceRecord(const CKesDPM_DPD_Serial& serial, long long pos,
                               ServerBatch& batch) {
    batch.Add("UPDATE {S}.serials SET pos = $2 WHERE id = $1",
              Params().Add(serial.GetObjectId()).Add(pos), false,
              [this, &serial](const PGresult& answer) {
                  if (RowsChanged(answer) != 1) Conflict(serial);
              });
}

void ServerWriter::Apply(const ChangeSet& changes) {
    if (changes.replaceAll != nullptr) {
        ReplaceAll(*changes.replaceAll);
        return;
    }
    AddDefinitions(changes.newDefinitions);
    ReadPlaces(changes);
    // Thousands of rows for an import: sent in batches, not one round trip each.
    ServerBatch batch(m_conn);
    ReleaseNames(changes, batch);
    DeleteRecords(changes.deletedSerialIds, batch);
    const std::unordered_set<int> deleted(changes.deletedSerialIds.begin(),
                                          changes.deletedSerialIds.end());
    for (const ListChange& list : changes.lists) {
        if (list.rewrite)
            Rearrange(list, deleted, batch);
        else
            AppendRecords(list, batch);
    }
    UpdateRecords(changes.updatedSerials, batch);
    batch.Finish();
}

void ServerWriter::AddDefinitions(const std::vector<NewDefinition>& created) {
    for (const NewDefinition& definition : created) {
        const int libKey = StoreAccess::Key(*definition.library);
        const CString& name = StoreAccess::Name(*definition.dpd);
        const ServerResult existing =
            m_conn.Run("SELECT 1 FROM {S}.dpds WHERE library = $1 AND name = $2",
                       Params().Add(libKey).Add(name));
        if (PQntuples(existing.get()) > 0) {
            ThrowConflict("definition '" + name.ToUtf8() + "' was made by another program");
        }
        m_conn.Run(
            "INSERT INTO {S}.dpds(key, library, seq, name) VALUES($1, $2, "
            "(SELECT coalesce(max(seq), -1) + 1 FROM {S}.dpds WHERE library = $2), $3)",
            Params().Add(StoreAccess::Key(*definition.dpd)).Add(libKey).Add(name));
    }
}

void ServerWriter::ReadPlaces(const ChangeSet& changes) {
    std::vector<int> appended;
    std::vector<int> rewritten;
    for (const ListChange& list : changes.lists) {
        (list.rewrite ? rewritten : appended).push_back(StoreAccess::Key(*list.dpd));
    }
    // The save holds the store's save lock: no other save changes these until it commits.
    if (!appended.empty()) {
        const ServerResult last = m_conn.Run(
            "SELECT dpd, max(pos) FROM {S}.serials WHERE dpd = ANY($1::integer[]) GROUP BY dpd",
            Params().Add(IdArray(appended)), true);
        for (int row = 0; row < PQntuples(last.get()); ++row)
            m_lastPos[Int4(last.get(), row, 0)] = Int8(last.get(), row, 1);
    }
    if (!rewritten.empty()) {
        const ServerResult rows = m_conn.Run(
            "SELECT dpd, id, pos FROM {S}.serials WHERE dpd = ANY($1::integer[]) "
            "ORDER BY dpd, pos",
            Params().Add(IdArray(rewritten)), true);
        for (int row = 0; row < PQntuples(rows.get()); ++row) {
            const int dpd = Int4(rows.get(), row, 0);
            const long long pos = Int8(rows.get(), row, 2);
            m_currentOrder[dpd].push_back({Int4(rows.get(), row, 1), pos});
            long long& last = m_lastPos.try_emplace(dpd, pos).first->second;
            last = std::max(last, pos);
        }
    }
}

void ServerWriter::ReleaseNames(const ChangeSet& changes, ServerBatch& batch) {
    std::vector<int> released;
    const auto note = [&](const CKesDPMDPD& dpd, const CKesDPM_DPD_Serial& serial) {
        const auto modified = m_modified.find(&serial);
        const auto column = m_names.find(&dpd);
        if (modified == m_modified.end() || column == m_names.end()) return;
        if (m_known.count(serial.GetObjectId()) == 0) return;  // a new record holds no name yet
        const std::u16string_view before =
            modified->second->savedValues.GetValueView(column->second);
        if (!before.empty() && CString(before) != serial.GetValue(column->second))
            released.push_back(serial.GetObjectId());
    };
    for (const ListChange& list : changes.lists) {
        for (const CKesDPM_DPD_Serial* record : list.records) note(*list.dpd, *record);
    }
    for (const CKesDPM_DPD_Serial* record : changes.updatedSerials) {
        if (const CKesDPMDPD* dpd = StoreAccess::Owner(*record)) note(*dpd, *record);
    }
    if (released.empty()) return;
    // The versions are checked when each record is written, further on in the batch.
    batch.Add("UPDATE {S}.serials SET user_name = NULL WHERE id = ANY($1::integer[])",
              Params().Add(IdArray(released)));
}

void ServerWriter::DeleteRecords(std::vector<int> ids, ServerBatch& batch) {
    std::sort(ids.begin(), ids.end());
    for (const int id : ids) {
        const auto known = m_known.find(id);
        const auto deleted = [this, id](const PGresult& answer) {
            if (RowsChanged(answer) != 1) {
                ThrowConflict(DescribeSaved(id) + " was changed or deleted by another program");
            }
        };
        if (known != m_known.end()) {
            batch.Add("DELETE FROM {S}.serials WHERE id = $1 AND version = $2",
                      Params().Add(id).Add(known->second.version), false, deleted);
        } else {
            batch.Add("DELETE FROM {S}.serials WHERE id = $1", Params().Add(id), false, deleted);
        }
        m_gone.push_back(id);
    }
}

void ServerWriter::AppendRecords(const ListChange& list, ServerBatch& batch) {
    const int dpdKey = StoreAccess::Key(*list.dpd);
    const auto last = m_lastPos.find(dpdKey);
    long long pos = last != m_lastPos.end() ? last->second : -kPlaceStep;
    std::vector<std::pair<const CKesDPM_DPD_Serial*, long long>> added;
    for (const CKesDPM_DPD_Serial* record : list.records) {
        pos += kPlaceStep;
        if (m_known.count(record->GetObjectId()) != 0) {
            PutRecord(*list.dpd, *record, pos, &batch);
            continue;
        }
        added.emplace_back(record, pos);
        if (added.size() == kRowsPerInsert) InsertRecords(*list.dpd, added, batch);
    }
    if (!added.empty()) InsertRecords(*list.dpd, added, batch);
}

void ServerWriter::InsertRecords(const CKesDPMDPD& dpd,
                                 std::vector<std::pair<const CKesDPM_DPD_Serial*, long long>>& rows,
                                 ServerBatch& batch) {
    ServerArray ids(ServerArray::kInt4), places(ServerArray::kInt8), guids(ServerArray::kText),
        products(ServerArray::kInt4), shapes(ServerArray::kInt4), images(ServerArray::kInt4),
        values(ServerArray::kBytea), names(ServerArray::kText);
    const auto column = m_names.find(&dpd);
    for (const auto& [record, pos] : rows) {
        ids.Add(record->GetObjectId());
        places.Add(pos);
        guids.Add(CString(StoreAccess::Guid(*record)).ToUtf8());
        products.Add(record->GetProductId());
        shapes.Add(record->GetShapeId());
        images.Add(record->GetImageId());
        EncodeValues(*record, m_values);
        values.Add(
            std::string_view(reinterpret_cast<const char*>(m_values.data()), m_values.size()));
        const CString name = column != m_names.end() ? record->GetValue(column->second) : CString();
        if (name.IsEmpty())
            names.AddNull();
        else
            names.Add(name.ToUtf8());
    }
    rows.clear();
    const int dpdKey = StoreAccess::Key(dpd);
    batch.Add(
        "INSERT INTO {S}.serials(id, dpd, pos, guid, product, shape, image, vals, user_name, "
        "version) SELECT r.id, $1, r.pos, r.guid, r.product, r.shape, r.image, r.vals, "
        "r.user_name, nextval($2::regclass) FROM unnest($3::integer[], $4::bigint[], $5::text[], "
        "$6::integer[], $7::integer[], $8::integer[], $9::bytea[], $10::text[]) "
        "AS r(id, pos, guid, product, shape, image, vals, user_name) RETURNING id, version",
        Params()
            .Add(dpdKey)
            .Add(m_conn.Qualified("versions"))
            .AddBinary(ids.Take())
            .AddBinary(places.Take())
            .AddBinary(guids.Take())
            .AddBinary(products.Take())
            .AddBinary(shapes.Take())
            .AddBinary(images.Take())
            .AddBinary(values.Take())
            .AddBinary(names.Take()),
        true, [this, dpdKey](const PGresult& answer) {
            for (int row = 0; row < PQntuples(&answer); ++row)
                m_written[Int4(&answer, row, 0)] = {dpdKey, Int8(&answer, row, 1)};
        });
}

// The list as this program wants it, against what it read: the records it moved (those out
// of a longest run kept in order) and the new ones go each after the record it follows here,
// among what the list holds now; the others stay where they are.
void ServerWriter::Rearrange(const ListChange& list, const std::unordered_set<int>& deleted,
                             ServerBatch& batch) {
    const CKesDPMDPD& dpd = *list.dpd;
    const int dpdKey = StoreAccess::Key(dpd);
    const std::vector<const CKesDPM_DPD_Serial*>& wanted = list.records;

    std::unordered_map<int, int> readAt;  // id -> index in the list as read
    const std::vector<const CKesDPM_DPD_Serial*>& saved = StoreAccess::SavedSerials(dpd);
    for (std::size_t i = 0; i < saved.size(); ++i)
        readAt.emplace(saved[i]->GetObjectId(), static_cast<int>(i));
    std::vector<int> order(wanted.size(), -1);
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const auto found = readAt.find(wanted[i]->GetObjectId());
        if (found != readAt.end()) order[i] = found->second;
    }
    const std::vector<bool> kept = KeptInOrder(order);
    std::unordered_set<int> moved;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (!kept[i]) moved.insert(wanted[i]->GetObjectId());
    }

    // The list now, without what this save deletes or moves. A record another program added
    // since this one read the list follows the record it followed there, also when that one
    // moves here.
    std::unordered_map<int, long long> stored;  // id -> pos
    std::unordered_set<long long> taken;
    std::vector<Place> now;
    std::unordered_map<int, std::vector<int>> carried;
    int anchor = 0;
    for (const Place& place : m_currentOrder[dpdKey]) {
        taken.insert(place.pos);
        stored.emplace(place.id, place.pos);
        if (deleted.count(place.id) != 0) continue;
        if (readAt.count(place.id) != 0) {
            anchor = place.id;
        } else if (moved.count(anchor) != 0) {
            carried[anchor].push_back(place.id);
            continue;
        }
        if (moved.count(place.id) == 0) now.push_back(place);
    }
    std::unordered_map<int, std::size_t> slotOf;  // id -> index in `now`
    for (std::size_t i = 0; i < now.size(); ++i) slotOf.emplace(now[i].id, i);

    // What goes in before now[k] (after[now.size()]: at the end): a record of this program,
    // or by id one that only another program knows.
    struct Entry {
        const CKesDPM_DPD_Serial* record;
        int id;
    };
    std::vector<std::vector<Entry>> after(now.size() + 1);
    std::size_t follows = 0;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const CKesDPM_DPD_Serial* record = wanted[i];
        const int id = record->GetObjectId();
        const auto at = stored.find(id);
        if (at == stored.end() && readAt.count(id) != 0) {
            // Deleted by another program meanwhile: gone, unless its values changed here too.
            if (ValuesChanged(*record)) Conflict(*record);
            continue;
        }
        if (kept[i]) {
            follows = slotOf.at(id) + 1;
            continue;
        }
        after[follows].push_back({record, id});
        const auto along = carried.find(id);
        if (along == carried.end()) continue;
        for (const int other : along->second) after[follows].push_back({nullptr, other});
    }

    const auto write = [&](const Entry& entry, long long pos) {
        if (entry.record == nullptr) {
            batch.Add("UPDATE {S}.serials SET pos = $2 WHERE id = $1",
                      Params().Add(entry.id).Add(pos));
        } else if (stored.count(entry.id) == 0 || ValuesChanged(*entry.record)) {
            PutRecord(dpd, *entry.record, pos, &batch);
        } else {
            PlaceRecord(*entry.record, pos, batch);
        }
    };
    // Places between those of the neighbours when there is room, else the whole list is
    // placed anew above every place it holds, so that no write meets a place still taken.
    std::vector<std::pair<const Entry*, long long>> placed;
    bool room = true;
    for (std::size_t gap = 0; room && gap < after.size(); ++gap) {
        const std::vector<Entry>& entries = after[gap];
        if (entries.empty()) continue;
        const auto count = static_cast<long long>(entries.size());
        const long long low = gap == 0 ? -1 : now[gap - 1].pos;
        const long long high = gap == now.size() ? low + kPlaceStep * (count + 1) : now[gap].pos;
        const long long step = (high - low) / (count + 1);
        for (long long k = 0; room && k < count; ++k) {
            const long long pos = low + step * (k + 1);
            room = step > 0 && taken.insert(pos).second;
            placed.emplace_back(&entries[static_cast<std::size_t>(k)], pos);
        }
    }
    std::unordered_map<int, const CKesDPM_DPD_Serial*> mine;
    for (const CKesDPM_DPD_Serial* record : wanted) mine.emplace(record->GetObjectId(), record);
    if (room) {
        for (const auto& [entry, pos] : placed) write(*entry, pos);
        // Records kept in place whose values changed are written where they are.
        for (const Place& place : now) {
            const auto record = mine.find(place.id);
            if (record != mine.end() && ValuesChanged(*record->second))
                PutRecord(dpd, *record->second, place.pos, &batch);
        }
        return;
    }
    long long pos = m_lastPos.count(dpdKey) != 0 ? m_lastPos[dpdKey] : 0;
    for (std::size_t gap = 0; gap < after.size(); ++gap) {
        if (gap > 0) {
            const int id = now[gap - 1].id;
            const auto record = mine.find(id);
            write({record != mine.end() ? record->second : nullptr, id}, pos += kPlaceStep);
        }
        for (const Entry& entry : after[gap]) write(entry, pos += kPlaceStep);
    }
}

void ServerWriter::UpdateRecords(std::vector<const CKesDPM_DPD_Serial*> records,
                                 ServerBatch& batch) {
    std::sort(records.begin(), records.end(),
              [](const auto* a, const auto* b) { return a->GetObjectId() < b->GetObjectId(); });
    for (const CKesDPM_DPD_Serial* record : records) {
        const int id = record->GetObjectId();
        const CKesDPMDPD* dpd = StoreAccess::Owner(*record);
        const auto known = m_known.find(id);
        if (dpd == nullptr || known == m_known.end())
            ThrowConflict(Describe(dpd, *record) + " is not in the store any more");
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
        const int dpdKey = known->second.dpd;
        batch.Add(
            "UPDATE {S}.serials SET guid = $3, product = $4, shape = $5, image = $6, vals = $7, "
            "user_name = $8, version = nextval($9::regclass) WHERE id = $1 AND version = $2 "
            "RETURNING version",
            std::move(params), true, [this, record, id, dpdKey](const PGresult& answer) {
                if (PQntuples(&answer) != 1) Conflict(*record);
                m_written[id] = {dpdKey, Int8(&answer, 0, 0)};
            });
    }
}

}  // namespace kesdpm
