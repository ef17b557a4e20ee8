#pragma once
// What the host's lookup of display names (MaterialTool.cpp) asks of a catalogue: the one
// type it lists, built as Init builds it, without the others.

#include "kesmaterial/CMaterialManage.h"

namespace kesmaterial::detail {

struct LookupAccess {
    // Init of `manage` with only the type of that kind built; the same result and store
    // status as Init.
    static bool InitKind(CMaterialManage& manage, CMaterialManage::MATERIAL_TYIPE eType) {
        return manage.InitKind(eType);
    }
};

}  // namespace kesmaterial::detail
