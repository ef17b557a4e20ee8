#pragma once
// The catalogue's work since it read the store, as the merge with another program's save
// (CMaterialMerge) notes it, and the steps that carry it onto the store's materials.

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "kes/CString.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/KesLong.h"

namespace kesmaterial::detail {

struct Value {
    KesLong nPropId = 0;
    CString strText;
};

// One user material of the catalogue's work.
struct MaterialWork {
    enum State { Kept, Edited, Made, Deleted };
    State eState = Kept;
    CString strGuid;
    CString strName;  // the catalogue's
    bool bFire = false;
    std::vector<Value> mine;       // every value as the catalogue has it (Edited, Made)
    std::vector<Value> read;       // the property columns as the store held them (Edited, Deleted)
    std::vector<KesLong> changed;  // the properties whose value differs from `read` (Edited)
    int nConflict = -1;
};

struct TypeWork {
    CString strTypeName;
    std::vector<MaterialWork> users;  // the user list in the catalogue's order
    std::vector<MaterialWork> deleted;
    bool bReordered = false;
    bool bAnyWork = false;
};

// The materials of a type's user list by GUID. A GUID that several materials carry (a loaded
// store may hold such) is matched in list order, each material once.
class GuidIndex {
public:
    explicit GuidIndex(CMaterialTypeItem& type) {
        for (int i = 0; i < type.GetCountUser(); ++i) {
            CMaterialLibItem* pItem = type.GetItemUser(i);
            if (pItem != nullptr) m_map[pItem->GetGUID()].items.push_back(pItem);
        }
    }
    CMaterialLibItem* Take(const CString& strGuid) {
        const auto it = m_map.find(strGuid);
        if (it == m_map.end() || it->second.next >= it->second.items.size()) return nullptr;
        return it->second.items[it->second.next++];
    }

private:
    struct Entry {
        std::vector<CMaterialLibItem*> items;
        std::size_t next = 0;
    };
    std::unordered_map<CString, Entry> m_map;
};

// Whether the other program saved the material otherwise than the catalogue read it.
bool TheyChanged(CMaterialLibItem& theirs, const std::vector<Value>& read);

KesLong NamePropId(CMaterialTypeItem& type);

TypeWork NoteWork(CMaterialTypeItem& type);

// Makes the material of the catalogue's work anew in the type, with its values and GUID,
// at the end of the user list; null when the type cannot make a material.
CMaterialLibItem* MakeAgain(CMaterialTypeItem& type, const MaterialWork& work, KesLong nNameProp);

// Puts the user list in the catalogue's order; a material only the other program has stays
// after the material it followed there.
void Rearrange(CMaterialTypeItem& type, const TypeWork& work);

}  // namespace kesmaterial::detail
