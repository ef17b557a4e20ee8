#pragma once
// Where the store is: --store, else $KESMATERIAL_STORE, else
// ${XDG_DATA_HOME:-$HOME/.local/share}/kesmaterial/store.db.

#include <optional>
#include <string>

namespace kesmaterial {

struct StoreLocation {
    std::string path;
    // The per-user default under the data folder, whose folder is made when missing.
    bool isUserDefault = false;
};

std::optional<StoreLocation> FindStoreLocation(const std::optional<std::string>& option,
                                               std::string& error);

}  // namespace kesmaterial
