#pragma once
// Reads every table of a store on the server into an empty content, in one read-only
// snapshot, and notes the version of every record read, which a later save writes over.
// Throws ServerError: eBadFile for rows that do not fit together; a record that cannot be
// read is left out of the content instead (StoreContent::LeaveOut).

#include <unordered_map>
#include <unordered_set>

#include "server/ServerSql.h"
#include "StoreContent.h"

namespace kesdpm {

// What a record was when this program last read or wrote it.
struct KnownRecord {
    int dpd = 0;
    long long version = 0;
};
using KnownRecords = std::unordered_map<int, KnownRecord>;  // by record id

class ServerReader {
public:
    ServerReader(ServerConnection& conn, StoreContent& content)
        : m_conn(conn), m_content(content) {}

    void ReadAll();

    long long Generation() const { return m_nGeneration; }
    long long Epoch() const { return m_nEpoch; }
    KnownRecords& Known() { return m_known; }

private:
    void ReadCounters();
    void ReadLibraries();
    void ReadCollections();
    void ReadIncludes();
    void ReadDefinitions();
    void ReadProperties();
    void ReadProducts();
    void ReadRecords();
    void ReadUnits();
    void ReadTemplates();

    ServerResult Rows(SqlText sql) { return m_conn.Run(sql, {}, true); }
    CKesDPMLibraryManager* LibraryAt(const PGresult* rows, int row, int column) const;
    CKesDPMDPD* DefinitionAt(const PGresult* rows, int row, int column) const;

    ServerConnection& m_conn;
    StoreContent& m_content;
    long long m_nGeneration = 0;
    long long m_nEpoch = 0;
    KnownRecords m_known;
    std::unordered_map<int, CKesDPMLibraryManager*> m_libraries;
    std::unordered_map<int, CKesDPMDPC*> m_dpcs;
    std::unordered_map<int, CKesDPMDPD*> m_dpds;
    std::unordered_set<int> m_otherIds;  // of properties and products
};

}  // namespace kesdpm
