/*
 * Counts names and ids so that a free one is found without scanning the user list. Each hint is a
 * lower bound: everything below it is taken, and a search starts there and moves it up. Taking a
 * name or id cannot break that, so only the two Release methods move a hint back down. User and
 * waiting names are counted apart, and a name is free only when neither count has it.
 */
#include "UserListIndex.h"

#include <string>

namespace kesmaterial::detail {

namespace {

constexpr char16_t kNewNameFormat[] = u"新建材料%d";
constexpr char16_t kNewNamePrefix[] = u"新建材料";
constexpr std::uint64_t kIdSpace = std::uint64_t{1} << 32;

// n when the name is exactly the new-material name formed with n, else 0.
long long NewNameNumber(std::u16string_view name) {
    const std::u16string_view prefix(kNewNamePrefix);
    // At most 18 digits are read, which a long long holds without overflow.
    if (name.size() <= prefix.size() || name.size() - prefix.size() > 18 ||
        name.substr(0, prefix.size()) != prefix)
        return 0;
    // The format never writes a leading zero, so a name ending in 07 is not the one formed with 7.
    if (name[prefix.size()] == u'0') return 0;
    long long value = 0;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        const char16_t ch = name[i];
        if (ch < u'0' || ch > u'9') return 0;
        value = value * 10 + (ch - u'0');
    }
    return value;
}

}  // namespace

void UserListIndex::Reserve(std::size_t count) {
    m_mapNameCount.reserve(count);
    m_mapIdCount.reserve(count);
}

void UserListIndex::Add(std::u16string_view name, KesLong nId) {
    ++m_mapNameCount[std::u16string(name)];
    ++m_mapIdCount[nId];
}

void UserListIndex::Remove(std::u16string_view name, KesLong nId) {
    ReleaseName(m_mapNameCount, m_mapWaitingNameCount, std::u16string(name));
    ReleaseId(nId);
}

void UserListIndex::Rename(const CString& strOld, const CString& strNew) {
    if (strOld == strNew) return;
    ++m_mapNameCount[strNew.str()];
    ReleaseName(m_mapNameCount, m_mapWaitingNameCount, strOld.str());
}

void UserListIndex::AddWaiting(std::u16string_view name) {
    ++m_mapWaitingNameCount[std::u16string(name)];
}

// When a material passes from waiting to the user list, calling Add first keeps the hint where it
// is. The other order merely lowers it, which costs a longer search.
void UserListIndex::RemoveWaiting(std::u16string_view name) {
    ReleaseName(m_mapWaitingNameCount, m_mapNameCount, std::u16string(name));
}

void UserListIndex::RenameWaiting(const CString& strOld, const CString& strNew) {
    if (strOld == strNew) return;
    ++m_mapWaitingNameCount[strNew.str()];
    ReleaseName(m_mapWaitingNameCount, m_mapNameCount, strOld.str());
}

void UserListIndex::ChangeId(KesLong nOld, KesLong nNew) {
    if (nOld == nNew) return;
    ++m_mapIdCount[nNew];
    ReleaseId(nOld);
}

int UserListIndex::NameCount(const CString& strName) const {
    const auto it = m_mapNameCount.find(strName.str());
    return it == m_mapNameCount.end() ? 0 : it->second;
}

// Reserves nothing: a second call gives the same name until Add or AddWaiting counts it.
CString UserListIndex::NewName() {
    CString strName;
    long long n = m_nNewNameHint;
    for (;; ++n) {
        strName.Format(kNewNameFormat, n);
        if (m_mapNameCount.count(strName.str()) == 0 &&
            m_mapWaitingNameCount.count(strName.str()) == 0)
            break;
    }
    // Not n + 1: the name is free until a material takes it.
    m_nNewNameHint = n;
    return strName;
}

KesLong UserListIndex::NewMaterialId() {
    // 64 bits wide so that k can reach 2^32 and end the search when every id is taken.
    std::uint64_t k = m_nNewIdHint;
    while (k < kIdSpace && m_mapIdCount.count(static_cast<KesLong>(
                               m_nIdBase + static_cast<std::uint32_t>(k))) != 0) {
        ++k;
    }
    m_nNewIdHint = k;
    return static_cast<KesLong>(m_nIdBase + static_cast<std::uint32_t>(k));
}

void UserListIndex::ReleaseName(NameCounts& mine, const NameCounts& other,
                                const std::u16string& strName) {
    const auto it = mine.find(strName);
    if (it == mine.end() || --it->second > 0) return;
    mine.erase(it);
    // A material of New that Add takes keeps its name taken: no look back for it.
    if (other.count(strName) != 0) return;
    const long long n = NewNameNumber(strName);
    // With the hint at 5, freeing number 2 sets it to 2; the next search gives 2, and the one
    // after passes 3 and 4 if they are still taken.
    if (n > 0 && n < m_nNewNameHint) m_nNewNameHint = n;
}

void UserListIndex::ReleaseId(KesLong nId) {
    const auto it = m_mapIdCount.find(nId);
    if (it == m_mapIdCount.end() || --it->second > 0) return;
    m_mapIdCount.erase(it);
    // Unsigned subtraction undoes the wrap: with base 0xFFFFFFFE, id 1 gives k = 3. An id outside
    // the range handed out so far gives a k at or above the hint and changes nothing.
    const std::uint32_t k = static_cast<std::uint32_t>(nId) - m_nIdBase;
    if (k < m_nNewIdHint) m_nNewIdHint = k;
}

}  // namespace kesmaterial::detail
