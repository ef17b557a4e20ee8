#pragma once

#include <string>

namespace kesdpm {

// A fresh random GUID, lower-case hexadecimal in 8-4-4-4-12 groups.
std::u16string NewGuid();

}  // namespace kesdpm
