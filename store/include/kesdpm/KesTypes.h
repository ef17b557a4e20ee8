#pragma once
/// @file
/// Status codes, operator types and the store's ordered pointer list.

#include <vector>

// The store's own classes, named here so that the public classes can befriend them.
namespace kesdpm {
class StoreAccess;
class StoreContent;
struct StoreDeleter;
}  // namespace kesdpm

/// The store's statuses and the kinds of change its records carry.
namespace KES {

/// What a call of the store, or of a layer above that reports through it, ended with.
///
/// 1 is success; every other value is a failure. The failure values say why, so that a
/// host can word its message; callers that only need success compare with eOk.
/// CKesDPMManager::GetLastStatus gives the last one of the thread.
enum ErrorStatus : int {
    eFailed = 0,        ///< Generic failure, also what an injected test failure returns.
    eOk = 1,            ///< Success.
    eNotFound = 2,      ///< No library, DPC or DPD of that name; Open: no store at that path.
    eExists = 3,        ///< CreateDPD of a name that exists; a new store's place is taken.
    eNoStore = 4,       ///< No store is open.
    eReadOnly = 5,      ///< The file cannot be written.
    eIoError = 6,       ///< Disk full, I/O error, corrupt file.
    eBusy = 7,          ///< Another connection held the write lock too long.
    eConflict = 8,      ///< The file was changed by another process since it was read.
    eBadFile = 9,       ///< Not a store of ours, or a newer schema.
    eBadDocument = 10,  ///< A store document that LoadDocument refuses.
    eStale = 11,        ///< The catalogue was built on a state of the store that has changed since.
    eNoDisplay = 12,    ///< The dialogs cannot run: the toolkit cannot start (no display).
    eNoRight = 13,      ///< The role or user may not do this: the server refused the right.
    eUnreachable = 14,  ///< The server cannot be reached, or the connection was lost.
    eCancelled = 15,    ///< The user or host cancelled a wait.
    eNoSpace = 16,      ///< No space left on the device that holds the store.
    eRemoved = 17,      ///< The store file was removed, or replaced by something that is no store.
    /// A call given what it cannot take (an empty path, a material that is not this type's
    /// own, a dialog called off the toolkit's thread); nothing changed.
    eInvalid = 18,
};

/// The kind of change a record carries; the catalogue sets 1 on every record it adds.
using OperatorType = int;

}  // namespace KES

/// Ordered list of object pointers: the caller creates it, a store call fills it, the caller
/// reads it by position and destroys it. The objects stay the store's.
/// @tparam T a pointer to one of the store's classes.
template <typename T>
class CStoreList {
public:
    int GetCount() const { return static_cast<int>(m_items.size()); }  ///< The entries.
    int GetSize() const { return GetCount(); }                         ///< The same as GetCount.
    /// The entry at that position; null for a position out of range.
    T GetAt(int index) const {
        return index < 0 || index >= GetCount() ? T{} : m_items[static_cast<std::size_t>(index)];
    }
    T operator[](int index) const { return GetAt(index); }  ///< The same as GetAt.
    void Add(T item) { m_items.push_back(item); }           ///< Appends an entry.
    void RemoveAll() { m_items.clear(); }                   ///< Empties the list.
    /// Room for that many entries, so that a store call fills it with one allocation.
    void Reserve(int count) { m_items.reserve(static_cast<std::size_t>(count)); }

private:
    std::vector<T> m_items;
};
