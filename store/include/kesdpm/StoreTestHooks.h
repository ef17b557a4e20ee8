#pragma once
// A small test interface of the store: make chosen calls fail and read what SaveWork did.
// Not for production callers.

#include "kesdpm/KesDPMExport.h"
#include "kesdpm/KesTypes.h"

namespace kesdpm {

enum class StoreCall {
    GetLibrary, GetDPC, GetAllInclude, GetAllDPDName, GetDPD, CreateDPD,
    GetAllProperty, GetAllProduct, GetAllSerial, RemoveAllSerial, AddSerial, SaveWork,
    Count_
};

// What the last SaveWork wrote to the file.
struct SaveStats {
    int rowsWritten = 0;         // rows inserted, updated or deleted, all tables
    int recordsWritten = 0;      // serial records whose row was written
    int definitionsWritten = 0;  // definitions whose record list was written
};

class KESDPM_API StoreTestHooks {
public:
    // The next `times` calls of `call` fail with `status` (times < 0: every call until Reset).
    static void Fail(StoreCall call, KES::ErrorStatus status = KES::eFailed, int times = 1);
    // How often `call` ran since the last Reset (failed calls included).
    static int CallCount(StoreCall call);
    // SaveWork runs that wrote to the file (or, in memory, that had something to write).
    static int SavesWritten();
    static SaveStats LastSave();
    static void Reset();
};

}  // namespace kesdpm
