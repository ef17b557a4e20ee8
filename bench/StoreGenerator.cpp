/*
 * Makes store files of a chosen size for benchmarks, with the same content for the same size. The
 * fixed type tables and a seeded number sequence are turned into a JSON document, which the store
 * manager loads and saves to a file. The cached entry point reuses a file whose name carries the
 * size and the generator version. Values, GUIDs and lists draw from one shared sequence, so
 * adding, dropping or moving a draw changes what comes after it and calls for a new version
 * number.
 */
#include "StoreGenerator.h"

#include <array>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include <unistd.h>

#include "kesdpm/CKesDPMManager.h"

namespace bench {
namespace {

using Json = nlohmann::ordered_json;

// Bump when the generated content changes, so that cached files are made again.
constexpr int kGeneratorVersion = 1;

// Small and fast, and the same sequence everywhere (std:: distributions are not).
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t Next() {
        // The state moves on by a fixed odd step and wraps at 64 bits, which unsigned arithmetic
        // allows, so it takes 2^64 calls to come round. The lines below scramble a copy; the state
        // itself stays a plain counter.
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // The bound must be above zero, as it is the divisor. Results run from 0 to bound - 1: a draw
    // of 17 with bound 6 gives 5.
    int Below(int bound) { return static_cast<int>(Next() % static_cast<std::uint64_t>(bound)); }
    // A number in [low, high] written with `decimals` places, as a user types it.
    std::string Number(double low, double high, int decimals) {
        // The shift keeps 53 bits, as many as a double holds exactly, and the divisor is 2^53, so
        // unit is at least 0 and below 1. For 60 to 600 a unit of 0.5 gives 60 + 540 * 0.5 = 330.
        // Rounding to the decimals can still print the upper end.
        const double unit = static_cast<double>(Next() >> 11) / 9007199254740992.0;
        char text[32];
        std::snprintf(text, sizeof text, "%.*f", decimals, low + (high - low) * unit);
        return text;
    }

private:
    std::uint64_t m_state;
};

std::string Guid(Random& random) {
    const std::uint64_t a = random.Next();
    const std::uint64_t b = random.Next();
    char text[40];
    // Lays the two draws out as a version 4 GUID, 36 characters and the terminator. The literal 4
    // is the version digit. In the fourth group the mask clears the top two bits and 0x8000 sets
    // the variant, so ffff becomes bfff and the group starts with 8, 9, a or b.
    std::snprintf(text, sizeof text,
                  "%08" PRIx64 "-%04" PRIx64 "-4%03" PRIx64 "-%04" PRIx64 "-%012" PRIx64, a >> 32,
                  (a >> 16) & 0xFFFF, a & 0xFFF, ((b >> 48) & 0x3FFF) | 0x8000,
                  b & std::uint64_t{0xFFFFFFFFFFFF});
    return text;
}

// One column of a material type. The pointers refer to string literals, so nothing here owns
// memory.
struct Property {
    const char* alias;
    const char* param;
    const char* unit;
    const char* def;
};

// The position in properties matters: Value fills 0, 1, 2, 6 and 7 by index, so each type keeps
// name, abbreviation, density, standard and remark there. Entries of baseNames and shortNames
// belong together by index.
struct TypeShape {
    const char* name;
    int product;
    std::array<Property, 8> properties;
    std::array<const char*, 8> baseNames;
    std::array<const char*, 8> shortNames;
};

// The property ids of type t are t*10+1 .. t*10+8; values are filled per column below.
const std::array<TypeShape, 4> kTypes = {{
    {"风管管材",
     1,
     {{{"名称", "Name", "", ""},
       {"缩写", "Abbreviation", "", "-"},
       {"密度", "Density", "kg/m3", "7850"},
       {"导热系数", "Conductivity", "W/(m.K)", "50"},
       {"粗糙度", "Roughness", "mm", "0.09"},
       {"使用温度", "MaxTemperature", "C", "80"},
       {"执行标准", "Standard", "", ""},
       {"备注", "Remark", "", ""}}},
     {"镀锌钢板", "不锈钢板", "铝板", "酚醛复合风管", "聚氨酯复合风管", "玻纤复合风管",
      "硬聚氯乙烯", "无机玻璃钢风管"},
     {"GI", "SS", "AL", "PF", "PU", "GF", "PVC-U", "FRP"}},
    {"保温材料",
     2,
     {{{"名称", "Name", "", ""},
       {"缩写", "Abbreviation", "", "-"},
       {"密度", "Density", "kg/m3", "48"},
       {"导热系数", "Conductivity", "W/(m.K)", "0.034"},
       {"使用温度", "MaxTemperature", "C", "250"},
       {"燃烧性能", "FireClass", "", "A"},
       {"执行标准", "Standard", "", ""},
       {"备注", "Remark", "", ""}}},
     {"离心玻璃棉板", "风管用玻璃棉毡", "岩棉板", "水管用橡塑保温管", "柔性泡沫橡塑", "聚氨酯泡沫",
      "酚醛泡沫板", "硅酸铝棉"},
     {"GW", "GW-D", "RW", "NBR-P", "NBR", "PUR", "PF", "AS"}},
    {"水管管材",
     3,
     {{{"名称", "Name", "", ""},
       {"缩写", "Abbreviation", "", "-"},
       {"密度", "Density", "kg/m3", "7850"},
       {"导热系数", "Conductivity", "W/(m.K)", "50"},
       {"粗糙度", "Roughness", "mm", "0.2"},
       {"公称压力", "Pressure", "MPa", "1.6"},
       {"执行标准", "Standard", "", ""},
       {"备注", "Remark", "", ""}}},
     {"焊接钢管", "无缝钢管", "镀锌钢管", "不锈钢管", "铜管", "PP-R管", "PE管", "衬塑钢管"},
     {"SC", "SMLS", "GSP", "SS", "CU", "PPR", "PE", "PSP"}},
    {"防火包覆材料",
     4,
     {{{"名称", "Name", "", ""},
       {"缩写", "Abbreviation", "", "-"},
       {"密度", "Density", "kg/m3", "120"},
       {"防火", "IsFire", "", "1"},
       {"耐火极限", "FireRating", "h", "1.0"},
       {"导热系数", "Conductivity", "W/(m.K)", "0.05"},
       {"执行标准", "Standard", "", ""},
       {"备注", "Remark", "", ""}}},
     {"风管防火包覆板", "硅酸钙板", "防火岩棉毡", "水管防火包覆卷材", "膨胀型防火涂层",
      "陶瓷纤维毯", "玻镁防火板", "复合防火卷材"},
     {"FB", "CS", "RW-F", "FW", "IC", "CF", "MGO", "CFW"}},
}};

// Value draws the index with Below(6) here and in kRemarks, so a change of either length has to be
// made there too.
const std::array<const char*, 6> kStandards = {"GB/T 2518-2019", "GB/T 13350-2017",
                                               "GB/T 3091-2015", "GB 8624-2012",
                                               "JC/T 647-2014",  "GB/T 17794-2021"};
const std::array<const char*, 6> kRemarks = {
    "",
    "按项目要求选用",
    "用于空调送回风系统",
    "厂家样本 2023 版，施工前复核",
    "室外部分另加保护层",
    "Supplier sample, verify on site",
};

// The value of property `p` (0-based) of a material of type `t`.
std::string Value(Random& random, int t, int p, const std::string& name, int base) {
    const TypeShape& type = kTypes[static_cast<std::size_t>(t)];
    switch (p) {
        case 0:
            return name;
        case 1:
            return type.shortNames[static_cast<std::size_t>(base)];
        case 2:
            // Type 1, insulation, gets the light range of 10 to 200; the other types get 20 to
            // 8000. Both are whole numbers.
            return random.Number(t == 1 ? 10 : 20, t == 1 ? 200 : 8000, 0);
        case 6:
            return kStandards[static_cast<std::size_t>(random.Below(6))];
        case 7:
            return kRemarks[static_cast<std::size_t>(random.Below(6))];
        // Positions 3 to 5 hold different properties in each type, so they are told apart by param
        // below.
        default:
            break;
    }
    const char* param = type.properties[static_cast<std::size_t>(p)].param;
    const std::string key = param;
    if (key == "Conductivity") return random.Number(0.02, 60, 3);
    if (key == "Roughness") return random.Number(0.0015, 0.9, 4);
    if (key == "MaxTemperature") return random.Number(60, 600, 0);
    // One draw in three on average gives B1; IsFire below is "0" for one in four.
    if (key == "FireClass") return random.Below(3) == 0 ? "B1" : "A";
    if (key == "Pressure") return random.Number(0.6, 2.5, 1);
    if (key == "IsFire") return random.Below(4) == 0 ? "0" : "1";
    if (key == "FireRating") return random.Number(0.5, 3, 1);
    // A param added to the tables without a line above ends up here with an empty value.
    return "";
}

Json Serial(Random& random, int t, int id, bool system, int index) {
    const TypeShape& type = kTypes[static_cast<std::size_t>(t)];
    // Base names repeat every 8 materials; the index in the suffix keeps names within one list
    // distinct.
    const int base = index % 8;
    std::string name = type.baseNames[static_cast<std::size_t>(base)];
    char suffix[40];
    if (system) {
        std::snprintf(suffix, sizeof suffix, " S%05d", index);
    } else {
        // Materials of many projects: project, then the material's number in it.
        std::snprintf(suffix, sizeof suffix, "-项目%04d-%02d", index / 20, index % 20);
    }
    name += suffix;
    Json values = Json::object();
    for (int p = 0; p < 8; ++p) {
        // Type 1, property 2 gets id 2 * 10 + 2 + 1 = 23. The ids run from 11 to 18 for type 0 and
        // from 41 to 48 for type 3, so types do not overlap while each has fewer than ten
        // properties.
        values[std::to_string((t + 1) * 10 + p + 1)] = Value(random, t, p, name, base);
    }
    // The GUID is drawn after the values, because the loop above has already run.
    return Json{{"id", id},   {"guid", Guid(random)}, {"product", type.product},
                {"shape", 1}, {"image", 1},           {"values", std::move(values)}};
}

// Without the schema, properties and products stay in the document as empty arrays. The serials
// are empty either way; the caller adds them.
Json Definition(int t, bool withSchema) {
    const TypeShape& type = kTypes[static_cast<std::size_t>(t)];
    Json properties = Json::array();
    Json products = Json::array();
    if (withSchema) {
        for (int p = 0; p < 8; ++p) {
            const Property& property = type.properties[static_cast<std::size_t>(p)];
            // Must stay the same formula as the value keys in Serial, or values would point at
            // undefined properties.
            properties.push_back({{"id", (t + 1) * 10 + p + 1},
                                  {"alias", property.alias},
                                  {"param", property.param},
                                  {"unit", property.unit},
                                  {"default", property.def}});
        }
        products.push_back({{"id", type.product}});
    }
    return Json{{"name", type.name},
                {"properties", std::move(properties)},
                {"products", std::move(products)},
                {"serials", Json::array()}};
}

}  // namespace

std::string MakeStoreDocument(int materials) {
    // Integer division drops the remainder: 100 gives 12 per list and 96 materials in total, and
    // fewer than 8 gives empty lists.
    const int perList = materials / 8;  // 4 types, a system and a user list each
    // The count is mixed into the seed, so each size has its own sequence, repeated on every run.
    Random random(0x4B45534D41544C ^ static_cast<std::uint64_t>(materials));
    Json user{{"name", "User"},
              {"dpcs", Json::array({{{"name", "材质"}, {"includes", Json::array({"System"})}}})},
              {"dpds", Json::array()}};
    Json system{{"name", "System"}, {"dpcs", Json::array()}, {"dpds", Json::array()}};
    // One counter serves all lists, raised before use, so ids are unique in the document. With 12
    // per list, type 0 takes 1001 to 1012 for System and 1013 to 1024 for User.
    int id = 1000;
    // The bound is the length of kTypes. System materials are drawn before the user ones of the
    // same type.
    for (int t = 0; t < 4; ++t) {
        Json sysDpd = Definition(t, true);
        Json userDpd = Definition(t, false);
        for (int i = 0; i < perList; ++i)
            sysDpd["serials"].push_back(Serial(random, t, ++id, true, i));
        for (int i = 0; i < perList; ++i)
            userDpd["serials"].push_back(Serial(random, t, ++id, false, i));
        system["dpds"].push_back(std::move(sysDpd));
        user["dpds"].push_back(std::move(userDpd));
    }
    // The units cover each non-empty unit in kTypes, and the templates repeat its type names in
    // the same order; a new type or unit has to be added here as well.
    Json document{{"format", "kesdpm"},
                  {"version", 1},
                  {"units", Json::array({{{"unit", "kg/m3"}, {"symbol", "kg/m³"}},
                                         {{"unit", "W/(m.K)"}, {"symbol", "W/(m·K)"}},
                                         {{"unit", "mm"}, {"symbol", "mm"}},
                                         {{"unit", "C"}, {"symbol", "℃"}},
                                         {{"unit", "MPa"}, {"symbol", "MPa"}},
                                         {{"unit", "h"}, {"symbol", "h"}}})},
                  {"templates", Json::array({"风管管材", "保温材料", "水管管材", "防火包覆材料"})},
                  {"libraries", Json::array({std::move(user), std::move(system)})}};
    return document.dump(1);
}

bool WriteStoreFile(int materials, const std::string& path, std::string& error) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    CKesDPMManager* store = CKesDPMManager::GetKesDPMManager();
    // Stops at the first step that fails, so GetLastError below is asked right after that step and
    // before Close.
    bool ok = store->Create(path) == KES::eOk &&
              store->LoadDocument(MakeStoreDocument(materials)) == KES::eOk &&
              store->SaveWork() == KES::eOk;
    if (!ok) error = store->GetLastError();
    store->Close();
    // Removed only after Close, so the manager is done with the file first.
    if (!ok) std::filesystem::remove(path, ignored);
    return ok;
}

std::string CachedStoreFile(int materials, const std::string& folder, std::string& error) {
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    // For 5000 materials the file is store-5000-v1.kesdpm.
    const std::string path =
        (std::filesystem::path(folder) / ("store-" + std::to_string(materials) + "-v" +
                                          std::to_string(kGeneratorVersion) + ".kesdpm"))
            .string();
    // An existing file is taken by its name alone, without a look at its content, which is why the
    // version is part of the name.
    if (std::filesystem::exists(path)) return path;
    // Written beside and renamed, so that an interrupted run leaves no half store behind.
    const std::string partial = path + ".part" + std::to_string(::getpid());
    if (!WriteStoreFile(materials, partial, error)) return {};
    // Both names are in the same folder, so this is a plain rename within one file system. It also
    // resets code, so the test below sees only the rename's own result.
    std::filesystem::rename(partial, path, code);
    if (code) {
        error = "cannot rename " + partial + ": " + code.message();
        return {};
    }
    return path;
}

}  // namespace bench
