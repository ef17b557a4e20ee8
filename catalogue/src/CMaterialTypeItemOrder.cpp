// The order of a type's user list, as the user arranges it in the library dialog or with
// `kesmaterial move`.

#include <algorithm>

#include "kesmaterial/CMaterialTypeItem.h"

// Gives -1 for null or a material outside this list; the owner check settles that before the
// linear search.
int CMaterialTypeItem::GetUserIndex(CMaterialLibItem* pItem) {
    if (pItem == nullptr || pItem->m_pUserListOwner != this) return -1;
    const auto it = std::find_if(m_arrUser.begin(), m_arrUser.end(),
                                 [pItem](const auto& p) { return p.get() == pItem; });
    return it == m_arrUser.end() ? -1 : static_cast<int>(it - m_arrUser.begin());
}

// nTo is the index the material has after the move, so it must lie below the current count.
bool CMaterialTypeItem::MoveUser(CMaterialLibItem* pItem, int nTo) {
    const int nFrom = GetUserIndex(pItem);
    if (nFrom < 0 || nTo < 0 || nTo >= GetCountUser()) return false;
    if (nFrom == nTo) return true;
    const auto first = m_arrUser.begin();
    if (nFrom < nTo) {
        // From 1 to 3, A B C D becomes A C D B.
        std::rotate(first + nFrom, first + nFrom + 1, first + nTo + 1);
    } else {
        std::rotate(first + nTo, first + nFrom, first + nFrom + 1);
    }
    m_bOrderChanged = true;
    // Makes the next save go through the whole list, as StageMarked relies on records already
    // being in list order.
    NoteUserListChanged();
    return true;
}

bool CMaterialTypeItem::IsUserOrderChanged() { return m_bOrderChanged; }

void CMaterialTypeItem::RestoreUserOrderChanged(bool bChanged) { m_bOrderChanged = bChanged; }
