/*
 * Builds a benchmark store document by parsing the standard catalogue and adding generated
 * materials to its first library, modelled on the types of its second. Names, ids and values
 * derive from counters alone, so the same catalogue and count give the same text.
 */
#include "UserDocument.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "kes/StandardCatalogue.h"

namespace bench {

using Json = nlohmann::ordered_json;

std::string DocumentWithUsers(int count) {
    Json document = Json::parse(StandardCatalogueDocument());
    Json& user = document["libraries"][0]["dpds"];
    const Json& system = document["libraries"][1]["dpds"];
    for (std::size_t t = 0; t < system.size(); ++t) {
        Json serials = Json::array();
        const Json& props = system[t]["properties"];
        // Deals the numbers out in turn: with four types and a count of 10, type 0 gets 0, 4 and
        // 8, type 3 gets 3 and 7. No number occurs twice, which keeps names and guids distinct.
        for (int i = static_cast<int>(t); i < count; i += static_cast<int>(system.size())) {
            Json values = Json::object();
            char guid[40];
            std::snprintf(guid, sizeof guid, "%08x-0000-4000-8000-%012x",
                          0xbe7c0000u + static_cast<unsigned>(t), static_cast<unsigned>(i));
            for (const Json& prop : props) {
                // Material 5 gets "6.5" for a property that is neither name nor short form; such
                // values start at 1, never 0.
                const std::string alias = prop["alias"];
                const std::string id = std::to_string(prop["id"].get<int>());
                if (alias == "名称")
                    values[id] = "项目材料-" + std::to_string(i);
                else if (alias == "缩写")
                    values[id] = "M" + std::to_string(i % 97);
                else
                    values[id] = std::to_string(1 + i % 500) + "." + std::to_string(i % 7);
            }
            serials.push_back({{"guid", guid},
                               {"product", system[t]["products"][0]["id"]},
                               {"shape", 1},
                               {"image", 1},
                               {"values", values}});
        }
        user.push_back({{"name", system[t]["name"]},
                        {"properties", Json::array()},
                        {"products", Json::array()},
                        {"serials", serials}});
    }
    return document.dump();
}

}  // namespace bench
