#include "kes/testing/TempFolder.h"

#include <stdlib.h>

#include <system_error>
#include <utility>

namespace kes::testing {

TempFolder::TempFolder(const std::string& prefix, const std::filesystem::path& parent) {
    std::error_code error;
    const std::filesystem::path under =
        parent.empty() ? std::filesystem::temp_directory_path(error) : parent;
    if (error) return;
    std::string pattern = (under / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern;
}

TempFolder::TempFolder(TempFolder&& other) noexcept : m_path(std::exchange(other.m_path, {})) {}

TempFolder& TempFolder::operator=(TempFolder&& other) noexcept {
    if (this != &other) {
        Remove();
        m_path = std::exchange(other.m_path, {});
    }
    return *this;
}

TempFolder::~TempFolder() { Remove(); }

void TempFolder::Remove() noexcept {
    if (m_path.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
    m_path.clear();
}

}  // namespace kes::testing
