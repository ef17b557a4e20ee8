#pragma once
// Reads every table of a store on the server into an empty content, in one read-only
// snapshot, in two round trips (every other table's query sent at once, then the records'
// COPY, used as its rows come), and notes the version of every record read, which a later save
// writes over. Throws ServerError: eBadFile for rows that do not fit together and a content the
// checks of every reader refuse (ContentRows); a record that cannot be read is left out of the
// content instead (StoreContent::LeaveOut).

#include <unordered_map>

#include "TableReader.h"
#include "StoreContent.h"
#include "server/ServerCopyOut.h"
#include "server/ServerReadPipeline.h"
#include "server/ServerSql.h"

namespace kesdpm {

// What a record was when this program last read or wrote it.
struct KnownRecord {
    int dpd = 0;
    long long version = 0;
};
using KnownRecords = std::unordered_map<int, KnownRecord>;  // by record id

class ServerReader final : public TableReader {
public:
    ServerReader(ServerConnection& conn, StoreContent& content)
        : TableReader(content), m_conn(conn), m_content(content) {}

    void ReadAll();

    long long Generation() const { return m_nGeneration; }
    long long Epoch() const { return m_nEpoch; }
    KnownRecords& Known() { return m_known; }

private:
    void ReadCounters();
    void ReadRecordGuess();
    void ReadLibraries() override;
    void ReadCollections() override;
    void ReadIncludes() override;
    void ReadDefinitions() override;
    void ReadProperties() override;
    void ReadProducts() override;
    void ReadRecords() override;
    void ReadRecord(const ServerCopyOut& row, std::u16string& guid);
    void ReadUnits() override;
    void ReadTemplates() override;

    // The answer of the next table's query, as sent.
    ServerResult Rows() { return m_pPipeline->Next(); }

    ServerConnection& m_conn;
    ServerReadPipeline* m_pPipeline = nullptr;  // while ReadAll runs
    // Answered before the records, read after them.
    ServerResult m_units{nullptr, &PQclear};
    ServerResult m_templates{nullptr, &PQclear};
    StoreContent& m_content;
    long long m_nGeneration = 0;
    long long m_nEpoch = 0;
    KnownRecords m_known;
};

}  // namespace kesdpm
