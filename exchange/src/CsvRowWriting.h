#pragma once
// What WriteCsv writes, a row at a time, for the writers that stream their rows.

#include <string>
#include <string_view>

#include "kesmaterial/exchange/CsvTable.h"

namespace kesmaterial::exchange {

// The first bytes of every CSV file we write.
inline constexpr std::string_view kCsvByteOrderMark = "\xEF\xBB\xBF";

// Appends one row as WriteCsv writes it, its line end included.
void AppendCsvRow(std::string& out, const CsvRow& row);

}  // namespace kesmaterial::exchange
