#pragma once
// The property ids of a type as they were when its schema was read, shared by the type and
// by the materials whose values are still to be made from them (see CMaterialLibItem).
// Counted without locks: a catalogue is used from one thread, and a catalogue of many
// materials takes and drops a reference for each.

#include <vector>

#include "kesmaterial/KesLong.h"

namespace kesmaterial::detail {

struct PropIdList {
    std::vector<KesLong> ids;
    mutable int refs = 1;

    static const PropIdList* Share(const PropIdList* list) {
        if (list != nullptr) ++list->refs;
        return list;
    }
    static void Release(const PropIdList*& list) {
        if (list != nullptr && --list->refs == 0) delete list;
        list = nullptr;
    }
};

}  // namespace kesmaterial::detail
