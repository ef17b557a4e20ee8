#pragma once
// The history entries of a save: what each material it writes was before and is after.

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "StoreContent.h"
#include "kesdpm/CKesDPMHistory.h"

namespace kesdpm {

// What the caller says a save does, over what the diff sees: for one material (a restore)
// or for all (an import).
struct SaveActions {
    std::optional<CKesDPMHistoryAction> all;
    std::vector<std::pair<CString, CKesDPMHistoryAction>> byGuid;

    CKesDPMHistoryAction For(const CString& guid, CKesDPMHistoryAction natural) const {
        // A move named says which record moved (Names), not what the save did to it.
        for (const auto& [named, action] : byGuid) {
            if (action != CKesDPMHistoryAction::eMove && named.CompareNoCase(guid) == 0)
                return action;
        }
        return all.value_or(natural);
    }
    bool Names(const CString& guid, CKesDPMHistoryAction action) const {
        for (const auto& [named, said] : byGuid) {
            if (said == action && named.CompareNoCase(guid) == 0) return true;
        }
        return false;
    }
};

// The entries of the changes pending in `content`, each handed to `visit` as soon as it is
// made (revision, time and who are left to the backend that writes them). With `replacesAll`
// the save replaces the whole store: one entry of the library. `changedLists`, when given,
// are the definitions whose record lists differ from the saved ones (the save found them
// already); null: every definition is looked at.
void DiffForHistory(const StoreContent& content, bool replacesAll, const SaveActions& actions,
                    const std::vector<const CKesDPMDPD*>* changedLists,
                    const std::function<void(const CKesDPMHistoryEntry&)>& visit);

// The property name a history entry gives a column: the alias of the property of that id, or
// "#COLUMN" for a column of no property.
CString HistoryPropertyName(const StoreContent& content, int column);

}  // namespace kesdpm
