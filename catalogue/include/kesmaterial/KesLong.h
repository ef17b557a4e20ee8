#pragma once
/// @file
/// The catalogue's identifier type.

#include <cstdint>

/// The catalogue's identifiers (type, property, material and product ids): 32-bit signed.

using KesLong = std::int32_t;
