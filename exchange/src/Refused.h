#pragma once
// A refusal made whole: its English line is "place: why" (the file as a whole has no place).

#include <string>
#include <utility>
#include <vector>

#include "kesmaterial/exchange/Refusal.h"

namespace kesmaterial::exchange::detail {

inline Refusal Refused(Refusal::Kind kind, const Place& place, std::vector<std::string> parts,
                       const std::string& why) {
    Refusal refusal;
    refusal.eKind = kind;
    refusal.place = place;
    refusal.parts = std::move(parts);
    refusal.strLine = place.empty() ? why : place + ": " + why;
    return refusal;
}

}  // namespace kesmaterial::exchange::detail
