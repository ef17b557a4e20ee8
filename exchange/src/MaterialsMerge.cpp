#include "kesmaterial/exchange/MaterialsMerge.h"

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "Refused.h"
#include "Shown.h"
#include "kesdpm/GuidText.h"
#include "kesmaterial/MaterialValueCheck.h"

namespace kesmaterial::exchange {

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

namespace {

// A property a file can name: the first definition of that name in its type.
struct PropertyOfName {
    CMaterialTypeProp* pProp = nullptr;
    CString strCaption;  // which check its values get follows from it
    bool bName = false;  // the name row
};

struct PlannedValue {
    const MaterialValue* pSource = nullptr;
    const PropertyOfName* pProperty = nullptr;
    bool bDiffers = true;  // from the matched material's value (always, for a new one)

    KesLong PropId() const { return pProperty->pProp->GetPropId(); }
    const CString& Caption() const { return pProperty->strCaption; }
};

struct EntryPlan {
    enum class State { New, Same, Changed };
    enum class Action { None, Add, Replace };

    CMaterialTypeItem* pType = nullptr;
    const MaterialEntry* pEntry = nullptr;
    std::vector<PlannedValue> values;
    int nNameValue = -1;  // the value of the name row, if the file gives one
    State eState = State::New;
    CMaterialLibItem* pMatch = nullptr;  // the material of that GUID
    CString strGuid;                     // the file's GUID in the store's form, or empty

    Action eAction = Action::None;
    CMaterialLibItem* pTarget = nullptr;  // Replace: the material that takes the values
    CString strNewName;                   // Add: the name it gets
    bool bKeepGuid = false;               // Add: the record takes the file's GUID

    CString GivenName() const {
        return nNameValue >= 0 ? values[static_cast<std::size_t>(nNameValue)].pSource->strValue
                               : CString();
    }
};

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

class Merge {
public:
    Merge(CMaterialManage& manage, ConflictPolicy policy) : m_manage(manage), m_policy(policy) {}
    MergeReport Run(const MaterialsFile& file, bool bDryRun);

private:
    void IndexCatalogue();
    void Resolve(const MaterialsFile& file);
    bool ResolveValues(EntryPlan& plan);
    bool Match(EntryPlan& plan, std::unordered_map<CString, Place>& seen);
    void Check(const EntryPlan& plan, bool bDifferingOnly);
    void PlaceReplacedNames();
    void PlaceNewMaterials();
    void ReplaceByName(EntryPlan& plan, const NameBook::Holder& holder, MergeConflict& conflict);
    bool Apply();

