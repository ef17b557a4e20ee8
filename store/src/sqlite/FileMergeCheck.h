#pragma once
// A save into a file that other programs saved into since this program read it: it lands on
// top of their work when they changed other materials, and is refused (eConflict) when they
// changed, deleted or took the name of one that this save writes. Each record this save
// writes must hold in the file exactly what this program read of it, which is what the file
// compares in place of the server's per-record version numbers.

#include <sqlite3.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "StoreBackend.h"

namespace kesdpm {

class Statement;

class FileMergeCheck {
public:
    FileMergeCheck(sqlite3* db, const ChangeSet& changes);
    ~FileMergeCheck();

    // Inside the save's write transaction, before anything is written; throws an SqlError
    // with eConflict naming the first material another program took.
    void Run();

private:
    // What this program read of a record: the list it was in and its texts and ids then.
    struct Read {
        const CKesDPM_DPD_Serial* serial = nullptr;
        const CKesDPMDPD* dpd = nullptr;
    };
    void CheckRead(int id);
    // A new record whose id another program gave a record of its own takes another.
    void CheckNew(const CKesDPM_DPD_Serial& serial);
    // A new definition of a name another program made too joins that one; one whose key
    // another program's definition took takes another.
    void CheckDefinitions();
    void CheckNames();
    [[noreturn]] void Conflict(const CKesDPMDPD* dpd, const CKesDPM_DPD_Serial& serial,
                               const std::string& what) const;

    sqlite3* m_pDb;
    const ChangeSet& m_changes;
    std::unordered_map<int, Read> m_read;  // every record of the saved lists, by id
    std::unordered_map<const CKesDPM_DPD_Serial*, const StoreContent::ModifiedRecord*> m_modified;
    std::unordered_map<const CKesDPMDPD*, int> m_names;
    std::vector<unsigned char> m_values;
    // Prepared once for the records of a large save.
    std::unique_ptr<Statement> m_row;
    std::unique_ptr<Statement> m_idTaken;
};

}  // namespace kesdpm
