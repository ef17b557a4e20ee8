#pragma once
// Writes a change set (or a whole content) into the store on the server, inside the
// caller's transaction. Every record is written only over the version this program knows
// of it; when another program wrote it since, or took the place or name it needs, the save
// is refused with eConflict (ServerError) and the caller rolls everything back.

#include <unordered_map>
#include <vector>

#include "ServerReader.h"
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
    void DeleteRecords(std::vector<int> ids);
    void WriteLists(const std::vector<ListChange>& changes);
    void UpdateRecords(std::vector<const CKesDPM_DPD_Serial*> records);

    // Waits for any other save that holds the lock of `key` in this store.
    void Lock(int key);
    // The record's name as a user material of `dpd`, or null when it is none.
    void AddName(Params& params, const CKesDPMDPD& dpd, const CKesDPM_DPD_Serial& serial) const;
    // With a batch, the record goes with it and its version is noted when the batch is answered.
    void PutRecord(const CKesDPMDPD& dpd, const CKesDPM_DPD_Serial& serial, long long pos,
                   ServerBatch* batch = nullptr);
    void CheckList(const CKesDPMDPD& dpd);

    ServerConnection& m_conn;
    const KnownRecords& m_known;
    std::unordered_map<const CKesDPMDPD*, int> m_names;
    std::vector<unsigned char> m_values;
    KnownRecords m_written;
    std::vector<int> m_gone;
    bool m_bReplaced = false;
    long long m_nEpoch = 0;
};

}  // namespace kesdpm
