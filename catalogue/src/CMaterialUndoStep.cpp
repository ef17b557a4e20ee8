/*
 * Records what one command does to user materials, as list positions and optional value copies
 * before and after it, and replays either side. NoteBefore must run ahead of a change and
 * NoteAfter once the command is done; Undo and Redo then both go through Apply. Position -1 means
 * the material is not in its type's user list. Entries hold plain pointers, so a step is usable
 * only while its types and materials live, and a type's FinishSave destroys the materials in its
 * delete list.
 */
#include "kesmaterial/CMaterialUndoStep.h"

#include <algorithm>

#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialLibPropVal.h"
#include "kesmaterial/CMaterialTypeItem.h"

namespace {

// A copy that owns values of its own (the material's own ones may be replaced later).
std::unique_ptr<CMaterialLibItem> CopyOf(CMaterialLibItem& item) {
    auto pCopy = std::make_unique<CMaterialLibItem>();
    *pCopy = item;
    return pCopy;
}

bool SameValues(CMaterialLibItem& a, CMaterialLibItem& b) {
    if (a.GetMaterialName() != b.GetMaterialName() || a.IsFire() != b.IsFire() ||
        a.GetCount() != b.GetCount()) {
        return false;
    }
    for (int i = 0; i < a.GetCount(); ++i) {
        CMaterialLibPropVal* pA = a.GetItem(i);
        CMaterialLibPropVal* pB = b.GetItem(i);
        // Two missing values at the same position count as equal, a single one as a difference.
        if ((pA == nullptr) != (pB == nullptr)) return false;
        if (pA != nullptr && pA->GetPropVal() != pB->GetPropVal()) return false;
    }
    return true;
}

}  // namespace

CMaterialUndoStep::CMaterialUndoStep() = default;
CMaterialUndoStep::~CMaterialUndoStep() = default;

// Keeps one record per type, with the order flag as it stood when the type was first noted.
void CMaterialUndoStep::NoteType(CMaterialTypeItem& type) {
    for (const TypeOrder& order : m_types) {
        if (order.pType == &type) return;
    }
    const bool bChanged = type.IsUserOrderChanged();
    m_types.push_back({&type, bChanged, bChanged});
}

void CMaterialUndoStep::NoteBefore(CMaterialTypeItem& type, CMaterialLibItem& item, bool bValues) {
    NoteType(type);
    Entry entry;
    entry.pType = &type;
    entry.pItem = &item;
    entry.nIndexBefore = type.GetUserIndex(&item);
    if (bValues) entry.pValuesBefore = CopyOf(item);
    m_entries.push_back(std::move(entry));
}

void CMaterialUndoStep::NoteAdded(CMaterialTypeItem& type, CMaterialLibItem& item) {
    NoteType(type);
    Entry entry;
    entry.pType = &type;
    entry.pItem = &item;
    // Undo thus takes the material out again; no copy is needed, since it keeps its own values
    // while set aside.
    entry.nIndexBefore = -1;
    m_entries.push_back(std::move(entry));
}

void CMaterialUndoStep::NoteAfter() {
    // Every material noted is still alive: the command removed them with DeleteUndoable.
    for (Entry& entry : m_entries) {
        entry.nIndexAfter = entry.pType->GetUserIndex(entry.pItem);
        // A material the command removed gets no after copy: redo only deletes it, while undo
        // still puts back its earlier values.
        if (entry.pValuesBefore != nullptr && entry.nIndexAfter >= 0) {
            entry.pValuesAfter = CopyOf(*entry.pItem);
            // Values that came back as they were are no change (an edit confirmed as it was).
            if (SameValues(*entry.pValuesBefore, *entry.pValuesAfter)) {
                entry.pValuesBefore.reset();
                entry.pValuesAfter.reset();
            }
        }
    }
    for (TypeOrder& order : m_types) order.bAfter = order.pType->IsUserOrderChanged();
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [](const Entry& e) {
                                       // Also drops a material both added and removed within the
                                       // command, being -1 on both sides.
                                       return e.nIndexBefore == e.nIndexAfter &&
                                              e.pValuesBefore == nullptr;
                                   }),
                    m_entries.end());
}

bool CMaterialUndoStep::IsEmpty() const { return m_entries.empty(); }

void CMaterialUndoStep::Undo() { Apply(false); }
void CMaterialUndoStep::Redo() { Apply(true); }

void CMaterialUndoStep::Apply(bool bAfter) {
    const auto target = [bAfter](const Entry& e) {
        return bAfter ? e.nIndexAfter : e.nIndexBefore;
    };
    // The ones to go first, so that every other one finds its place among the ones that stay.
    for (const Entry& entry : m_entries) {
        if (target(entry) < 0) entry.pType->DeleteUndoable(entry.pItem);
    }
    // Then each one that stays at its place, the lowest first: the places below it are then
    // taken as they were.
    std::vector<const Entry*> placed;
    for (const Entry& entry : m_entries) {
        if (target(entry) >= 0) placed.push_back(&entry);
    }
    // With B and C deleted from A B C D, undo inserts B at 1, then C at 2. C first would land
    // behind D, giving A B D C.
    std::stable_sort(placed.begin(), placed.end(),
                     [&](const Entry* a, const Entry* b) { return target(*a) < target(*b); });
    for (const Entry* pEntry : placed) {
        CMaterialTypeItem& type = *pEntry->pType;
        const int nTo = target(*pEntry);
        const int nNow = type.GetUserIndex(pEntry->pItem);
        if (nNow < 0) {
            type.Undelete(pEntry->pItem, nTo);
        } else if (nNow != nTo) {
            type.MoveUser(pEntry->pItem, nTo);
        }
        CMaterialLibItem* pValues =
            bAfter ? pEntry->pValuesAfter.get() : pEntry->pValuesBefore.get();
        // Assigned from the copy, which stays in the entry for the next undo or redo.
        if (pValues != nullptr) *pEntry->pItem = *pValues;
    }
    // Has to come last, because MoveUser sets the flag on each real move.
    for (const TypeOrder& order : m_types)
        order.pType->RestoreUserOrderChanged(bAfter ? order.bAfter : order.bBefore);
}

// Lists each material once, in the order first noted, even if several entries name it.
std::vector<CMaterialLibItem*> CMaterialUndoStep::Materials() const {
    std::vector<CMaterialLibItem*> items;
    for (const Entry& entry : m_entries) {
        if (std::find(items.begin(), items.end(), entry.pItem) == items.end())
            items.push_back(entry.pItem);
    }
    return items;
}
