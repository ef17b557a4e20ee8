#pragma once
// What a type's save needs to visit when its user list is as the last save left it: the
// materials marked since then. A save of one changed value in a list of 50,000 then touches
// one material, not every one (bench/README.md, (c)).
//
// The list is "as saved" while the type's materials and their order, and the definition's
// records, are those the last full save wrote; any doubt sends the next save through the
// whole list again, which settles everything afresh.

#include <unordered_set>
#include <vector>

#include "kesdpm/KesTypes.h"

class CKesDPM_DPD_Serial;
class CMaterialLibItem;

namespace kesmaterial::detail {

class ChangedMaterials {
public:
    // A material of the list got a mark (of its own or of a value). Only of use while the
    // list is known: a save through the whole list finds every mark anyway.
    void Mark(CMaterialLibItem* pItem) {
        if (m_bKnown && m_setMarked.insert(pItem).second) m_arrMarked.push_back(pItem);
    }
    // The list changed in a way the marks do not show (a material came or went, moved, or
    // took another record): the next save goes through the whole list.
    void ForgetList();

    // The save through the whole list found these materials and left these records in the
    // definition; they count once the store has written (Commit), or not at all (Drop).
    void Propose(const std::vector<CMaterialLibItem*>& order,
                 const CStoreList<CKesDPM_DPD_Serial*>& records,
                 std::vector<CMaterialLibItem*> marked);
    void Commit();
    void Drop();

    // The list and the definition's records are still those of the last committed save.
    template <class List>
    bool IsAsSaved(const List& users, const CStoreList<CKesDPM_DPD_Serial*>& records) const {
        if (!m_bKnown || users.size() != m_arrOrder.size() ||
            static_cast<std::size_t>(records.GetCount()) != m_arrRecords.size())
            return false;
        for (std::size_t i = 0; i < users.size(); ++i) {
            if (users[i].get() != m_arrOrder[i]) return false;
        }
        for (std::size_t i = 0; i < m_arrRecords.size(); ++i) {
            if (records.GetAt(static_cast<int>(i)) != m_arrRecords[i]) return false;
        }
        return true;
    }
    // The materials to visit, in the order they were first marked.
    const std::vector<CMaterialLibItem*>& Marked() const { return m_arrMarked; }

private:
    struct Saved {
        std::vector<CMaterialLibItem*> order;
        std::vector<CKesDPM_DPD_Serial*> records;
        std::vector<CMaterialLibItem*> marked;
        bool valid = false;
    };
    bool m_bKnown = false;
    // Compared as addresses only, never followed: a material that left the list made the
    // list unknown when it left.
    std::vector<CMaterialLibItem*> m_arrOrder;
    std::vector<CKesDPM_DPD_Serial*> m_arrRecords;
    std::unordered_set<CMaterialLibItem*> m_setMarked;
    std::vector<CMaterialLibItem*> m_arrMarked;
    Saved m_proposed;
};

}  // namespace kesmaterial::detail
