#pragma once
// Small builders of store documents for the catalogue tests.

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace catalogue_test {

using nlohmann::json;

inline json Property(int id, const std::string& alias, const std::string& param,
                     const std::string& unit = "", const std::string& def = "") {
    return {{"id", id}, {"alias", alias}, {"param", param}, {"unit", unit}, {"default", def}};
}

inline json Serial(int product, const std::string& guid, const std::map<int, std::string>& values) {
    json jValues = json::object();
    for (const auto& [column, text] : values) jValues[std::to_string(column)] = text;
    return {{"guid", guid}, {"product", product}, {"shape", 1}, {"image", 1}, {"values", jValues}};
}

inline json Definition(const std::string& name, const std::vector<json>& props,
                       const std::vector<int>& products, const std::vector<json>& serials) {
    json jProducts = json::array();
    for (int id : products) jProducts.push_back({{"id", id}});
    return {{"name", name}, {"properties", props}, {"products", jProducts}, {"serials", serials}};
}

inline json Library(const std::string& name, const std::vector<json>& dpds,
                    const json& dpcs = json::array()) {
    return {{"name", name}, {"dpcs", dpcs}, {"dpds", dpds}};
}

inline json Document(const std::vector<json>& libraries, const json& units = json::array()) {
    return {{"format", "kesdpm"},
            {"version", 1},
            {"units", units},
            {"templates", json::array()},
            {"libraries", libraries}};
}

// A "User" library whose "材质" DPC includes the given libraries, the user definitions in it,
// and a "System" library with the system definitions.
inline json Catalogue(const std::vector<json>& systemDpds, const std::vector<json>& userDpds = {},
                      const std::vector<std::string>& includes = {"System"},
                      const json& units = json::array()) {
    json dpc = {{"name", "材质"}, {"includes", includes}};
    return Document({Library("User", userDpds, json::array({dpc})), Library("System", systemDpds)},
                    units);
}

// The duct type most tests use: name, density (with a unit), short name and fire flag;
// product 1; ids 2, 3, 4 and 8 are its properties.
inline std::vector<json> DuctProperties() {
    return {Property(2, "名称", "Name"), Property(3, "密度", "Density", "kg/m3", "7850"),
            Property(4, "缩写", "Short", "", "GB"), Property(8, "防火", "IsFire", "", "0")};
}

inline json DuctSystem(const std::vector<json>& serials) {
    return Definition("风管管材", DuctProperties(), {1}, serials);
}

inline json DuctRecord(const std::string& guid, const std::string& name, int product = 1,
                       const std::string& fire = "0") {
    return Serial(product, guid, {{2, name}, {3, "7850"}, {4, "ST"}, {8, fire}});
}

}  // namespace catalogue_test
