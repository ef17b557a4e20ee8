#include "HistoryDiff.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "ValueBlock.h"

namespace kesdpm {
namespace {

// The word a place change goes under: a move names the old and new place, counted from 1.
constexpr char16_t kPlace[] = u"位置";

struct SavedPlace {
    const CKesDPMDPD* dpd;
    int index;
};

class HistoryDiff {
public:
    using Visit = std::function<void(const CKesDPMHistoryEntry&)>;
    HistoryDiff(const StoreContent& content, const SaveActions& actions,
                const std::vector<const CKesDPMDPD*>* changedLists, const Visit& visit)
        : m_content(content), m_actions(actions), m_pChangedLists(changedLists), m_visit(visit) {}

    void Run();

private:
    // One entry at a time, handed on when the next begins: a save of many materials held an
    // entry of each at once.
    CKesDPMHistoryEntry& Begin() {
        Flush();
        m_bPending = true;
        return m_entry;
    }
    void Flush() {
        if (!m_bPending) return;
        m_visit(m_entry);
        m_entry = CKesDPMHistoryEntry{};
        m_bPending = false;
    }
    CKesDPMHistoryEntry& Add(CKesDPMHistoryAction natural, const CKesDPM_DPD_Serial& serial) {
        CKesDPMHistoryEntry& entry = Begin();
        entry.guid = CString(StoreAccess::Guid(serial));
        entry.action = m_actions.For(entry.guid, natural);
        return entry;
    }
    void Changes(const ValueBlock* before, const ValueBlock* after,
                 std::vector<CKesDPMHistoryChange>& out) const;
    static void State(const CKesDPMDPD& dpd, int index, const CKesDPM_DPD_Serial& serial,
                      const ValueBlock* values, CKesDPMHistoryState& state);
    // A record's index in its list: one look along the list for a save of one record, an
    // index of the list for a save of many (an import).
    int PlaceOf(const CKesDPMDPD& owner, const CKesDPM_DPD_Serial& serial) {
        const auto& list = StoreAccess::Serials(owner);
        auto& looks = m_looks[&owner];
        if (++looks.count <= 2) {
            const auto at = std::find(list.begin(), list.end(), &serial);
            return at == list.end() ? -1 : static_cast<int>(at - list.begin());
        }
        if (looks.index.empty()) {
            looks.index.reserve(list.size());
            for (std::size_t i = 0; i < list.size(); ++i)
                looks.index.emplace(list[i], static_cast<int>(i));
        }
        const auto it = looks.index.find(&serial);
        return it == looks.index.end() ? -1 : it->second;
    }
    struct ListLooks {
        int count = 0;
        std::unordered_map<const CKesDPM_DPD_Serial*, int> index;
    };
    std::unordered_map<const CKesDPMDPD*, ListLooks> m_looks;

    // Looked up once per column and save: an import changes thousands of records.
    const CString& PropertyName(int column) const {
        auto it = m_names.find(column);
        if (it == m_names.end())
            it = m_names.emplace(column, HistoryPropertyName(m_content, column)).first;
        return it->second;
    }
    const StoreContent::ModifiedRecord* ModifiedOf(const CKesDPM_DPD_Serial& serial) const {
        const auto it = m_modified.find(&serial);
        return it == m_modified.end() ? nullptr : it->second;
    }

