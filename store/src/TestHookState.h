#pragma once
// The store's side of StoreTestHooks: every hooked call reports here first.

#include "kesdpm/StoreTestHooks.h"

namespace kesdpm {

// Counts the call; the status an armed failure asks for, or eOk to go on.
KES::ErrorStatus EnterCall(StoreCall call);
// A SaveWork that wrote (or, in memory, had something to write).
void NoteSaveWritten(const SaveStats& stats);
void NoteSaveStats(const SaveStats& stats);

}  // namespace kesdpm
