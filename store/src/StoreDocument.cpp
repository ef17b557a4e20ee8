#include "StoreDocument.h"

namespace kesdpm {

std::unique_ptr<StoreContent> ParseStoreDocument(std::string_view /*json*/, std::string& error) {
    error = "not implemented yet";
    return nullptr;
}

std::string DumpStoreDocument(const StoreContent& /*content*/) { return "{}"; }

}  // namespace kesdpm
