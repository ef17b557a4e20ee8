#include "MaterialHandles.h"

namespace kesmaterial::detail {

namespace {

std::uint32_t SlotOf(std::uint64_t nHandle) { return static_cast<std::uint32_t>(nHandle); }
std::uint32_t GenerationOf(std::uint64_t nHandle) {
    return static_cast<std::uint32_t>(nHandle >> 32);
}

}  // namespace

std::uint64_t MaterialHandles::Issue(CMaterialLibItem* pItem) {
    std::uint32_t nSlot = 0;
    if (!m_free.empty()) {
        nSlot = m_free.back();
        m_free.pop_back();
    } else {
        nSlot = static_cast<std::uint32_t>(m_slots.size());
        m_slots.emplace_back();
        // Room for every slot to come free, so that Retire, in a destructor, never allocates.
        if (m_free.capacity() < m_slots.capacity()) m_free.reserve(m_slots.capacity());
    }
    Slot& slot = m_slots[nSlot];
    slot.pItem = pItem;
    return static_cast<std::uint64_t>(slot.nGeneration) << 32 | nSlot;
}

void MaterialHandles::Retire(std::uint64_t nHandle) noexcept {
    const std::uint32_t nSlot = SlotOf(nHandle);
    if (nSlot >= m_slots.size()) return;
    Slot& slot = m_slots[nSlot];
    if (slot.pItem == nullptr || slot.nGeneration != GenerationOf(nHandle)) return;
    slot.pItem = nullptr;
    // After 2^32 - 1 materials the slot would give a handle out a second time: it stays empty.
    if (++slot.nGeneration == 0) return;
    m_free.push_back(nSlot);
}

CMaterialLibItem* MaterialHandles::Find(std::uint64_t nHandle) const noexcept {
    const std::uint32_t nSlot = SlotOf(nHandle);
    if (nHandle == 0 || nSlot >= m_slots.size()) return nullptr;
    const Slot& slot = m_slots[nSlot];
    return slot.nGeneration == GenerationOf(nHandle) ? slot.pItem : nullptr;
}

}  // namespace kesmaterial::detail
