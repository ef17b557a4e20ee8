#pragma once
// Whole files as bytes, for tests that check a file is left exactly as it was.

#include <filesystem>
#include <string>

namespace kes::testing {

// The file's bytes; empty when it cannot be read.
std::string ReadBytes(const std::filesystem::path& path);
// Replaces the file's content with `bytes`; false when it could not be written.
bool WriteBytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace kes::testing
