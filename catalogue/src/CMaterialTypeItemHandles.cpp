// Handles that name a type's materials without their addresses (MaterialHandles.h).

#include <memory>

#include "MaterialHandles.h"
#include "kesmaterial/CMaterialTypeItem.h"

std::uint64_t CMaterialTypeItem::HandleOf(CMaterialLibItem* pItem) {
    if (pItem == nullptr || pItem->m_pMadeBy != this) return 0;
    if (pItem->m_nHandle == 0) {
        if (m_pHandles == nullptr)
            m_pHandles = std::make_unique<kesmaterial::detail::MaterialHandles>();
        pItem->m_nHandle = m_pHandles->Issue(pItem);
    }
    return pItem->m_nHandle;
}

CMaterialLibItem* CMaterialTypeItem::MaterialOf(std::uint64_t nHandle) const {
    return m_pHandles != nullptr ? m_pHandles->Find(nHandle) : nullptr;
}
