/*
 * Turns each entry of a materials file into a plan and settles by policy what happens where entry
 * and catalogue disagree. The GUID index must be filled before entries are resolved, since
 * matching looks materials up in it. Replaced materials must have their names placed before new
 * ones, because a new material may take a name that a replacement gives up. Plans point into the
 * file and the catalogue, so both must stay in place while the plans are in use.
 */
#pragma once
// One merge of a materials file into the catalogue: the entries resolved against the
// catalogue, the names placed, then, unless refused, applied.

#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "MergeNameBook.h"
#include "MergePlan.h"
#include "Refused.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/MaterialValueCheck.h"
#include "kesmaterial/exchange/MaterialsMerge.h"

namespace kesmaterial::exchange::detail {

class Merge {
public:
    Merge(CMaterialManage& manage, ConflictPolicy policy) : m_manage(manage), m_policy(policy) {}
    // With `pSpent` (the same file, which the caller gives up), each entry is emptied once
    // it is in the catalogue.
    MergeReport Run(const MaterialsFile& file, bool bDryRun, MaterialsFile* pSpent = nullptr);

private:
    void IndexCatalogue();
    void Resolve(const MaterialsFile& file, MaterialsFile* pSpent);
    bool ResolveValues(EntryPlan& plan);
    bool Match(EntryPlan& plan, std::unordered_map<CString, Place>& seen);
    void Check(const EntryPlan& plan, bool bDifferingOnly);
    void PlaceReplacedNames();
    void PlaceNewMaterials();
    void ReplaceByName(EntryPlan& plan, const NameBook::Holder& holder, MergeConflict& conflict);
    bool Apply();

    // Both lists grow together, so a refusal and its text line share one index.
    void Refuse(Refusal::Kind kind, const Place& place, std::vector<std::string> parts,
                const std::string& why) {
        m_report.refused.push_back(detail::Refused(kind, place, std::move(parts), why));
        m_report.refusals.push_back(m_report.refused.back().strLine);
    }
    // Two passes add conflicts, so under Replace changed entry 5 is recorded before new entry 2;
    // the index keeps the file's order recoverable.
    void AddConflict(std::size_t plan, MergeConflict conflict) {
        m_conflicts.emplace_back(plan, std::move(conflict));
    }
    // Built once per type. Planned values keep pointers to the mapped elements, which stay valid
    // because an unordered_map does not move its elements when it grows.
    const std::unordered_map<CString, PropertyOfName>& PropertiesOf(CMaterialTypeItem* pType) {
        auto found = m_properties.find(pType);
        if (found != m_properties.end()) return found->second;
        std::unordered_map<CString, PropertyOfName>& properties = m_properties[pType];
        for (int i = 0; i < pType->GetCountProp(); ++i) {
            CMaterialTypeProp* pProp = pType->GetItemProp(i);
            const CString caption = MaterialValueCheck::RowCaption(*pProp);
            const bool bName =
                MaterialValueCheck::KindOfCaption(caption) == MaterialValueCheck::RowKind::Name;
            // A second definition of the same name is dropped here, as emplace leaves the first in
            // place.
            properties.emplace(pProp->GetPropName(), PropertyOfName{pProp, caption, bName});
        }
        return properties;
    }
    // The book starts from the type's present names and then carries the merge's own claims and
    // releases, so it must not be rebuilt between the passes.
    NameBook& BookOf(CMaterialTypeItem* pType) {
        auto found = m_books.find(pType);
        if (found == m_books.end()) found = m_books.emplace(pType, NameBook(*pType)).first;
        return found->second;
    }
    MergeConflict ConflictOf(const EntryPlan& plan, MergeConflict::Kind eKind) const {
        MergeConflict conflict;
        conflict.eKind = eKind;
        conflict.place = plan.pEntry->place;
        conflict.strType = plan.pType->GetTypeName();
        conflict.strGuid = plan.strGuid;
        // A new entry without a name value has neither source, so its conflict name is empty.
        conflict.strName = plan.nNameValue >= 0     ? plan.GivenName()
                           : plan.pMatch != nullptr ? plan.pMatch->GetMaterialName()
                                                    : CString();
        return conflict;
    }

    struct Known {
        CMaterialTypeItem* pType;
        CMaterialLibItem* pItem;
    };

    CMaterialManage& m_manage;
    ConflictPolicy m_policy;
    MergeReport m_report;
    std::vector<EntryPlan> m_plans;
    std::unordered_map<CString, Known> m_guids;
    std::unordered_set<CMaterialLibItem*> m_targeted;  // materials some entry already names
    std::map<CMaterialTypeItem*, NameBook> m_books;
    std::unordered_map<CMaterialTypeItem*, std::unordered_map<CString, PropertyOfName>>
        m_properties;
    std::vector<std::pair<std::size_t, MergeConflict>> m_conflicts;  // by entry, for the order

    void ListSteps();
};

}  // namespace kesmaterial::exchange::detail
