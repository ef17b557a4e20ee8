#include "kesmaterial/exchange/MaterialsMerge.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "Merge.h"
#include "Shown.h"
#include "kesmaterial/MaterialValueCheck.h"

namespace kesmaterial::exchange {

// The match is exact and case-sensitive; policy keeps its value when false is returned.
bool ParseConflictPolicy(std::string_view text, ConflictPolicy& policy) {
    static const std::pair<std::string_view, ConflictPolicy> kPolicies[] = {
        {"fail", ConflictPolicy::Fail},
        {"skip", ConflictPolicy::Skip},
        {"replace", ConflictPolicy::Replace},
        {"rename", ConflictPolicy::Rename},
    };
    for (const auto& [name, value] : kPolicies) {
        if (text == name) {
            policy = value;
            return true;
        }
    }
    return false;
}

namespace {

using detail::Quoted;
using detail::Shown;

std::string At(const Place& place, const std::string& what) {
    return place.empty() ? what : place + ": " + what;
}

}  // namespace

std::string MergeConflict::Describe() const {
    std::string line;
    switch (eKind) {
        case Kind::Changed:
            line = At(place, Quoted(strName) + " (GUID " + Shown(strGuid) + ") of " +
                                 Quoted(strType) + " differs from the material of that GUID");
            break;
        case Kind::NameTaken:
            line = At(place, "the name " + Quoted(strName) + " is taken in " + Quoted(strType));
            break;
    }
    if (!strResolution.IsEmpty()) line += "; " + Shown(strResolution);
    return line;
}

std::string MergeSummary::Line() const {
    return "added " + std::to_string(nAdded) + ", replaced " + std::to_string(nReplaced) +
           ", renamed " + std::to_string(nRenamed) + ", unchanged " + std::to_string(nUnchanged) +
           ", skipped " + std::to_string(nSkipped);
}

namespace detail {

bool Merge::Apply() {
    // The first new material of each type is made before anything changes: a store that
    // refuses a type's user definition then leaves the catalogue as it was. The others are
    // made as they are added, once their type's definition is there, so that few materials of
    // New wait at a time (each New looks at the names of all that wait).
    std::vector<std::unique_ptr<CMaterialLibItem>> made(m_plans.size());
    std::unordered_set<CMaterialTypeItem*> typesReady;
    const auto makeNew = [&](std::size_t i) {
        EntryPlan& plan = m_plans[i];
        CMaterialLibItem* pItem = nullptr;
        plan.pType->New(pItem);
        if (pItem == nullptr) {
            Refuse(Refusal::Kind::DefinitionRefused, plan.pEntry->place,
                   {Shown(plan.pType->GetTypeName())},
                   "the store refused the user definition of " + Quoted(plan.pType->GetTypeName()));
            return false;
        }
        made[i].reset(pItem);
        return true;
    };
    for (std::size_t i = 0; i < m_plans.size(); ++i) {
        EntryPlan& plan = m_plans[i];
        if (plan.eAction != EntryPlan::Action::Add || !typesReady.insert(plan.pType).second)
            continue;
        if (!makeNew(i)) return false;
    }
    for (std::size_t i = 0; i < m_plans.size(); ++i) {
        EntryPlan& plan = m_plans[i];
        if (plan.eAction == EntryPlan::Action::Replace) {
            for (const PlannedValue& value : plan.values) {
                CMaterialLibPropVal* pVal = plan.pTarget->GetPropW(value.PropId());
                MaterialValueCheck::Apply(value.Caption(), value.pSource->strValue, *plan.pTarget,
                                          *pVal);
            }
        } else if (plan.eAction == EntryPlan::Action::Add) {
            // New refuses only where its type's definition cannot be made, which the first
            // loop made sure of.
            if (made[i] == nullptr && !makeNew(i)) return false;
            CMaterialLibItem* pItem = made[i].get();
            if (plan.bKeepGuid && !plan.strGuid.IsEmpty()) {
                pItem->GetSerial()->SetGuid(plan.strGuid);
                pItem->SetGUID(plan.strGuid);
            }
            for (const PlannedValue& value : plan.values) {
                // New made one value per property definition.
                CMaterialLibPropVal* pVal = pItem->GetPropW(value.PropId());
                MaterialValueCheck::Apply(value.Caption(), value.pSource->strValue, *pItem, *pVal);
            }
            pItem->SetMaterialName(plan.strNewName);
            plan.pType->Add(made[i].release());  // the type owns it from here
        }
        // The catalogue holds the values now: the file and its new materials are never both
        // whole in memory.
        if (plan.pSpent != nullptr) *plan.pSpent = MaterialEntry();
    }
    return true;
}

void Merge::ListSteps() {
    // What the policy made of each conflict, by entry (the conflicts are sorted by entry).
    std::unordered_map<std::size_t, const MergeConflict*> resolved;
    for (const auto& [plan, conflict] : m_conflicts) resolved.emplace(plan, &conflict);
    for (std::size_t i = 0; i < m_plans.size(); ++i) {
        const EntryPlan& plan = m_plans[i];
        const auto conflict = resolved.find(i);
        const MergeConflict::Resolution resolution = conflict == resolved.end()
                                                         ? MergeConflict::Resolution::None
                                                         : conflict->second->eResolution;
        MergeStep step;
        if (plan.eAction == EntryPlan::Action::Replace) {
            step.eKind = MergeStep::Kind::Replace;
        } else if (plan.eAction == EntryPlan::Action::Add) {
            step.eKind = resolution == MergeConflict::Resolution::Renamed ||
                                 resolution == MergeConflict::Resolution::KeptBoth
                             ? MergeStep::Kind::Rename
                             : MergeStep::Kind::Add;
        } else if (resolution == MergeConflict::Resolution::Skipped) {
            step.eKind = MergeStep::Kind::Skip;
        } else {
            continue;  // unchanged, or a conflict that fails the merge
        }
        step.strType = plan.pType->GetTypeName();
        step.strName = plan.nNameValue >= 0         ? plan.GivenName()
                       : plan.pMatch != nullptr     ? plan.pMatch->GetMaterialName()
                       : conflict != resolved.end() ? conflict->second->strName
                                                    : CString();
        step.strGuid = plan.strGuid;
        step.strNewName = plan.strNewName;
        if (plan.pTarget != nullptr) step.strTargetGuid = plan.pTarget->GetGUID();
        if (step.eKind != MergeStep::Kind::Skip) {
            for (const PlannedValue& value : plan.values) {
                CString old;
                if (step.eKind == MergeStep::Kind::Replace) {
                    if (!value.bDiffers) continue;
                    if (CMaterialLibPropVal* pVal = plan.pTarget->GetPropW(value.PropId()))
                        old = pVal->GetPropVal();
                }
                step.changes.push_back({value.Caption(), old, value.pSource->strValue});
            }
        }
        m_report.steps.push_back(std::move(step));
    }
}

MergeReport Merge::Run(const MaterialsFile& file, bool bDryRun, MaterialsFile* pSpent) {
    IndexCatalogue();
    Resolve(file, pSpent);
    PlaceReplacedNames();
    PlaceNewMaterials();
    std::stable_sort(m_conflicts.begin(), m_conflicts.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Only a dry run lists them: with the values that change, the steps of a large import
    // held every value of the file once more.
    if (bDryRun) ListSteps();
    for (auto& [plan, conflict] : m_conflicts) m_report.conflicts.push_back(std::move(conflict));
    for (const EntryPlan& plan : m_plans) {
        if (plan.eAction == EntryPlan::Action::Replace && plan.pTarget != nullptr)
            m_report.replaced.push_back(plan.pTarget);
    }
    if (!m_report.IsRefused(m_policy) && !bDryRun) m_report.bApplied = Apply();
    return std::move(m_report);
}

}  // namespace detail

MergeReport MergeMaterials(CMaterialManage& manage, const MaterialsFile& file,
                           ConflictPolicy policy, bool bDryRun) {
    detail::Merge merge(manage, policy);
    return merge.Run(file, bDryRun);
}

MergeReport MergeMaterials(CMaterialManage& manage, MaterialsFile&& file, ConflictPolicy policy,
                           bool bDryRun) {
    detail::Merge merge(manage, policy);
    MergeReport report = merge.Run(file, bDryRun, &file);
    file = MaterialsFile();
    return report;
}

}  // namespace kesmaterial::exchange
