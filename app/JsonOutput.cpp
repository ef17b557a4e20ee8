/*
 * Serializes a command's JSON document to its output stream, compactly on one line (indent -1).
 */
#include "JsonOutput.h"

#include <ostream>

#include "CommandContext.h"

namespace kesmaterial {

void WriteJson(CommandContext& context, const JsonDocument& document) {
    context.Out() << document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                  << '\n';
}

}  // namespace kesmaterial
