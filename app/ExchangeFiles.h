#pragma once
// The files of export and import: FILE, or standard input and output for "-".

#include <functional>
#include <ostream>
#include <string>

#include "Command.h"

namespace kesmaterial {

// Reads the whole of FILE or, for "-", standard input; false with a message that says so
// of a directory and of a closed standard input.
bool ReadInputFile(const std::string& name, std::string& bytes, std::string& error);

// Writes `bytes` to FILE or, for "-", to the command's output: 0, or exit status 3 after
// the error is printed.
int WriteOutputFile(CommandContext& context, const std::string& name, const std::string& bytes);
// The same for a text that `write` puts into the stream as it makes it.
int WriteOutputFile(CommandContext& context, const std::string& name,
                    const std::function<void(std::ostream&)>& write);

// "standard input" or 'FILE', for messages.
std::string SourceName(const std::string& name);

}  // namespace kesmaterial
