#pragma once
/// @file
/// One material type as a spreadsheet: a header of the editor's captions (名称, 缩写,
/// 密度(kg/m³), …) and a GUID column, one material a row.

#include <ostream>
#include <string>
#include <string_view>

#include "kesmaterial/exchange/ExchangeExport.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/exchange/MaterialsFile.h"
#include "kesmaterial/exchange/OneTypeAtATime.h"
#include "kesmaterial/exchange/Refusal.h"

namespace kesmaterial::exchange {

extern KESMATERIAL_EXCHANGE_API const char* const kGuidCaption;  ///< "GUID"

/// The materials of `entry` (of `type`) under the type's captions, the GUID last.
KESMATERIAL_EXCHANGE_API std::string WriteMaterialsCsv(CMaterialTypeItem& type,
                                                       const TypeEntry& entry);
/// The user materials of the type at `position` of `types`, the bytes of WriteMaterialsCsv
/// of the type and its ExportType, written to `out` a row at a time. False when the type
/// could not be built (no type at that position, or OneTypeAtATime::Failed); the stream's
/// state says whether it was written.
KESMATERIAL_EXCHANGE_API bool WriteMaterialsCsv(OneTypeAtATime& types, int position,
                                                std::ostream& out);

/// Reads rows of `type`: the header's captions name the properties (in any order, any of
/// them; no GUID column, or an empty GUID, makes new materials). A row whose every field is
/// empty is skipped, as spreadsheets leave them. The file may be UTF-8 (with or without a
/// byte-order mark), UTF-16 with a byte-order mark, or GB18030, whose name goes to
/// `pEncoding` when it is not null; separated by commas, semicolons or tabs. In a number
/// column a leading "+", thousands separators (a blank, a no-break or thin space between
/// digits) and an exponent ("7.85E+03") are read into plain digits, and so is a decimal comma
/// in a file separated by semicolons or tabs; what is still no number the editor's check
/// refuses. False with a message naming the row and the column.
KESMATERIAL_EXCHANGE_API bool ReadMaterialsCsv(std::string_view bytes, CMaterialTypeItem& type,
                                               TypeEntry& entry, std::string& error,
                                               std::string* pEncoding = nullptr);
/// The same, with the fault's kind and parts beside its line.
KESMATERIAL_EXCHANGE_API bool ReadMaterialsCsv(std::string_view bytes, CMaterialTypeItem& type,
                                               TypeEntry& entry, Refusal& refusal,
                                               std::string* pEncoding = nullptr);

}  // namespace kesmaterial::exchange
