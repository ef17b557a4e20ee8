// The first step of a merge: every entry matched to its type, its properties and the
// material of its GUID, and its values checked.
#include <unordered_map>

#include "Merge.h"
#include "Shown.h"
#include "kesdpm/GuidText.h"

namespace kesmaterial::exchange::detail {

// Must run before Resolve. Since emplace keeps the first holder of a repeated GUID, the walking
// order decides which material an entry meets: within a type, a system material wins over a user
// material. Materials without a GUID are left out and so cannot be matched.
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

// Carries on after an unknown property, so that one run reports all of them; the false result then
// makes the caller drop the entry.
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
        // The index counts planned values and is taken before the push: if the name is the third
        // value, it is 2.
        if (found->second.bName) plan.nNameValue = static_cast<int>(plan.values.size());
        // Marked as differing until Match compares it with a material; for a new entry the mark
        // stays, so all its values count.
        plan.values.push_back({&value, &found->second, true});
    }
    return bResolved;
}

// Finds the user material the entry's GUID stands for and compares the values. False means the
// entry was refused and gets no plan. True with the state still New means it has no GUID or one
// the catalogue does not hold. The properties must be resolved first, since the comparison goes by
// their ids.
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
    // Compared in the store's form, so two spellings of one GUID collide, also across types, as
    // the map is shared by the whole file. A failed emplace keeps the first entry's place, which
    // the message names. Testing before the catalogue lookup also catches a repeated GUID that is
    // new to the catalogue.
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
    // The entry's properties were looked up in its own type, so their ids say nothing about a
    // material of another type.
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
    // Claimed even if the values prove equal, so that another entry cannot replace this material
    // by name.
    m_targeted.insert(known.pItem);
    // Only values the file gives are compared. An entry that gives two of ten properties, both
    // equal, stays Same; one differing value makes it Changed.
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

// Records refusals without returning a result, so the plan is kept and its name is still placed.
// With bDifferingOnly, a value the material already holds is not checked again and cannot block
// the replacement of the others.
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

// Plans are added in file order, which the name placing and the conflict order rely on. A given
// pSpent must have the same types and materials as file, because its entries are reached by the
// same indexes.
void Merge::Resolve(const MaterialsFile& file, MaterialsFile* pSpent) {
    std::unordered_map<CString, Place> seen;
    std::size_t nEntries = 0;
    for (const TypeEntry& group : file.types) nEntries += group.materials.size();
    m_plans.reserve(nEntries);
    for (std::size_t t = 0; t < file.types.size(); ++t) {
        const TypeEntry& group = file.types[t];
        CMaterialTypeItem* pType = m_manage.GetItemSetByType(group.strTypeName);
        if (pType == nullptr) {
            // One refusal stands for the whole group: its materials are not looked at, and their
            // GUIDs do not count as seen.
            Refuse(Refusal::Kind::UnknownType,
                   group.place.empty() ? group.place : group.place + ".type",
                   {Shown(group.strTypeName)},
                   "no material type is called " + Quoted(group.strTypeName));
            continue;
        }
        for (std::size_t m = 0; m < group.materials.size(); ++m) {
            const MaterialEntry& entry = group.materials[m];
            EntryPlan plan;
            plan.pType = pType;
            plan.pEntry = &entry;
            if (pSpent != nullptr) plan.pSpent = &pSpent->types[t].materials[m];
            // Match runs only once every property is resolved, so the GUID of an entry dropped for
            // an unknown property is not recorded as seen.
            if (!ResolveValues(plan) || !Match(plan, seen)) continue;
            switch (plan.eState) {
                case EntryPlan::State::New:
                    Check(plan, false);
                    break;
                case EntryPlan::State::Same:
                    ++m_report.summary.nUnchanged;
                    break;
                case EntryPlan::State::Changed:
                    // A replacement writes into an existing material, so the differing values
                    // matter; a copy is a whole new material, so all are checked. Under Fail and
                    // Skip a changed entry's action stays None and its values go unchecked.
                    if (m_policy == ConflictPolicy::Replace) Check(plan, true);
                    if (m_policy == ConflictPolicy::Rename) Check(plan, false);
                    break;
            }
            m_plans.push_back(std::move(plan));
        }
    }
}

}  // namespace kesmaterial::exchange::detail
