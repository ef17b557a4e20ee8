#pragma once
// Writes a change set (or a whole content) into the store file, inside the caller's write
// transaction, counting what it wrote.

#include <sqlite3.h>

#include <vector>

#include "StoreBackend.h"

namespace kesdpm {

class Statement;

class StoreWriter {
public:
    explicit StoreWriter(sqlite3* db) : m_pDb(db) {}

    void Apply(const ChangeSet& changes);
    int Rows() const { return m_nRows; }
    int Records() const { return m_nRecords; }
    int Definitions() const { return m_nDefinitions; }

private:
    void ReplaceAll(const StoreContent& content);
    // Gives the records of the list's definition that the list does not hold places from
    // `pos` on, in their order; the next free place.
    long long MoveOthersAfter(const ListChange& list, int dpdKey, long long pos);
    void PutSerial(Statement& insert, const CKesDPM_DPD_Serial& serial, int dpdKey, long long pos);

    sqlite3* m_pDb;
    std::vector<unsigned char> m_values;
    int m_nRows = 0;
    int m_nRecords = 0;
    int m_nDefinitions = 0;
};

}  // namespace kesdpm
