#pragma once
/// @file
/// The user materials of a catalogue as a materials file, and one type's as CSV.

#include <ostream>
#include <string>
#include <vector>

#include "kesmaterial/exchange/ExchangeExport.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/exchange/MaterialsFile.h"
#include "kesmaterial/exchange/OneTypeAtATime.h"

namespace kesmaterial::exchange {

/// The user materials of `type` in list order, each value under its property's name in the
/// type's property order. A property whose name an earlier one already has is left out: a
/// file could not tell the two apart.
KESMATERIAL_EXCHANGE_API TypeEntry ExportType(CMaterialTypeItem& type);

/// The types given, in that order; with none, every type of the catalogue that holds user
/// materials, in catalogue order.
KESMATERIAL_EXCHANGE_API MaterialsFile
ExportMaterials(CMaterialManage& manage, const std::vector<CMaterialTypeItem*>& types = {});

/// The materials of ExportMaterials written to `out` as a materials file as they are read,
/// one material at a time: the same bytes as WriteMaterialsJson of ExportMaterials, without
/// the whole file in memory. The stream's state says whether it was written.
KESMATERIAL_EXCHANGE_API void WriteMaterialsJson(CMaterialManage& manage,
                                                 const std::vector<CMaterialTypeItem*>& types,
                                                 std::ostream& out);

/// The same file from a catalogue built one type at a time: the types at `positions` of
/// `types`, in that order, or with none every type that holds user materials, in catalogue
/// order; each type is built when its turn comes, so that one type's materials are held at
/// a time. The same bytes as WriteMaterialsJson of ExportMaterials over the whole
/// catalogue. False when a type could not be built (OneTypeAtATime::Failed); the stream's
/// state says whether it was written.
KESMATERIAL_EXCHANGE_API bool WriteMaterialsJson(OneTypeAtATime& types,
                                                 const std::vector<int>& positions,
                                                 std::ostream& out);

}  // namespace kesmaterial::exchange
