#pragma once
// The --json output of the reading commands: one JSON document on standard output, UTF-8,
// its field names kept stable for the scripts that read them. A command builds the document
// with nlohmann's ordered_json, so that fields come out in the order it gives them, and
// hands it to WriteJson.

#include <nlohmann/json.hpp>

#include "kes/CString.h"

namespace kesmaterial {

class CommandContext;

using JsonDocument = nlohmann::ordered_json;

// A store's text as a JSON string.
inline JsonDocument JsonText(const CString& text) { return text.ToUtf8(); }

// Writes the document and a line feed to the command's output. Control characters, quotes
// and backslashes are escaped as JSON escapes them; other characters, Chinese included, go
// out as UTF-8; a byte that is no UTF-8 becomes U+FFFD rather than a document no reader
// takes.
void WriteJson(CommandContext& context, const JsonDocument& document);

}  // namespace kesmaterial
