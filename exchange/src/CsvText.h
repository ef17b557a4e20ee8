#pragma once
// The text of a CSV file as spreadsheet programs save it: UTF-8 with or without a byte-order
// mark, UTF-16 with one ("Unicode text"), or the legacy code page of a Chinese desktop, which
// plain "CSV" saves there (GB18030, of which GBK is a part).

#include <string>
#include <string_view>

namespace kesmaterial::exchange::detail {

struct CsvText {
    std::string utf8;      // without a byte-order mark
    std::string encoding;  // "UTF-8", "UTF-16LE", "UTF-16BE" or "GB18030"
};

// False, with a message that suggests saving as "CSV UTF-8", for bytes that are none of these.
bool DecodeCsvText(std::string_view bytes, CsvText& text, std::string& error);

}  // namespace kesmaterial::exchange::detail
