#pragma once
// Where the name of a user material is kept: the column that both backends look at when a
// save must not give one name to two materials of a type.

#include <unordered_map>

class CKesDPMDPD;

namespace kesdpm {

class StoreContent;

// For each definition of the user library, the property whose parameter alias is "Name"
// (any case) in the definition of the same name elsewhere, else column 2, as the catalogue
// reads names. Definitions of other libraries hold no user materials and are absent.
std::unordered_map<const CKesDPMDPD*, int> NameColumns(const StoreContent* content);

}  // namespace kesdpm
