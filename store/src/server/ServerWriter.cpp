/*
 * Turns a change set into SQL on the caller's connection. Apply settles definition keys and reads
 * the current places with direct queries, then queues name releases, deletions, list changes and
 * value updates in one batch, in that order. The answers come back to small callbacks, which
 * compare the number of rows hit with the one expected and note new versions in m_written. A count
 * that does not fit raises a conflict, so neither m_written nor m_gone means anything until the
 * batch is finished and the transaction has committed.
 */
#include "server/ServerWriter.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "server/ServerArray.h"
#include "server/ServerBatch.h"
#include "server/ServerSchema.h"
#include "NameColumns.h"
#include "StoreAccess.h"
#include "ValueCodec.h"

namespace kesdpm {
namespace {

// The rows an INSERT, UPDATE or DELETE of a batch changed.
long long RowsChanged(const PGresult& answer) {
    // libpq's signature wants a mutable result; it only reads it.
    return std::atoll(PQcmdTuples(const_cast<PGresult*>(&answer)));
}

}  // namespace

// The map holds the addresses of the content's entries, not copies, so those entries must stay in
// place as long as the writer is used. Without a content the map stays empty: ValuesChanged is
// then false for any record and ReleaseNames finds nothing to release.
ServerWriter::ServerWriter(ServerConnection& conn, const KnownRecords& known,
                           const StoreContent* content)
    : m_conn(conn), m_known(known), m_pContent(content), m_names(NameColumns(content)) {
    if (content == nullptr) return;
    for (const StoreContent::ModifiedRecord& modified : content->ModifiedSerials())
        m_modified.emplace(modified.serial, &modified);
}

void ServerWriter::CreateTables() { CreateStoreTables(m_conn); }

// A null definition, one without a name column, or an empty name leaves only the GUID part:
// "material (GUID ...)" instead of "material 'Oak' (GUID ...)".
std::string ServerWriter::Describe(const CKesDPMDPD* dpd, const CKesDPM_DPD_Serial& serial) const {
    std::string text = "material";
    const auto column = dpd != nullptr ? m_names.find(dpd) : m_names.end();
    if (column != m_names.end()) {
        const CString name = serial.GetValue(column->second);
        if (!name.IsEmpty()) text += " '" + name.ToUtf8() + "'";
    }
    return text + " (GUID " + CString(StoreAccess::Guid(serial)).ToUtf8() + ")";
}

// Searches the saved lists of all libraries one by one, which is affordable because it runs only
// when a deletion has already failed. An id found nowhere still gives a usable phrase.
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

// Adds exactly one parameter on each path, because the callers' placeholders are numbered by
// position. An empty name is sent as NULL, the same as a definition without a name column.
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

// Whether the record is known decides between UPDATE and INSERT. Once m_bReplaced is set, the
// known versions are passed over and the record is inserted even if its id is known.
void ServerWriter::PutRecord(const CKesDPMDPD& dpd, const CKesDPM_DPD_Serial& serial, long long pos,
                             ServerBatch* batch) {
    EncodeValues(serial, m_values);
    const int id = serial.GetObjectId();
    const int dpdKey = StoreAccess::Key(dpd);
    Params params;
    // The order of these calls is the numbering of the placeholders: $1 to $9 are the row's
    // columns and $10 names the version sequence, for both statements. Only the UPDATE has $11,
    // the known version.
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
        // The WHERE clause asks for the id and the known version together. If this program knows
        // version 41 and the row now has 57, no row comes back and the save ends in a conflict.
        // The record is captured by reference, so it must outlive the batch's answers.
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

// No version is compared, so a change of values by another program does not stop the move; only a
// row that is gone does. The version stays the same, hence nothing goes into m_written.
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
    // Must come before anything that uses a definition's key: this step may replace the key of a
    // new definition, and both ReadPlaces and the list writes look it up afterwards.
    AddDefinitions(changes.newDefinitions);
    ReadPlaces(changes);
    // Thousands of rows for an import: sent in batches, not one round trip each.
    ServerBatch batch(m_conn);
    ReleaseNames(changes, batch);
    DeleteRecords(changes.deletedSerialIds, batch);
    // The places were read before the deletions are sent, so the order held in memory still
    // contains these records. Rearrange needs the set to leave them out.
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

// Runs outside the batch because the answer of the SELECT decides at once whether a row is
// inserted or a key is taken over.
void ServerWriter::AddDefinitions(const std::vector<NewDefinition>& created) {
    for (const NewDefinition& definition : created) {
        const int libKey = StoreAccess::Key(*definition.library);
        const CString& name = StoreAccess::Name(*definition.dpd);
        const ServerResult existing =
            m_conn.Run("SELECT key FROM {S}.dpds WHERE library = $1 AND name = $2",
                       Params().Add(libKey).Add(name), true);
        // Both programs made the first material of a type: this one's join the other's
        // definition (the content being saved is the store's own).
        if (PQntuples(existing.get()) > 0) {
            StoreAccess::SetKey(const_cast<CKesDPMDPD&>(*definition.dpd),
                                Int4(existing.get(), 0, 0));
            continue;
        }
        // The new definition goes to the end of its library: with seq 0 to 4 present it gets 5,
        // and in an empty library coalesce gives -1 + 1 = 0.
        m_conn.Run(
            "INSERT INTO {S}.dpds(key, library, seq, name) VALUES($1, $2, "
            "(SELECT coalesce(max(seq), -1) + 1 FROM {S}.dpds WHERE library = $2), $3)",
            Params().Add(StoreAccess::Key(*definition.dpd)).Add(libKey).Add(name));
    }
}

// Collects the known records whose saved name was not empty and differs from the present one. If
// record 7 goes from 'A' to 'B' and record 8 from 'B' to 'A', both are set to NULL first, so
// neither UPDATE meets a name the other still holds.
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
    // A renamed record may come in a list or among the updated ones, so both are looked through.
    // An id noted twice does no harm in the ANY condition.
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
        // A known record is deleted only at the version this program knows. An unknown one has no
        // version to compare, but its row must still exist, since the callback expects exactly one
        // deleted row.
        if (known != m_known.end()) {
            batch.Add("DELETE FROM {S}.serials WHERE id = $1 AND version = $2",
                      Params().Add(id).Add(known->second.version), false, deleted);
        } else {
            batch.Add("DELETE FROM {S}.serials WHERE id = $1", Params().Add(id), false, deleted);
        }
        // Noted when queued, before the answer is in. A deletion that fails throws, and the list
        // counts only after a commit.
        m_gone.push_back(id);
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
        // An update needs a version to compare with and an owner to find the name column, so a
        // record lacking either is refused before its statement is queued.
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
        // The statement leaves the dpd and pos columns alone, so the key noted with the new
        // version is the one already known for the row.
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
