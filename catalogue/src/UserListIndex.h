#pragma once
// How many user materials of one type carry each name and each material id, so that the
// name and id queries, and the first free name and id of a new material, need no scan of
// the user list. The type keeps it current through every change of its user list and the
// renames of its materials (CMaterialTypeItem::IndexAdd and the ones beside it).

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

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

    int NameCount(const CString& strName) const;
    // The first "新建材料n" (n from 1) that no material carries, nor is among `pAlso`.
    CString NewName(const std::unordered_set<CString>* pAlso = nullptr);
    // The first free id from the base on.
    KesLong NewMaterialId();

private:
    // One material fewer carries the name / id.
    void ReleaseName(const CString& strName);
    void ReleaseId(KesLong nId);

    std::uint32_t m_nIdBase;
    std::unordered_map<CString, int> m_mapNameCount;
    std::unordered_map<KesLong, int> m_mapIdCount;
    // Every "新建材料k" with 1 <= k < m_nNewNameHint is taken.
    long long m_nNewNameHint = 1;
    // Every id base + k (mod 2^32) with k < m_nNewIdHint is taken.
    std::uint64_t m_nNewIdHint = 0;
};

}  // namespace kesmaterial::detail
