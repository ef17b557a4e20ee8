#pragma once
// A new store is written under a name of its own beside its path and appears at the path
// whole, with its first save: a program killed before that leaves no store that the next
// run would refuse.

#include <string>
#include <utility>

#include "kesdpm/KesTypes.h"

namespace kesdpm {

class NewStoreFile {
public:
    NewStoreFile() = default;
    // Removes the file (and its journal) if it was never published.
    ~NewStoreFile();
    NewStoreFile(NewStoreFile&& other) noexcept : m_strPath(std::exchange(other.m_strPath, {})) {}
    // Swaps: a file this one held goes with `other`.
    NewStoreFile& operator=(NewStoreFile&& other) noexcept {
        std::swap(m_strPath, other.m_strPath);
        return *this;
    }
    NewStoreFile(const NewStoreFile&) = delete;
    NewStoreFile& operator=(const NewStoreFile&) = delete;

    // Makes an empty file ".NAME.new-XXXXXX" in the folder of `path`, with the mode a file
    // made at `path` would have; errno tells why not.
    bool Make(const std::string& path);
    // Puts the file at `path` if nothing is there, atomically, and makes that name last.
    KES::ErrorStatus Publish(const std::string& path, std::string& error);
    bool IsPending() const { return !m_strPath.empty(); }
    const std::string& Path() const { return m_strPath; }

private:
    std::string m_strPath;  // empty once published or discarded
};

}  // namespace kesdpm
