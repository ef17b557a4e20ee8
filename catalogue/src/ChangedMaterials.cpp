/*
 * Holds what a full save wrote in two stages. Propose sets a copy of the list, its records and its
 * marks aside; Commit turns that copy into the state later saves compare with, while Drop discards
 * it and leaves the earlier state standing.
 */
#include "ChangedMaterials.h"

#include <utility>

namespace kesmaterial::detail {

void ChangedMaterials::ForgetList() {
    m_bKnown = false;
    m_arrOrder.clear();
    m_arrRecords.clear();
    m_setMarked.clear();
    m_arrMarked.clear();
    // A waiting proposal goes too, or a later Commit would make the forgotten list known again.
    m_proposed = Saved{};
}

void ChangedMaterials::Propose(const std::vector<CMaterialLibItem*>& order,
                               const CStoreList<CKesDPM_DPD_Serial*>& records,
                               std::vector<CMaterialLibItem*> marked) {
    m_proposed.order = order;
    m_proposed.records.clear();
    m_proposed.records.reserve(static_cast<std::size_t>(records.GetCount()));
    for (int i = 0; i < records.GetCount(); ++i) m_proposed.records.push_back(records.GetAt(i));
    m_proposed.marked = std::move(marked);
    m_proposed.valid = true;
}

void ChangedMaterials::Commit() {
    if (!m_proposed.valid) return;
    // Set before the loop below, since Mark ignores materials while the list is unknown.
    m_bKnown = true;
    m_arrOrder = std::move(m_proposed.order);
    m_arrRecords = std::move(m_proposed.records);
    // Marks stay after a save, as the materials' own do: a later save writes them again.
    m_setMarked.clear();
    m_arrMarked.clear();
    for (CMaterialLibItem* pItem : m_proposed.marked) Mark(pItem);
    m_proposed = Saved{};
}

void ChangedMaterials::Drop() { m_proposed = Saved{}; }

}  // namespace kesmaterial::detail
