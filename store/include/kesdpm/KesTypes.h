#pragma once
// Status codes, operator types and the store's ordered pointer list.

#include <vector>

// The store's own classes, named here so that the public classes can befriend them.
namespace kesdpm {
class StoreAccess;
class StoreContent;
struct StoreDeleter;
}  // namespace kesdpm

namespace KES {

// 1 is success; every other value is a failure. The failure values say why, so that a
// host can word its message; callers that only need success compare with eOk.
enum ErrorStatus : int {
    eFailed = 0,  // generic failure, also what an injected test failure returns
    eOk = 1,
    eNotFound = 2,  // no library, DPC or DPD of that name; Open: no store at that path
    eExists = 3,    // CreateDPD of a name that exists
    eNoStore = 4,   // no store is open
    eReadOnly = 5,  // the file cannot be written
    eIoError = 6,   // disk full, I/O error, corrupt file
    eBusy = 7,      // another connection held the write lock too long
    eConflict = 8,  // the file was changed by another process since it was read
    eBadFile = 9,   // not a store of ours, or a newer schema
    eBadDocument = 10,
    eStale = 11,        // the catalogue was built on a state of the store that has changed since
    eNoDisplay = 12,    // the dialogs cannot run: the toolkit cannot start (no display)
    eNoRight = 13,      // the role or user may not do this: the server refused the right
    eUnreachable = 14,  // the server cannot be reached, or the connection was lost (a restart)
    eCancelled = 15,    // the user or host cancelled a wait
    eNoSpace = 16,      // no space left on the device that holds the store
    eRemoved = 17,      // the store file was removed, or replaced by something that is no store
    eInvalid = 18,      // a call given what it cannot take (an empty path, a material that is not
                        // this type's own, a dialog called off the toolkit's thread); nothing
                        // changed
};

// The kind of change a record carries; the catalogue sets 1 on every record it adds.
using OperatorType = int;

}  // namespace KES

// Ordered list of object pointers: the caller creates it, a store call fills it, the caller
// reads it by position and destroys it. The objects stay the store's.
template <typename T>
class CStoreList {
public:
    int GetCount() const { return static_cast<int>(m_items.size()); }
    int GetSize() const { return GetCount(); }
    // Null for a position out of range.
    T GetAt(int index) const {
        return index < 0 || index >= GetCount() ? T{} : m_items[static_cast<std::size_t>(index)];
    }
    T operator[](int index) const { return GetAt(index); }
    void Add(T item) { m_items.push_back(item); }
    void RemoveAll() { m_items.clear(); }
    void Reserve(int count) { m_items.reserve(static_cast<std::size_t>(count)); }

private:
    std::vector<T> m_items;
};
