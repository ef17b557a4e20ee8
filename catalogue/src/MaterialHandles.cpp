#include "MaterialHandles.h"

namespace kesmaterial::detail {

std::uint32_t MaterialHandles::Take(CMaterialLibItem* pItem) {
    std::uint32_t nSlot = 0;
    if (!m_free.empty()) {
        nSlot = m_free.back();
        m_free.pop_back();
    } else {
        nSlot = static_cast<std::uint32_t>(m_slots.size());
        m_slots.emplace_back();
        // Room for every slot to come free, so that Release, in a destructor, never allocates.
        if (m_free.capacity() < m_slots.capacity()) m_free.reserve(m_slots.capacity());
    }
    m_slots[nSlot].pItem = pItem;
    return nSlot;
}

CMaterialLibItem* MaterialHandles::ItemAt(std::uint32_t nSlot) const noexcept {
    return nSlot < m_slots.size() ? m_slots[nSlot].pItem : nullptr;
}

std::uint64_t MaterialHandles::HandleAt(std::uint32_t nSlot) const noexcept {
    return static_cast<std::uint64_t>(m_slots[nSlot].nGeneration) << 32 | nSlot;
}

void MaterialHandles::Release(std::uint32_t nSlot) noexcept {
    if (nSlot >= m_slots.size() || m_slots[nSlot].pItem == nullptr) return;
    Slot& slot = m_slots[nSlot];
    slot.pItem = nullptr;
    ++m_nReleased;
    // After 2^32 - 1 materials the slot would give a handle out a second time: it stays empty.
    if (++slot.nGeneration == 0) return;
    m_free.push_back(nSlot);
}

CMaterialLibItem* MaterialHandles::Find(std::uint64_t nHandle) const noexcept {
    const auto nSlot = static_cast<std::uint32_t>(nHandle);
    if (nHandle == 0 || nSlot >= m_slots.size()) return nullptr;
    const Slot& slot = m_slots[nSlot];
    return slot.nGeneration == static_cast<std::uint32_t>(nHandle >> 32) ? slot.pItem : nullptr;
}

}  // namespace kesmaterial::detail
