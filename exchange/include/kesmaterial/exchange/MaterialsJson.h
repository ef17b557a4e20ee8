#pragma once
/// @file
/// The materials file: JSON with a format name and a version of its own.
///
/// @code{.json}
/// { "format": "kesmaterial-materials", "version": 1,
///   "types": [ { "type": "风管管材",
///                "materials": [ { "guid": "…", "values": { "名称": "…", "密度": "7900" } } ] } ]
/// }
/// @endcode

#include <string>
#include <string_view>

#include "kesmaterial/exchange/ExchangeExport.h"
#include "kesmaterial/exchange/MaterialsFile.h"
#include "kesmaterial/exchange/Refusal.h"

namespace kesmaterial::exchange {

/// The file's "format": "kesmaterial-materials".
extern KESMATERIAL_EXCHANGE_API const char* const kMaterialsFormat;
/// The "version" this program writes and reads; a file of another version is refused.
extern KESMATERIAL_EXCHANGE_API const int kMaterialsVersion;

/// Reads a materials file; false with a one-line message naming the place of the first fault.
/// Only the form is checked here: types, properties and values are the merge's to judge.
KESMATERIAL_EXCHANGE_API bool ReadMaterialsJson(std::string_view bytes, MaterialsFile& file,
                                                std::string& error);
/// The same, with the fault's kind and parts beside its line.
KESMATERIAL_EXCHANGE_API bool ReadMaterialsJson(std::string_view bytes, MaterialsFile& file,
                                                Refusal& refusal);

/// The file as text, members in a fixed order and a newline at the end, so that the same
/// materials always give the same bytes.
KESMATERIAL_EXCHANGE_API std::string WriteMaterialsJson(const MaterialsFile& file);

}  // namespace kesmaterial::exchange
