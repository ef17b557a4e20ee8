#pragma once
// The property ids of a type as they were when its schema was read, shared by the type and
// by the materials whose values are still to be made from them (see CMaterialLibItem), and
// the members of PropIdRef, the counted reference to them. Counted without locks: a
// catalogue is used from one thread, and a catalogue of many materials takes and drops a
// reference for each.

#include <utility>
#include <vector>

#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/KesLong.h"

namespace kesmaterial::detail {

struct PropIdList {
    std::vector<KesLong> ids;
    mutable int refs = 1;
};

inline PropIdRef PropIdRef::Make(std::vector<KesLong> ids) {
    PropIdRef ref;
    ref.m_pList = new PropIdList{std::move(ids)};
    return ref;
}

inline PropIdRef::PropIdRef(const PropIdRef& other) noexcept : m_pList(other.m_pList) {
    if (m_pList != nullptr) ++m_pList->refs;
}

inline PropIdRef::PropIdRef(PropIdRef&& other) noexcept
    : m_pList(std::exchange(other.m_pList, nullptr)) {}

inline PropIdRef& PropIdRef::operator=(PropIdRef other) noexcept {
    std::swap(m_pList, other.m_pList);
    return *this;
}

inline PropIdRef::~PropIdRef() { Reset(); }

inline void PropIdRef::Reset() noexcept {
    if (m_pList != nullptr && --m_pList->refs == 0) delete m_pList;
    m_pList = nullptr;
}

inline bool PropIdRef::IsEmpty() const noexcept {
    return m_pList == nullptr || m_pList->ids.empty();
}

}  // namespace kesmaterial::detail
