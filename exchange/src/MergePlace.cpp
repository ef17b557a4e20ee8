// Where the names go: a replaced material's new name, and a new material's name or the
// conflict it meets.
#include "Merge.h"
#include "Shown.h"

namespace kesmaterial::exchange::detail {

// Works in two passes over the changed entries: the first releases the old name of each one that
// is renamed, the second claims the new names. If A becomes B and B becomes A, both names are free
// after the first pass and each claim succeeds; in a single pass A would find B still held.
void Merge::PlaceReplacedNames() {
    if (m_policy != ConflictPolicy::Replace) return;
    // Every old name goes first, so that materials may swap names.
    std::vector<std::size_t> renaming;
    for (std::size_t i = 0; i < m_plans.size(); ++i) {
        EntryPlan& plan = m_plans[i];
        // Changed is set only where a GUID matched, so pMatch is not null below this line.
        if (plan.eState != EntryPlan::State::Changed) continue;
        plan.eAction = EntryPlan::Action::Replace;
        plan.pTarget = plan.pMatch;
        ++m_report.summary.nReplaced;
        MergeConflict conflict = ConflictOf(plan, MergeConflict::Kind::Changed);
        conflict.strResolution = u"replaced";
        conflict.eResolution = MergeConflict::Resolution::Replaced;
        AddConflict(i, std::move(conflict));
        // A material that keeps its name, or whose entry gives none, stays in the book as holder,
        // so no other entry can take that name as free.
        if (plan.nNameValue >= 0 && plan.GivenName() != plan.pMatch->GetMaterialName()) {
            BookOf(plan.pType).Release(plan.pMatch->GetMaterialName(), plan.pMatch);
            renaming.push_back(i);
        }
    }
    for (const std::size_t i : renaming) {
        EntryPlan& plan = m_plans[i];
        NameBook& book = BookOf(plan.pType);
        // After all releases, a name still held belongs to a material that keeps it or to an
        // earlier entry of this loop. The refusal points at the name value, which exists because
        // only entries with one were queued for renaming.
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

// Lets a new entry take over the material that already holds its name. The caller records the
// conflict on every path, so a refusal leaves it without a resolution and the plan's action at
// None.
void Merge::ReplaceByName(EntryPlan& plan, const NameBook::Holder& holder,
                          MergeConflict& conflict) {
    // A holder without an item is a new material of this file, which has nothing in the catalogue
    // to replace. With X in the catalogue and two new entries called X, the first targets X and
    // the second is refused here; without X, the first is added and the second meets it as a
    // holder without an item.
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
    // The claim comes before the comparison, so it stands even if all values turn out equal, and a
    // later entry of that name is still refused.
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
        // A new entry arrives with every value marked as differing; the marks are now set against
        // the material that will take the values.
        value.bDiffers = pVal->GetPropVal() != value.pSource->strValue;
        bDiffers = bDiffers || value.bDiffers;
    }
    CString resolution = u"replaced the material of that name (GUID ";
    resolution += holder.pItem->GetGUID();
    resolution += u")";
    conflict.strResolution = resolution;
    conflict.eResolution = MergeConflict::Resolution::ReplacedByName;
    conflict.strOtherGuid = holder.pItem->GetGUID();
    // With nothing to write, the action stays None and the entry counts as unchanged, though the
    // conflict is still reported.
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

// Goes through the plans in file order, so an earlier entry has first claim on a name. New entries
// under every policy and changed ones under Rename get as far as choosing a name; a changed entry
// under Fail is recorded without a resolution.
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
        // A copy whose entry gives no name starts from its match's name. Nothing is released under
        // Rename, so the match still holds that name and the copy goes on to the numbering below.
        CString name = plan.nNameValue >= 0 ? plan.GivenName()
                       : bCopy              ? plan.pMatch->GetMaterialName()
                                            : CString();
        if (name.IsEmpty()) name = editorsNewName();
        if (book.IsFree(name)) {
            plan.eAction = EntryPlan::Action::Add;
            // A copy cannot keep the file's GUID, because the matched material stays in the
            // catalogue with it.
            plan.bKeepGuid = !bCopy;
            plan.strNewName = name;
            // Claimed at once, so that later entries of the file see the name as taken; the plan
            // index identifies the holder, which has no catalogue item yet.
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
                // Numbering starts at 2, the unnumbered name counting as the first: with Steel and
                // Steel-2 held, the result is Steel-3.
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
                // Counted as renamed and not also as added, although the action is Add.
                ++m_report.summary.nRenamed;
                break;
            }
            case ConflictPolicy::Replace:
                // First needs a name with a holder, which the failed IsFree test above ensures.
                // Where several materials share the name, the earliest in the book is the one
                // replaced.
                ReplaceByName(plan, book.First(name), conflict);
                break;
        }
        AddConflict(i, std::move(conflict));
    }
}

}  // namespace kesmaterial::exchange::detail
