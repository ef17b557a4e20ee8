#pragma once
// What the types of one catalogue share, and what a save of some of them goes through.

#include <utility>
#include <vector>

#include "kesdpm/CKesDPMDPD.h"
#include "kesdpm/CKesDPMManager.h"

class CMaterialTypeItem;

namespace kesmaterial::detail {

// The state of the store the catalogue was built from. A save of any of its types moves it
// on, so that its other types stay current.
struct CatalogueState {
    CKesDPMStateStamp stamp;
};

// One type's part of a save: what it changed in the store, to take back when the save as
// a whole fails.
struct TypeSave {
    bool staged = false;   // the user definition was emptied and filled again
    bool persist = false;  // the store has work to write for this type
    // The user list is as the last save left it: the save visits the marked materials only.
    bool markedOnly = false;
    std::vector<CKesDPM_DPD_Serial*> listBefore;
    std::vector<CKesDPM_DPD_Serial*> keptBefore;
    // Every record whose values the save set, with what it held before, in the order set.
    std::vector<std::pair<CKesDPM_DPD_Serial*, CKesDPMValueSnapshot>> valuesBefore;
};

// The store's refusal of a save by a catalogue that is no longer current.
bool RefuseStale();

}  // namespace kesmaterial::detail