    void Refuse(Refusal::Kind kind, const Place& place, std::vector<std::string> parts,
                const std::string& why) {
        m_report.refused.push_back(detail::Refused(kind, place, std::move(parts), why));
        m_report.refusals.push_back(m_report.refused.back().strLine);
    }
    void AddConflict(std::size_t plan, MergeConflict conflict) {
        m_conflicts.emplace_back(plan, std::move(conflict));
    }
    const std::unordered_map<CString, PropertyOfName>& PropertiesOf(CMaterialTypeItem* pType) {
        auto found = m_properties.find(pType);
        if (found != m_properties.end()) return found->second;
        std::unordered_map<CString, PropertyOfName>& properties = m_properties[pType];
        for (int i = 0; i < pType->GetCountProp(); ++i) {
            CMaterialTypeProp* pProp = pType->GetItemProp(i);
            const CString caption = MaterialValueCheck::RowCaption(*pProp);
            const bool bName =
                MaterialValueCheck::KindOfCaption(caption) == MaterialValueCheck::RowKind::Name;
            properties.emplace(pProp->GetPropName(), PropertyOfName{pProp, caption, bName});
        }
        return properties;
    }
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

void Merge::IndexCatalogue() {
    // As the command line finds a GUID: types in catalogue order, system materials first.
    for (int t = 0; t < m_manage.GetCount(); ++t) {
        CMaterialTypeItem* pType = m_manage.GetItem(t);
        for (const bool bSys : {true, false}) {
            for (int i = 0; i < pType->GetCount(bSys); ++i) {
                CMaterialLibItem* pItem = pType->GetItem(i, bSys);
                const CString guid = pItem->GetGUID();
                if (!guid.IsEmpty()) m_guids.emplace(guid, Known{pType, pItem});
            }
        }
    }
}

bool Merge::ResolveValues(EntryPlan& plan) {
    bool bResolved = true;
    const auto& properties = PropertiesOf(plan.pType);
    plan.values.reserve(plan.pEntry->values.size());
    for (const MaterialValue& value : plan.pEntry->values) {
        const auto found = properties.find(value.strProp);
        if (found == properties.end()) {
            Refuse(Refusal::Kind::UnknownProperty, value.place,
                   {Shown(plan.pType->GetTypeName()), Shown(value.strProp)},
                   "material type " + Quoted(plan.pType->GetTypeName()) + " has no property " +
                       Quoted(value.strProp));
            bResolved = false;
            continue;
        }
        if (found->second.bName) plan.nNameValue = static_cast<int>(plan.values.size());
        plan.values.push_back({&value, &found->second, true});
    }
    return bResolved;
}

bool Merge::Match(EntryPlan& plan, std::unordered_map<CString, Place>& seen) {
    const CString& written = plan.pEntry->strGuid;
    if (written.IsEmpty()) return true;
    // The store's form, so that a GUID in upper case or braces is the material it names; a
    // text that is no GUID passes only where the store holds it as written (an older store).
    if (!kesdpm::CanonicalGuid(written, plan.strGuid)) {
        if (m_guids.count(written) == 0) {
            Refuse(Refusal::Kind::NotAGuid,
                   plan.pEntry->guidPlace.empty() ? plan.pEntry->place + ".guid"
                                                  : plan.pEntry->guidPlace,
                   {Shown(written)},
                   Quoted(written) + " is not a GUID (8-4-4-4-12 hexadecimal digits)");
            return false;
        }
        plan.strGuid = written;
    }
    const CString& guid = plan.strGuid;
    if (const auto [at, bFirst] = seen.emplace(guid, plan.pEntry->place); !bFirst) {
        Refuse(Refusal::Kind::GuidTwice, plan.pEntry->place, {Shown(guid), at->second},
               "GUID " + Shown(guid) + " appears twice in the file (also at " + at->second + ")");
        return false;
    }
    const auto found = m_guids.find(guid);
    if (found == m_guids.end()) return true;
    const Known& known = found->second;
    if (known.pItem->IsSys()) {
        Refuse(
            Refusal::Kind::SystemGuid, plan.pEntry->place,
            {Shown(guid), Shown(known.pItem->GetMaterialName()), Shown(known.pType->GetTypeName())},
            "GUID " + Shown(guid) + " is the system material " +
                Quoted(known.pItem->GetMaterialName()) + " of " +
                Quoted(known.pType->GetTypeName()) + ", which cannot be changed");
        return false;
    }
    if (known.pType != plan.pType) {
        Refuse(Refusal::Kind::OtherTypesGuid, plan.pEntry->place,
               {Shown(guid), Shown(known.pItem->GetMaterialName()),
                Shown(known.pType->GetTypeName()), Shown(plan.pType->GetTypeName())},
               "GUID " + Shown(guid) + " is the user material " +
                   Quoted(known.pItem->GetMaterialName()) + " of " +
                   Quoted(known.pType->GetTypeName()) + ", not of " +
                   Quoted(plan.pType->GetTypeName()));
        return false;
    }
    plan.pMatch = known.pItem;
    m_targeted.insert(known.pItem);
    plan.eState = EntryPlan::State::Same;
    bool bHeld = true;
    for (PlannedValue& value : plan.values) {
        CMaterialLibPropVal* pVal = known.pItem->GetPropW(value.PropId());
        if (pVal == nullptr) {
            Refuse(Refusal::Kind::NoValue, value.pSource->place,
                   {Shown(known.pItem->GetMaterialName()), Shown(value.pSource->strProp)},
                   "material " + Quoted(known.pItem->GetMaterialName()) +
                       " holds no value of property " + Quoted(value.pSource->strProp));
            bHeld = false;
            continue;
        }
        value.bDiffers = pVal->GetPropVal() != value.pSource->strValue;
        if (value.bDiffers) plan.eState = EntryPlan::State::Changed;
    }
    return bHeld;
}

void Merge::Check(const EntryPlan& plan, bool bDifferingOnly) {
    // As the editor checks a row; whether a name is free is the merge's own question, asked
    // of the names the merge leaves, not of those the type has now.
    for (const PlannedValue& value : plan.values) {
        if (bDifferingOnly && !value.bDiffers) continue;
        const MaterialValueCheck::Verdict verdict =
            MaterialValueCheck::Check(value.Caption(), value.pSource->strValue, nullptr, nullptr);
        if (!verdict.bAccepted)
            Refuse(Refusal::Kind::ValueRefused, value.pSource->place, {verdict.strMessage.ToUtf8()},
                   verdict.strMessage.ToUtf8());
    }
}

void Merge::Resolve(const MaterialsFile& file) {
    std::unordered_map<CString, Place> seen;
    for (const TypeEntry& group : file.types) {
        CMaterialTypeItem* pType = m_manage.GetItemSetByType(group.strTypeName);
        if (pType == nullptr) {
            Refuse(Refusal::Kind::UnknownType,
                   group.place.empty() ? group.place : group.place + ".type",
                   {Shown(group.strTypeName)},
                   "no material type is called " + Quoted(group.strTypeName));
            continue;
        }
        for (const MaterialEntry& entry : group.materials) {
            EntryPlan plan;
            plan.pType = pType;
            plan.pEntry = &entry;
            if (!ResolveValues(plan) || !Match(plan, seen)) continue;
            switch (plan.eState) {
                case EntryPlan::State::New:
                    Check(plan, false);
                    break;
                case EntryPlan::State::Same:
                    ++m_report.summary.nUnchanged;
                    break;
                case EntryPlan::State::Changed:
                    if (m_policy == ConflictPolicy::Replace) Check(plan, true);
                    if (m_policy == ConflictPolicy::Rename) Check(plan, false);
                    break;
            }
            m_plans.push_back(std::move(plan));
        }
    }
}

void Merge::PlaceReplacedNames() {
    if (m_policy != ConflictPolicy::Replace) return;
    // Every old name goes first, so that materials may swap names.
    std::vector<std::size_t> renaming;
    for (std::size_t i = 0; i < m_plans.size(); ++i) {
        EntryPlan& plan = m_plans[i];
        if (plan.eState != EntryPlan::State::Changed) continue;
        plan.eAction = EntryPlan::Action::Replace;
        plan.pTarget = plan.pMatch;
        ++m_report.summary.nReplaced;
        MergeConflict conflict = ConflictOf(plan, MergeConflict::Kind::Changed);
        conflict.strResolution = u"replaced";
        conflict.eResolution = MergeConflict::Resolution::Replaced;
        AddConflict(i, std::move(conflict));
        if (plan.nNameValue >= 0 && plan.GivenName() != plan.pMatch->GetMaterialName()) {
            BookOf(plan.pType).Release(plan.pMatch->GetMaterialName(), plan.pMatch);
            renaming.push_back(i);
        }
    }
    for (const std::size_t i : renaming) {
        EntryPlan& plan = m_plans[i];
        NameBook& book = BookOf(plan.pType);
        if (!book.IsFree(plan.GivenName())) {
            Refuse(Refusal::Kind::ValueRefused,
                   plan.values[static_cast<std::size_t>(plan.nNameValue)].pSource->place,
                   {CString(MaterialValueCheck::kNameExists).ToUtf8()},
                   CString(MaterialValueCheck::kNameExists).ToUtf8());
            continue;
        }
        book.Take(plan.GivenName(), {plan.pMatch, -1});
    }
}

void Merge::ReplaceByName(EntryPlan& plan, const NameBook::Holder& holder,
                          MergeConflict& conflict) {
    if (holder.pItem == nullptr || m_targeted.count(holder.pItem) != 0) {
        const std::string other =
            holder.pItem == nullptr ? m_plans[static_cast<std::size_t>(holder.nPlan)].pEntry->place
                                    : std::string("another material of the file");
        Refuse(Refusal::Kind::NameReplacedTwice, plan.pEntry->place,
               {Shown(plan.GivenName()), Shown(plan.pType->GetTypeName()),
                holder.pItem == nullptr ? other : std::string()},
               "the name " + Quoted(plan.GivenName()) + " of " + Quoted(plan.pType->GetTypeName()) +
                   " would be replaced twice (also by " + other + ")");
        return;
    }
    m_targeted.insert(holder.pItem);
    bool bDiffers = false;
    for (PlannedValue& value : plan.values) {
        CMaterialLibPropVal* pVal = holder.pItem->GetPropW(value.PropId());
        if (pVal == nullptr) {
            Refuse(Refusal::Kind::NoValue, value.pSource->place,
                   {Shown(holder.pItem->GetMaterialName()), Shown(value.pSource->strProp)},
                   "material " + Quoted(holder.pItem->GetMaterialName()) +
                       " holds no value of property " + Quoted(value.pSource->strProp));
            return;
        }
        value.bDiffers = pVal->GetPropVal() != value.pSource->strValue;
        bDiffers = bDiffers || value.bDiffers;
    }
    CString resolution = u"replaced the material of that name (GUID ";
    resolution += holder.pItem->GetGUID();
    resolution += u")";
    conflict.strResolution = resolution;
    conflict.eResolution = MergeConflict::Resolution::ReplacedByName;
    conflict.strOtherGuid = holder.pItem->GetGUID();
    if (!bDiffers) {
        conflict.strResolution = resolution + u", which holds the same values";
        conflict.eResolution = MergeConflict::Resolution::SameByName;
        ++m_report.summary.nUnchanged;
        return;
    }
    plan.eAction = EntryPlan::Action::Replace;
    plan.pTarget = holder.pItem;
    ++m_report.summary.nReplaced;
}

void Merge::PlaceNewMaterials() {
    for (std::size_t i = 0; i < m_plans.size(); ++i) {
        EntryPlan& plan = m_plans[i];
        const bool bCopy = plan.eState == EntryPlan::State::Changed;
        if (plan.eState == EntryPlan::State::Same) continue;
        if (bCopy && m_policy != ConflictPolicy::Rename) {
            if (m_policy == ConflictPolicy::Replace) continue;  // placed already
            MergeConflict conflict = ConflictOf(plan, MergeConflict::Kind::Changed);
            if (m_policy == ConflictPolicy::Skip) {
                conflict.strResolution = u"skipped";
                conflict.eResolution = MergeConflict::Resolution::Skipped;
                ++m_report.summary.nSkipped;
            }
            AddConflict(i, std::move(conflict));
            continue;
        }

        NameBook& book = BookOf(plan.pType);
        // As the editor names a new material.
        const auto editorsNewName = [&book] {
            CString free;
            for (int n = 1;; ++n) {
                free.Format(u"新建材料%d", n);
                if (book.IsFree(free)) return free;
            }
        };
        CString name = plan.nNameValue >= 0 ? plan.GivenName()
                       : bCopy              ? plan.pMatch->GetMaterialName()
                                            : CString();
        if (name.IsEmpty()) name = editorsNewName();
        if (book.IsFree(name)) {
            plan.eAction = EntryPlan::Action::Add;
            plan.bKeepGuid = !bCopy;
            plan.strNewName = name;
            book.Take(name, {nullptr, static_cast<int>(i)});
            if (bCopy) {
                MergeConflict conflict = ConflictOf(plan, MergeConflict::Kind::Changed);
                conflict.strResolution =
                    u"kept both: added as " + CString(u"'") + name + u"' with a new GUID";
                conflict.eResolution = MergeConflict::Resolution::KeptBoth;
                conflict.strNewName = name;
                AddConflict(i, std::move(conflict));
            }
            ++m_report.summary.nAdded;
            continue;
        }

        MergeConflict conflict =
            ConflictOf(plan, bCopy ? MergeConflict::Kind::Changed : MergeConflict::Kind::NameTaken);
        conflict.strName = name;
        switch (m_policy) {
            case ConflictPolicy::Fail:
                break;
            case ConflictPolicy::Skip:
                conflict.strResolution = u"skipped";
                conflict.eResolution = MergeConflict::Resolution::Skipped;
                ++m_report.summary.nSkipped;
                break;
            case ConflictPolicy::Rename: {
                CString free;
                for (int n = 2;; ++n) {
                    free.Format(u"%s-%d", name, n);
                    if (book.IsFree(free)) break;
                }
                // A copy named after an older store's name that the editor now refuses (a
                // line feed in it) is named as the editor names a new material instead.
                if (!MaterialValueCheck::Check(CString(u"名称"), free, nullptr, nullptr).bAccepted)
                    free = editorsNewName();
                book.Take(free, {nullptr, static_cast<int>(i)});
                plan.eAction = EntryPlan::Action::Add;
                plan.bKeepGuid = !bCopy;
                plan.strNewName = free;
                conflict.strResolution = (bCopy ? u"kept both: added as '" : u"renamed to '") +
                                         free + (bCopy ? u"' with a new GUID" : u"'");
                conflict.eResolution = bCopy ? MergeConflict::Resolution::KeptBoth
                                             : MergeConflict::Resolution::Renamed;
                conflict.strNewName = free;
                ++m_report.summary.nRenamed;
                break;
            }
            case ConflictPolicy::Replace:
                ReplaceByName(plan, book.First(name), conflict);
                break;
        }
        AddConflict(i, std::move(conflict));
    }
}

bool Merge::Apply() {
    // Every new material is made before anything changes: a store that refuses a type's
    // user definition then leaves the catalogue as it was.
    std::vector<std::unique_ptr<CMaterialLibItem>> made(m_plans.size());
    for (std::size_t i = 0; i < m_plans.size(); ++i) {
        EntryPlan& plan = m_plans[i];
        if (plan.eAction != EntryPlan::Action::Add) continue;
        CMaterialLibItem* pItem = nullptr;
        plan.pType->New(pItem);
        if (pItem == nullptr) {
            Refuse(Refusal::Kind::DefinitionRefused, plan.pEntry->place,
                   {Shown(plan.pType->GetTypeName())},
                   "the store refused the user definition of " + Quoted(plan.pType->GetTypeName()));
            return false;
        }
        made[i].reset(pItem);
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

MergeReport Merge::Run(const MaterialsFile& file, bool bDryRun) {
    IndexCatalogue();
    Resolve(file);
    PlaceReplacedNames();
    PlaceNewMaterials();
    std::stable_sort(m_conflicts.begin(), m_conflicts.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    ListSteps();
    for (auto& [plan, conflict] : m_conflicts) m_report.conflicts.push_back(std::move(conflict));
    for (const EntryPlan& plan : m_plans) {
        if (plan.eAction == EntryPlan::Action::Replace && plan.pTarget != nullptr)
            m_report.replaced.push_back(plan.pTarget);
    }
    if (!m_report.IsRefused(m_policy) && !bDryRun) m_report.bApplied = Apply();
    return std::move(m_report);
}

}  // namespace

MergeReport MergeMaterials(CMaterialManage& manage, const MaterialsFile& file,
                           ConflictPolicy policy, bool bDryRun) {
    Merge merge(manage, policy);
    return merge.Run(file, bDryRun);
}

}  // namespace kesmaterial::exchange
