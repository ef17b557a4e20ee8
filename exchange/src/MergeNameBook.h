#pragma once

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "kes/CString.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialTypeItem.h"

namespace kesmaterial::exchange::detail {

// The user materials' names of one type as the merge leaves them: who holds each.
class NameBook {
public:
    explicit NameBook(CMaterialTypeItem& type) {
        for (int i = 0; i < type.GetCountUser(); ++i) {
            CMaterialLibItem* pItem = type.GetItemUser(i);
            m_holders[pItem->GetMaterialName()].push_back({pItem, -1});
        }
    }
    struct Holder {
        CMaterialLibItem* pItem;  // a material of the catalogue, or
        int nPlan;                // a new one of the file
    };
    bool IsFree(const CString& name) const {
        const auto found = m_holders.find(name);
        return found == m_holders.end() || found->second.empty();
    }
    const Holder& First(const CString& name) const { return m_holders.at(name).front(); }
    void Take(const CString& name, Holder holder) { m_holders[name].push_back(holder); }
    void Release(const CString& name, CMaterialLibItem* pItem) {
        auto& holders = m_holders[name];
        holders.erase(std::find_if(holders.begin(), holders.end(),
                                   [&](const Holder& h) { return h.pItem == pItem; }));
    }

private:
    std::unordered_map<CString, std::vector<Holder>> m_holders;
};

}  // namespace kesmaterial::exchange::detail
