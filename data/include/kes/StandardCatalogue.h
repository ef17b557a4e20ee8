#pragma once

#include <string_view>

// The store document (format "kesdpm", version 1) that a new store starts with: the four
// material types of the system library with their published figures, and an empty user
// library whose DPC "材质" includes the system library. The text is UTF-8 and lives for the
// whole program.
std::string_view StandardCatalogueDocument();
