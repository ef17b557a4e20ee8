#pragma once
/// @file
/// Ordered array of texts, read by position.

#include <utility>
#include <vector>

#include "kes/CString.h"
#include "kes/CoreExport.h"

/// Ordered array of texts, read by position; never sorted. Positions must lie within the
/// array: GetAt, ElementAt and SetAt throw std::out_of_range for any other, and InsertAt and
/// RemoveAt take only a position in range (InsertAt also the end).
class KES_CORE_API CStringArray {
public:
    int GetSize() const { return static_cast<int>(m_items.size()); }  ///< The texts.
    int GetCount() const { return GetSize(); }                        ///< The same as GetSize.
    bool IsEmpty() const { return m_items.empty(); }                  ///< No texts.
    /// The text at that position.
    const CString& GetAt(int index) const { return m_items.at(Index(index)); }
    /// The text at that position, to change in place; valid until the array changes size.
    CString& ElementAt(int index) { return m_items.at(Index(index)); }
    const CString& operator[](int index) const { return GetAt(index); }  ///< The same as GetAt.
    /// Replaces the text at that position.
    void SetAt(int index, const CString& value) { m_items.at(Index(index)) = value; }
    /// Appends a text; its position.
    int Add(const CString& value) {
        m_items.push_back(value);
        return GetSize() - 1;
    }
    /// Appends a text, taken over without a copy; its position.
    int Add(CString&& value) {
        m_items.push_back(std::move(value));
        return GetSize() - 1;
    }
    /// Appends every text of `other`, in its order.
    void Append(const CStringArray& other) {
        m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
    }
    /// Inserts a text before that position (at the end for GetSize()).
    void InsertAt(int index, const CString& value) {
        m_items.insert(m_items.begin() + index, value);
    }
    void RemoveAt(int index) { m_items.erase(m_items.begin() + index); }  ///< Removes one text.
    void RemoveAll() { m_items.clear(); }                                 ///< Empties the array.

    auto begin() const { return m_items.begin(); }  ///< For range-for over the texts.
    auto end() const { return m_items.end(); }      ///< For range-for over the texts.

private:
    // A negative position wraps to a huge unsigned value, so at() throws std::out_of_range for -1
    // just as for one past the end.
    static std::size_t Index(int index) { return static_cast<std::size_t>(index); }
    std::vector<CString> m_items;
};
