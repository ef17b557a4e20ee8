#pragma once
// User materials as they travel between stores: grouped by type name, each with its GUID and
// its values keyed by property name, so that nothing depends on a store's column ids.

#include <string>
#include <vector>

#include "kes/CString.h"

namespace kesmaterial::exchange {

// Where an item came from in its file ("types[0].materials[2]", "row 3, column 2 (密度)"),
// so that every refusal can point at it.
using Place = std::string;

struct MaterialValue {
    CString strProp;  // a property name, without unit
    CString strValue;
    Place place;
};

struct MaterialEntry {
    CString strGuid;  // empty: a new material, which gets a fresh GUID
    std::vector<MaterialValue> values;
    Place place;
    Place guidPlace;  // where the GUID stands, for a refusal of it (empty: `place`)
};

struct TypeEntry {
    CString strTypeName;
    std::vector<MaterialEntry> materials;
    Place place;
};

struct MaterialsFile {
    std::vector<TypeEntry> types;
};

}  // namespace kesmaterial::exchange
