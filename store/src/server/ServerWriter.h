#pragma once
// Writes a change set (or a whole content) into the store on the server, inside the
// caller's transaction, which holds the store's save lock (PostgresBackend::LockForSave).
// Every record's values are written only over the version this program knows of it; when
// another program wrote them since, or took the name a record needs, the save is refused
// with eConflict (ServerError) and the caller rolls everything back. A record's place is
// not its values: a list put in a new order moves only the records this program moved,
// among what the list holds now, and never refuses another program's additions, deletions
// or moves in it. Its parts for record lists and for a whole content are in
// ServerWriterLists.cpp and ServerWriterWhole.cpp.

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "server/ServerReader.h"
#include "StoreBackend.h"

namespace kesdpm {

class ServerBatch;

class ServerWriter {
public:
    ServerWriter(ServerConnection& conn, const KnownRecords& known, const StoreContent* content);

    void CreateTables();
    void Apply(const ChangeSet& changes);

    // What the save changed of the records this program knows, to note once it committed.
    const KnownRecords& Written() const { return m_written; }
    const std::vector<int>& Gone() const { return m_gone; }
    bool Replaced() const { return m_bReplaced; }
    long long Epoch() const { return m_nEpoch; }  // after a replacement

private:
    void ReplaceAll(const StoreContent& content);
    void AddDefinitions(const std::vector<NewDefinition>& created);
    // The last place of each definition the lists go to, and the order of those written
    // again, as the store holds them now.
    void ReadPlaces(const ChangeSet& changes);
    // Names that leave a record in this save are let go before any record takes one, so
    // that records may trade names within one save.
    void ReleaseNames(const ChangeSet& changes, ServerBatch& batch);
    void DeleteRecords(std::vector<int> ids, ServerBatch& batch);
    void AppendRecords(const ListChange& list, ServerBatch& batch);
    // New records with their places, many to a statement; `rows` is emptied.
    void InsertRecords(const CKesDPMDPD& dpd,
                       std::vector<std::pair<const CKesDPM_DPD_Serial*, long long>>& rows,
                       ServerBatch& batch);
    void Rearrange(const ListChange& list, const std::unordered_set<int>& deleted,
                   ServerBatch& batch);
    void UpdateRecords(std::vector<const CKesDPM_DPD_Serial*> records, ServerBatch& batch);

    // The record's name as a user material of `dpd`, or null when it is none.
    void AddName(Params& params, const CKesDPMDPD& dpd, const CKesDPM_DPD_Serial& serial) const;
    // Writes the whole record; with a batch, its version is noted when the batch is answered.
    void PutRecord(const CKesDPMDPD& dpd, const CKesDPM_DPD_Serial& serial, long long pos,
                   ServerBatch* batch = nullptr);
    // Only the record's place: its values and version stay.
    void PlaceRecord(const CKesDPM_DPD_Serial& serial, long long pos, ServerBatch& batch);
    bool ValuesChanged(const CKesDPM_DPD_Serial& serial) const {
        return m_modified.count(&serial) != 0;
    }
    // "material 'NAME' (GUID ...)", for messages; the name as a user material of `dpd`.
    std::string Describe(const CKesDPMDPD* dpd, const CKesDPM_DPD_Serial& serial) const;
    std::string DescribeSaved(int id) const;
    [[noreturn]] void Conflict(const CKesDPM_DPD_Serial& serial) const;

    struct Place {
        int id;
        long long pos;
    };

    ServerConnection& m_conn;
    const KnownRecords& m_known;
    const StoreContent* m_pContent;
    std::unordered_map<const CKesDPMDPD*, int> m_names;
    // The records whose values this save changes, with what they held when last saved.
    std::unordered_map<const CKesDPM_DPD_Serial*, const StoreContent::ModifiedRecord*> m_modified;
    std::unordered_map<int, long long> m_lastPos;                // by definition key
    std::unordered_map<int, std::vector<Place>> m_currentOrder;  // by definition key
    std::vector<unsigned char> m_values;
    KnownRecords m_written;
    std::vector<int> m_gone;
    bool m_bReplaced = false;
    long long m_nEpoch = 0;
};

}  // namespace kesdpm
