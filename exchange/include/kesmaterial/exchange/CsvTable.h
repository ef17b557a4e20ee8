#pragma once
/// @file
/// CSV as spreadsheet programs read and write it: RFC 4180 quoting, UTF-8, a byte-order mark
/// on what we write (without it spreadsheets take the Chinese text for a legacy code page).

#include <string>
#include <string_view>
#include <vector>

#include "kesmaterial/exchange/ExchangeExport.h"
#include "kesmaterial/exchange/Refusal.h"

namespace kesmaterial::exchange {

using CsvRow = std::vector<std::string>;  ///< the fields' bytes

/// Reads every row, with or without a byte-order mark, separated by commas, by semicolons
/// (what spreadsheets write where the comma is the decimal sign) or by tabs: the first of them
/// that stands outside quotes in the first row decides, and is given in `pSeparator` when it
/// is not null. Blank lines are no rows. False with a message naming the row and column where
/// the quoting is broken.
KESMATERIAL_EXCHANGE_API bool ReadCsv(std::string_view bytes, std::vector<CsvRow>& rows,
                                      std::string& error, char* pSeparator = nullptr);
/// The same, with the fault's kind and place beside its line.
KESMATERIAL_EXCHANGE_API bool ReadCsv(std::string_view bytes, std::vector<CsvRow>& rows,
                                      Refusal& refusal, char* pSeparator = nullptr);

/// The rows with a byte-order mark, commas and CRLF line ends; a field is quoted when it must
/// be, or when a reader could trim it or take it for two.
KESMATERIAL_EXCHANGE_API std::string WriteCsv(const std::vector<CsvRow>& rows);

}  // namespace kesmaterial::exchange
