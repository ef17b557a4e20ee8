#pragma once
/// @file
/// User materials as they travel between stores: grouped by type name, each with its GUID and
/// its values keyed by property name, so that nothing depends on a store's column ids.

#include <string>
#include <vector>

#include "kes/CString.h"

/// The exchange of user materials with other stores and spreadsheets: the materials file,
/// CSV of one type, and the merge by GUID. No toolkit; the catalogue is its only layer below.
namespace kesmaterial::exchange {

/// Where an item came from in its file ("types[0].materials[2]", "row 3, column 2 (密度)"),
/// so that every refusal can point at it.
using Place = std::string;

/// One value of a material in a file.
struct MaterialValue {
    CString strProp;   ///< A property name, without unit.
    CString strValue;  ///< The text, unchecked until the merge.
    Place place;       ///< Where the value stands.
};

/// One material of a file.
struct MaterialEntry {
    CString strGuid;                    ///< Empty: a new material, which gets a fresh GUID.
    std::vector<MaterialValue> values;  ///< The values the file gives, in its order.
    Place place;                        ///< Where the material stands.
    Place guidPlace;  ///< Where the GUID stands, for a refusal of it (empty: `place`).
};

/// The materials of one type in a file.
struct TypeEntry {
    CString strTypeName;                   ///< The type's name, as the catalogue names it.
    std::vector<MaterialEntry> materials;  ///< In the file's order.
    Place place;                           ///< Where the type stands.
};

/// A whole materials file, or the CSV of one type read into one entry.
struct MaterialsFile {
    std::vector<TypeEntry> types;  ///< In the file's order.
};

}  // namespace kesmaterial::exchange
