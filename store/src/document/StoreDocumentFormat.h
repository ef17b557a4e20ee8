#pragma once
// What the store document's reader and writer share: the JSON type and the format's name
// and version.

#include <string>

#include <nlohmann/json.hpp>

namespace kesdpm::docformat {

// Ordered, so that a dump lists members in a fixed, readable order and a record's values
// keep the order the document gave them.
using Json = nlohmann::ordered_json;

inline constexpr const char* kFormat = "kesdpm";
inline constexpr int kVersion = 1;

// A text as JSON writes it, quotes and escapes included: how the reader names a member.
inline std::string Quote(const std::string& text) { return Json(text).dump(-1, ' ', false); }

}  // namespace kesdpm::docformat
