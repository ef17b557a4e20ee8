// Handles that name a type's materials without their addresses (MaterialHandles.h).

#include <memory>

#include "MaterialHandles.h"
#include "kesmaterial/CMaterialTypeItem.h"

std::uint64_t CMaterialTypeItem::HandleOf(CMaterialLibItem* pItem) {
    if (pItem == nullptr) return 0;
    // A slot is only its type's: another type's material may carry the same number.
    if (pItem->m_nHandleSlot != 0 && m_pHandles != nullptr &&
        m_pHandles->ItemAt(pItem->m_nHandleSlot - 1) == pItem)
        return m_pHandles->HandleAt(pItem->m_nHandleSlot - 1);
    if (pItem->m_pMadeBy != this) return 0;
    if (m_pHandles == nullptr)
        m_pHandles = std::make_unique<kesmaterial::detail::MaterialHandles>();
    const std::uint32_t nSlot = m_pHandles->Take(pItem);
    pItem->m_nHandleSlot = nSlot + 1;
    return m_pHandles->HandleAt(nSlot);
}

CMaterialLibItem* CMaterialTypeItem::MaterialOf(std::uint64_t nHandle) const {
    return m_pHandles != nullptr ? m_pHandles->Find(nHandle) : nullptr;
}
