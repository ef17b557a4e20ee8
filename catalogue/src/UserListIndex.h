#pragma once
// How many user materials of one type carry each name and each material id, so that the
// name and id queries, and the first free name and id of a new material, need no scan of
// the user list. The type keeps it current through every change of its user list and the
// renames of its materials (CMaterialTypeItem::IndexAdd and the ones beside it), and tells
// it the names of the materials of New still waiting for Add, which no new name may take.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "kes/CString.h"
#include "kesmaterial/KesLong.h"

namespace kesmaterial::detail {

class UserListIndex {
public:
    // New materials take the ids idBase, idBase + 1, ... (mod 2^32).
    explicit UserListIndex(std::uint32_t idBase) : m_nIdBase(idBase) {}

    void Reserve(std::size_t count);
    void Add(std::u16string_view name, KesLong nId);
    void Remove(std::u16string_view name, KesLong nId);
    void Rename(const CString& strOld, const CString& strNew);
    void ChangeId(KesLong nOld, KesLong nNew);

    // A material of New waiting for Add holds / no longer holds / changes a name.
    void AddWaiting(std::u16string_view name);
    void RemoveWaiting(std::u16string_view name);
    void RenameWaiting(const CString& strOld, const CString& strNew);

    // The user materials of that name (the waiting ones do not count).
    int NameCount(const CString& strName) const;
    // The first "新建材料n" (n from 1) that no user material and no waiting one carries.
    CString NewName();
    // The first free id from the base on.
    KesLong NewMaterialId();

private:
    // Keyed by the text itself: the table then keeps each key's hash beside it, so that a
    // look along a bucket never hashes the names it passes again (with CString keys it did,
    // and at 20,000 names those looks went out to every name's text).
    using NameCounts = std::unordered_map<std::u16string, int>;

    // One material fewer carries the name / id; `mine` is the user list's or the waiting
    // materials' count of names, `other` the other one.
    void ReleaseName(NameCounts& mine, const NameCounts& other, const std::u16string& strName);
    void ReleaseId(KesLong nId);

    std::uint32_t m_nIdBase;
    NameCounts m_mapNameCount;
    NameCounts m_mapWaitingNameCount;
    std::unordered_map<KesLong, int> m_mapIdCount;
    // Every "新建材料k" with 1 <= k < m_nNewNameHint is taken, by a user material or a
    // waiting one: New after New goes on from the last name given.
    long long m_nNewNameHint = 1;
    // Every id base + k (mod 2^32) with k < m_nNewIdHint is taken.
    std::uint64_t m_nNewIdHint = 0;
};

}  // namespace kesmaterial::detail