    const StoreContent& m_content;
    const SaveActions& m_actions;
    const std::vector<const CKesDPMDPD*>* m_pChangedLists;
    const Visit& m_visit;
    std::unordered_map<const CKesDPM_DPD_Serial*, const StoreContent::ModifiedRecord*> m_modified;
    CKesDPMHistoryEntry m_entry;  // the one being made
    bool m_bPending = false;
    mutable std::unordered_map<int, CString> m_names;
};

// The records of `order` (saved places, in the list's new order) that keep their order with
// the most others: a longest increasing run. The rest are the ones that moved.
std::vector<bool> KeptInOrder(const std::vector<int>& order) {
    std::vector<std::size_t> tails;  // index into order of the smallest tail of each length
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> previous(order.size(), kNone);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto at =
            std::lower_bound(tails.begin(), tails.end(), order[i],
                             [&](std::size_t t, int value) { return order[t] < value; });
        if (at != tails.begin()) previous[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<bool> kept(order.size(), false);
    for (std::size_t i = tails.empty() ? kNone : tails.back(); i != kNone; i = previous[i])
        kept[i] = true;
    return kept;
}

std::u16string PlaceText(int index) {
    const std::string digits = std::to_string(index + 1);
    return std::u16string(digits.begin(), digits.end());
}

void HistoryDiff::Changes(const ValueBlock* before, const ValueBlock* after,
                          std::vector<CKesDPMHistoryChange>& out) const {
    // The columns in the order the record holds them now, then those it no longer holds.
    const auto add = [&](int column) {
        const std::u16string_view oldValue = ValueBlock::ValueOf(before, column);
        const std::u16string_view newValue = ValueBlock::ValueOf(after, column);
        if (oldValue != newValue) out.push_back({PropertyName(column), oldValue, newValue});
    };
    if (after != nullptr) {
        for (std::uint32_t i = 0; i < after->Count(); ++i) add(after->ColumnAt(i));
    }
    if (before != nullptr) {
        for (std::uint32_t i = 0; i < before->Count(); ++i) {
            const int column = before->ColumnAt(i);
            if (after == nullptr || after->Find(column) < 0) add(column);
        }
    }
}

void HistoryDiff::State(const CKesDPMDPD& dpd, int index, const CKesDPM_DPD_Serial& serial,
                        const ValueBlock* values, CKesDPMHistoryState& state) {
    state.definition = StoreAccess::Name(dpd);
    state.place = index;
    state.product = serial.GetProductId();
    state.shape = serial.GetShapeId();
    state.image = serial.GetImageId();
    if (values == nullptr) return;
    for (std::uint32_t i = 0; i < values->Count(); ++i)
        state.values.emplace_back(values->ColumnAt(i), CString(values->ValueAt(i)));
}

void HistoryDiff::Run() {
    // Sized once, as `seen` below: a save of thousands of new records would rehash them as
    // they grow.
    m_modified.reserve(m_content.ModifiedSerials().size());
    for (const StoreContent::ModifiedRecord& m : m_content.ModifiedSerials())
        m_modified.emplace(m.serial, &m);
    // Only the lists that changed are looked at record by record, as the save itself does.
    std::unordered_map<const CKesDPM_DPD_Serial*, SavedPlace> left;  // left a changed list
    struct Joined {
        const CKesDPMDPD* dpd;
        int index;
        const CKesDPM_DPD_Serial* serial;
    };
    std::vector<Joined> joined;  // came into a changed list
    std::unordered_set<const CKesDPM_DPD_Serial*> seen;
    std::vector<const CKesDPMDPD*> lists;
    if (m_pChangedLists != nullptr) {
        lists = *m_pChangedLists;
    } else {
        for (const auto& library : m_content.Libraries()) {
            for (const CKesDPMDPD* dpd : StoreAccess::Dpds(*library)) {
                const auto& current = StoreAccess::Serials(*dpd);
                const auto& saved = StoreAccess::SavedSerials(*dpd);
                if (!std::equal(current.begin(), current.end(), saved.begin(), saved.end()))
                    lists.push_back(dpd);
            }
        }
    }
    for (const CKesDPMDPD* dpd : lists) {
        const auto& current = StoreAccess::Serials(*dpd);
        const auto& saved = StoreAccess::SavedSerials(*dpd);
        std::unordered_map<const CKesDPM_DPD_Serial*, int> savedIndex;
        for (std::size_t i = 0; i < saved.size(); ++i)
            savedIndex.emplace(saved[i], static_cast<int>(i));
        std::vector<int> order;  // saved places of the records kept, in the new order
        std::vector<int> newIndex;
        for (std::size_t i = 0; i < current.size(); ++i) {
            const auto it = savedIndex.find(current[i]);
            if (it == savedIndex.end()) {
                joined.push_back({dpd, static_cast<int>(i), current[i]});
                continue;
            }
            order.push_back(it->second);
            newIndex.push_back(static_cast<int>(i));
            savedIndex.erase(it);
        }
        for (const auto& [serial, index] : savedIndex) left.emplace(serial, SavedPlace{dpd, index});
        // A record the caller says it moved is the one that moved; among the others the
        // fewest moved that explain the new order (a swap of two names either).
        std::vector<bool> named(order.size(), false);
        std::vector<int> others;
        for (std::size_t k = 0; k < order.size(); ++k) {
            named[k] = m_actions.Names(
                CString(StoreAccess::Guid(*current[static_cast<std::size_t>(newIndex[k])])),
                CKesDPMHistoryAction::eMove);
            if (!named[k]) others.push_back(order[k]);
        }
        const std::vector<bool> keptOthers = KeptInOrder(others);
        std::vector<bool> kept(order.size(), false);
        for (std::size_t k = 0, o = 0; k < order.size(); ++k) {
            kept[k] = named[k] ? order[k] == newIndex[k] : keptOthers[o++];
        }
        for (std::size_t k = 0; k < order.size(); ++k) {
            if (kept[k]) continue;
            const CKesDPM_DPD_Serial& serial = *current[static_cast<std::size_t>(newIndex[k])];
            const StoreContent::ModifiedRecord* m = ModifiedOf(serial);
            std::vector<CKesDPMHistoryChange> changes;
            if (m != nullptr)
                Changes(StoreAccess::Values(m->savedValues), StoreAccess::Values(serial), changes);
            const bool valuesChanged = !changes.empty();
            changes.push_back({kPlace, PlaceText(order[k]), PlaceText(newIndex[k])});
            CKesDPMHistoryEntry& entry = Add(
                valuesChanged ? CKesDPMHistoryAction::eSet : CKesDPMHistoryAction::eMove, serial);
            entry.changes = std::move(changes);
            State(*dpd, newIndex[k], serial, StoreAccess::Values(serial), entry.state);
            seen.insert(&serial);
        }
    }
    seen.reserve(seen.size() + joined.size() + left.size());
    for (const Joined& j : joined) {
        const CKesDPM_DPD_Serial& serial = *j.serial;
        const auto from = left.find(&serial);
        const StoreContent::ModifiedRecord* m = ModifiedOf(serial);
        CKesDPMHistoryEntry& entry = Add(
            from != left.end() ? CKesDPMHistoryAction::eMove : CKesDPMHistoryAction::eNew, serial);
        if (from != left.end()) {
            // Into another definition's list: a move, with whatever values changed on the way.
            Changes(
                m != nullptr ? StoreAccess::Values(m->savedValues) : StoreAccess::Values(serial),
                StoreAccess::Values(serial), entry.changes);
            entry.changes.push_back(
                {kPlace,
                 StoreAccess::Name(*from->second.dpd) + u" " + PlaceText(from->second.index),
                 StoreAccess::Name(*j.dpd) + u" " + PlaceText(j.index)});
            left.erase(from);
        } else {
            Changes(nullptr, StoreAccess::Values(serial), entry.changes);
        }
        State(*j.dpd, j.index, serial, StoreAccess::Values(serial), entry.state);
        seen.insert(&serial);
    }
    // Deleted records, in the order of their old places.
    std::vector<std::pair<const CKesDPM_DPD_Serial*, SavedPlace>> deleted(left.begin(), left.end());
    std::sort(deleted.begin(), deleted.end(), [](const auto& a, const auto& b) {
        return StoreAccess::Key(*a.second.dpd) != StoreAccess::Key(*b.second.dpd)
                   ? StoreAccess::Key(*a.second.dpd) < StoreAccess::Key(*b.second.dpd)
                   : a.second.index < b.second.index;
    });
    for (const auto& [serial, place] : deleted) {
        const StoreContent::ModifiedRecord* m = ModifiedOf(*serial);
        const ValueBlock* before =
            m != nullptr ? StoreAccess::Values(m->savedValues) : StoreAccess::Values(*serial);
        CKesDPMHistoryEntry& entry = Add(CKesDPMHistoryAction::eDelete, *serial);
        Changes(before, nullptr, entry.changes);
        State(*place.dpd, place.index, *serial, before, entry.state);
        if (m != nullptr) {
            entry.state.product = m->savedProduct;
            entry.state.shape = m->savedShape;
            entry.state.image = m->savedImage;
        }
        seen.insert(serial);
    }
    // Values changed in place.
    std::unordered_map<const CKesDPMDPD*, bool> ownDpds;
    for (const StoreContent::ModifiedRecord& m : m_content.ModifiedSerials()) {
        const CKesDPM_DPD_Serial& serial = *m.serial;
        if (seen.count(&serial) != 0) continue;
        const CKesDPMDPD* owner = StoreAccess::Owner(serial);
        if (owner == nullptr) continue;
        if (ownDpds.empty()) {
            for (const auto& library : m_content.Libraries()) {
                for (const CKesDPMDPD* dpd : StoreAccess::Dpds(*library))
                    ownDpds.emplace(dpd, true);
            }
        }
        if (ownDpds.count(owner) == 0) continue;
        std::vector<CKesDPMHistoryChange> changes;
        Changes(StoreAccess::Values(m.savedValues), StoreAccess::Values(serial), changes);
        if (changes.empty()) continue;
        CKesDPMHistoryEntry& entry = Add(CKesDPMHistoryAction::eSet, serial);
        entry.changes = std::move(changes);
        State(*owner, PlaceOf(*owner, serial), serial, StoreAccess::Values(serial), entry.state);
    }
    for (const StoreContent::LeftOut& damaged : m_content.Damaged()) {
        if (!damaged.removed) continue;
        CKesDPMHistoryEntry& entry = Begin();
        entry.action = CKesDPMHistoryAction::eDelete;
        entry.guid = damaged.record.guid;
        entry.state.definition = damaged.record.definition;
    }
    Flush();
}

}  // namespace

CString HistoryPropertyName(const StoreContent& content, int column) {
    // Object ids are unique within a store: a column names one property whichever
    // definition holds it.
    for (const auto& library : content.Libraries()) {
        for (const CKesDPMDPD* dpd : StoreAccess::Dpds(*library)) {
            for (const CKesDPM_DPD_Property* property : StoreAccess::Properties(*dpd)) {
                if (property->GetObjectId() == column) return StoreAccess::PropertyAlias(*property);
            }
        }
    }
    return CString::FromUtf8("#" + std::to_string(column));
}

void DiffForHistory(const StoreContent& content, bool replacesAll, const SaveActions& actions,
                    const std::vector<const CKesDPMDPD*>* changedLists,
                    const std::function<void(const CKesDPMHistoryEntry&)>& visit) {
    if (replacesAll) {
        CKesDPMHistoryEntry entry;
        entry.action = CKesDPMHistoryAction::eLoad;
        visit(entry);
        return;
    }
    HistoryDiff(content, actions, changedLists, visit).Run();
}

}  // namespace kesdpm
