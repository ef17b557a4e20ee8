#pragma once
// The catalogue's identifiers (type, property, material and product ids) are 32-bit signed.

#include <cstdint>

using KesLong = std::int32_t;
