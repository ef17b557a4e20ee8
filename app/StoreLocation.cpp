#include "StoreLocation.h"

#include <cstdlib>

namespace kesmaterial {
namespace {

// An unset and an empty variable mean the same.
std::optional<std::string> Environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

}  // namespace

std::optional<StoreLocation> FindStoreLocation(const std::optional<std::string>& option,
                                               std::string& error) {
    if (option) return StoreLocation{*option, false};
    if (auto path = Environment("KESMATERIAL_STORE")) return StoreLocation{*path, false};
    std::string dataHome;
    // A relative XDG_DATA_HOME is to be ignored, as the base directory rules say.
    if (auto xdg = Environment("XDG_DATA_HOME"); xdg && (*xdg)[0] == '/') {
        dataHome = *xdg;
    } else if (auto home = Environment("HOME")) {
        dataHome = *home + "/.local/share";
    } else {
        error =
            "cannot find the store: HOME is not set (give --store PATH or set KESMATERIAL_STORE)";
        return std::nullopt;
    }
    return StoreLocation{dataHome + "/kesmaterial/store.db", true};
}

}  // namespace kesmaterial
