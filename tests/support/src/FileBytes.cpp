/*
 * Reads and writes whole files in binary mode, so that line endings and zero bytes come through
 * unchanged.
 */
#include "kes/testing/FileBytes.h"

#include <fstream>
#include <sstream>

namespace kes::testing {

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Closing flushes the buffer, so a late failure still shows in the result.
    out.close();
    return !out.fail();
}

}  // namespace kes::testing
