/*
 * Tells PostgreSQL URLs from other locations and makes a display form of a location, with password
 * text replaced by three stars. ShownLocation returns anything that lacks one of the two URL
 * prefixes unchanged, and otherwise edits a copy.
 */
#include "kesdpm/StoreLocation.h"

namespace kesdpm {

bool IsServerStore(std::string_view location) {
    return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

std::string ShownLocation(std::string_view location) {
    std::string shown(location);
    if (!IsServerStore(location)) return shown;
    const std::size_t authority = shown.find("://") + 3;
    std::size_t authorityEnd = shown.find_first_of("/?", authority);
    if (authorityEnd == std::string::npos) authorityEnd = shown.size();
    // user:password@host — the last '@' ends the user part (a password may hold one, encoded
    // or not).
    const std::size_t at = shown.rfind('@', authorityEnd);
    if (at != std::string::npos && at >= authority) {
        const std::size_t colon = shown.find(':', authority);
        if (colon != std::string::npos && colon < at) {
            shown.replace(colon + 1, at - colon - 1, "***");
            authorityEnd = shown.find_first_of("/?", authority);
            if (authorityEnd == std::string::npos) authorityEnd = shown.size();
        }
    }
    const std::size_t query = shown.find('?', authorityEnd);
    if (query == std::string::npos) return shown;
    std::size_t start = query + 1;
    while (start < shown.size()) {
        std::size_t end = shown.find('&', start);
        if (end == std::string::npos) end = shown.size();
        const std::size_t equals = shown.find('=', start);
        if (equals != std::string::npos && equals < end) {
            std::string key = shown.substr(start, equals - start);
            if (key == "password") {
                shown.replace(equals + 1, end - equals - 1, "***");
                // One past the three stars, so the scan goes on at the next & whatever the length
                // of the old value.
                end = equals + 4;
            }
        }
        start = end + 1;
    }
    return shown;
}

}  // namespace kesdpm
