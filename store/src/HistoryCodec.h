#pragma once
// A history entry as text: the `what` of a row (its changes and the material's state) in
// the store's tables, and the whole entry in a store document.

#include <string>
#include <string_view>

#include "kesdpm/CKesDPMHistory.h"

namespace kesdpm {

// The changes and the state, as one JSON text.
std::string EncodeHistoryWhat(const CKesDPMHistoryEntry& entry);
// The same text in UTF-16.
std::u16string EncodeHistoryWhat16(const CKesDPMHistoryEntry& entry);
// Fills the changes and the state of `entry`; false for a text EncodeHistoryWhat never wrote.
bool DecodeHistoryWhat(std::string_view text, CKesDPMHistoryEntry& entry);

// What a prune's entry says: how many entries older than `before` went.
CKesDPMHistoryChange PruneChange(const std::string& before, long long pruned);

// The UTC time now, as the history writes it.
std::string HistoryTimeNow();

}  // namespace kesdpm
