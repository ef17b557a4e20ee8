#pragma once
// A fresh folder of the caller's own (mode 0700, a random name) for a test, a fuzzer or a
// benchmark to work in, removed with everything in it when the object goes.

#include <filesystem>
#include <string>

namespace kes::testing {

class TempFolder {
public:
    // No folder.
    TempFolder() = default;
    // A new folder named `prefix` and six random characters, under `parent` (the system's
    // temporary folder when empty). Path() is empty when it could not be made.
    explicit TempFolder(const std::string& prefix, const std::filesystem::path& parent = {});
    TempFolder(TempFolder&& other) noexcept;
    TempFolder& operator=(TempFolder&& other) noexcept;
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    const std::filesystem::path& Path() const { return m_path; }
    bool IsMade() const { return !m_path.empty(); }
    // Removes the folder now (what cannot be removed stays); Path() is empty after.
    void Remove() noexcept;

private:
    std::filesystem::path m_path;
};

}  // namespace kes::testing
