#pragma once
// SQL run straight on a store file, as another program (or a damaged disk) could change it.

#include <filesystem>
#include <string>

namespace kes::testing {

// Runs the statements on the file (made when missing); "" on success, else SQLite's message.
[[nodiscard]] std::string RunSql(const std::filesystem::path& file, const std::string& sql);

}  // namespace kes::testing
