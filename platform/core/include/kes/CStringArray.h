/*
 * Keeps a vector of CString behind int positions and counts. Reads and overwrites go through
 * Index() and the vector's checked at(); insertion and removal move iterators directly.
 */
#pragma once
// Ordered array of texts, read by position.

#include <vector>

#include "kes/CString.h"
#include "kes/CoreExport.h"

class KES_CORE_API CStringArray {
public:
    int GetSize() const { return static_cast<int>(m_items.size()); }
    int GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_items.empty(); }
    const CString& GetAt(int index) const { return m_items.at(Index(index)); }
    CString& ElementAt(int index) { return m_items.at(Index(index)); }
    const CString& operator[](int index) const { return GetAt(index); }
    void SetAt(int index, const CString& value) { m_items.at(Index(index)) = value; }
    int Add(const CString& value) {
        m_items.push_back(value);
        return GetSize() - 1;
    }
    void Append(const CStringArray& other) {
        m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
    }
    // The caller keeps index within 0 to GetSize(), as nothing here checks it; GetSize() itself
    // appends.
    void InsertAt(int index, const CString& value) {
        m_items.insert(m_items.begin() + index, value);
    }
    void RemoveAt(int index) { m_items.erase(m_items.begin() + index); }
    void RemoveAll() { m_items.clear(); }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    // A negative position wraps to a huge unsigned value, so at() throws std::out_of_range for -1
    // just as for one past the end.
    static std::size_t Index(int index) { return static_cast<std::size_t>(index); }
    std::vector<CString> m_items;
};
