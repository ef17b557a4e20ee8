#pragma once
/// @file
/// What the store keeps of its saves: one entry per material that a save changed.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kes/CString.h"
#include "kesdpm/KesDPMExport.h"

/// What a save did to a material, as its history entry names it.
enum class CKesDPMHistoryAction {
    eNew,      ///< the material was added
    eSet,      ///< values of the material changed
    eDelete,   ///< the material was deleted
    eMove,     ///< the material took another place in its list
    eImport,   ///< an import added or changed the material
    eLoad,     ///< a whole library was loaded (one entry for the library)
    eRestore,  ///< the material was put back as an earlier entry had it
    ePrune,    ///< older entries were pruned (one entry for the library)
};

/// The word of an action as the history shows it: "new", "set", "delete", "move", "import",
/// "load", "restore" or "prune".
KESDPM_API const char* HistoryActionName(CKesDPMHistoryAction action);
/// The action a word names; false (and `action` untouched) for a word that names none.
KESDPM_API bool HistoryActionFromName(std::string_view name, CKesDPMHistoryAction& action);

/// One value a save changed: the property's name, the text before and the text after (empty
/// for none).
struct CKesDPMHistoryChange {
    CString property;  ///< the property's name (its alias), or "#COLUMN" for a column of none
    CString oldValue;  ///< the text before the save
    CString newValue;  ///< the text after it
};

/// A material as it stood right after a save (for a delete: right before it), so that it can
/// be put back.
struct CKesDPMHistoryState {
    CString definition;  ///< the name of the definition whose list held it
    int place = -1;      ///< its index in that list; -1 when it was in none
    int product = 0;     ///< its product id
    int shape = 0;       ///< its shape id
    int image = 0;       ///< its image id
    std::vector<std::pair<int, CString>> values;  ///< column and text, in the record's order
};

/// One entry of the history.
struct CKesDPMHistoryEntry {
    long long revision = 0;  ///< the store's save counter after the save that wrote it
    std::string time;        ///< when, in UTC, ISO 8601: "2027-01-03T06:24:47Z"
    CString who;  ///< on a file the login name and host (`user@host`); on a server the role
    CKesDPMHistoryAction action = CKesDPMHistoryAction::eSet;  ///< what the save did
    CString guid;  ///< the material's GUID; empty for an entry of the whole library
    std::vector<CKesDPMHistoryChange> changes;  ///< what changed, property by property
    CKesDPMHistoryState state;                  ///< the material as the save left it
};

/// Which entries GetHistory gives.
struct CKesDPMHistoryQuery {
    CString guid;         ///< only the entries of this material (any spelling); empty: all
    std::string since;    ///< only entries at or after this time (ISO 8601 UTC); empty: all
    long long limit = 0;  ///< at most this many, the newest ones; 0: no limit
};

/// A time as the history writes it ("2027-01-03T06:24:47Z") from a date ("2027-01-03", the day's
/// start) or an ISO 8601 time in UTC ("2027-01-03T06:24:47Z", "2027-01-03 06:24", seconds and
/// the Z optional); false for any other text.
KESDPM_API bool NormalizeHistoryTime(std::string_view text, std::string& normalized);
