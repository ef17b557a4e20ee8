#pragma once
// Opens the store a command works on, making a new one with the standard catalogue when the
// path does not exist yet (on a server: when the database has no store yet).

#include <string>

#include "kesdpm/KesTypes.h"

#include "StoreLocation.h"

namespace kesmaterial {

class StoreSession {
public:
    // Opens the store, or creates it when it is missing and `makeMissing` says so (a server
    // store is always set up at its first use); on failure sets `error` and returns false.
    bool Open(const StoreLocation& location, std::string& error, bool makeMissing = true);
    // Makes a new store with the standard catalogue, refused where one is already: 0, or
    // the exit status with `error` set.
    int Init(const StoreLocation& location, std::string& error);
    // True when Open made the store file in this run.
    bool Created() const { return m_bCreated; }
    // Removes the store Open made in this run, for a command that fails before it changes
    // anything: the run then leaves no trace.
    void DiscardCreated();

private:
    KES::ErrorStatus Create(const StoreLocation& location, std::string& error);

    std::string m_strPath;
    bool m_bCreated = false;
};

}  // namespace kesmaterial
