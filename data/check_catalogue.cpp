// check_standard_catalogue: checks the standard catalogue before it ships.
//
// The store refuses a malformed document, but it accepts many documents that the catalogue
// then reads wrongly: a record whose product matches no product of its definition is never
// loaded, a missing value shows as an empty row, a name with a blank can never be typed
// back into the editor. So besides the document's shape this checks the catalogue's own
// rules and the checks the material editor applies, so that every shipped value is one a
// user could have entered.
//
//   check_standard_catalogue              checks the document compiled into the library
//   check_standard_catalogue FILE         checks a document on disk
//   check_standard_catalogue --self-test  proves that the checks catch broken documents

#include "kes/StandardCatalogue.h"
#include "kesmaterial/MaterialValueCheck.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using nlohmann::json;

// The four material types in catalogue order, and which columns each must carry.
struct ExpectedType {
    std::string_view name;
    bool needsRoughness;
    bool needsConductivity;
    bool fireProof;
    bool nameFiltered; // the host's drop-down leaves out "风" or "水" names of this type
};

constexpr ExpectedType kExpectedTypes[] = {
    {"风管管材", true, false, false, false},
    {"保温材料", false, true, false, true},
    {"水管管材", true, false, false, false},
    {"防火包覆材料", false, false, true, true},
};

struct ExpectedUnit {
    std::string_view unit;
    std::string_view symbol;
};

constexpr ExpectedUnit kExpectedUnits[] = {
    {"kg/m3", "kg/m³"},
    {"W/(m.K)", "W/(m·K)"},
    {"mm", "mm"},
};

constexpr std::string_view kNameAlias = "名称";
constexpr std::string_view kAbbreviationAlias = "缩写";
constexpr std::string_view kDensityAlias = "密度";
constexpr std::string_view kRoughnessAlias = "粗糙度";
constexpr std::string_view kConductivityAlias = "导热系数";
constexpr std::string_view kAirMark = "风";
constexpr std::string_view kWaterMark = "水";


bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// Whether the material editor accepts a non-empty name or abbreviation: the same checks,
// with no other material to clash with.
bool HasForbiddenCharacter(const std::string& text)
{
    return !MaterialValueCheck::Check(u"缩写", CString::FromUtf8(text), nullptr, nullptr).bAccepted;
}

bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// The editor's rule for every row but name and abbreviation.
bool IsAcceptedNumber(const std::string& text)
{
    return MaterialValueCheck::Check(u"密度", CString::FromUtf8(text), nullptr, nullptr).bAccepted;
}

bool IsCanonicalGuid(std::string_view text)
{
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') {
                return false;
            }
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

enum class ValueRule { Name, Abbreviation, Number };

struct PropertyInfo {
    long long id = 0;
    std::string alias;
    ValueRule rule = ValueRule::Number;
    bool fireFlag = false;
};

class CatalogueChecker {
public:
    explicit CatalogueChecker(const json& document) : m_document(document) {}

    std::vector<std::string> Run()
    {
        CheckDocument();
        return m_problems;
    }

private:
    void Problem(const std::string& where, const std::string& what)
    {
        m_problems.push_back(where + ": " + what);
    }

    // Reads a member of the expected kind; reports and returns null when it is missing or
    // of another kind, so that one fault gives one message and no exception.
    const json* Member(const json& object, const std::string& where, const char* key,
                       json::value_t kind)
    {
        const std::string place = where.empty() ? key : where + "." + key;
        if (!object.is_object() || !object.contains(key)) {
            Problem(place, "missing");
            return nullptr;
        }
        const json& value = object.at(key);
        const bool matches = kind == json::value_t::number_integer ? value.is_number_integer()
                                                                   : value.type() == kind;
        if (!matches) {
            const char* expected = "a value of another kind";
            switch (kind) {
            case json::value_t::string: expected = "a string"; break;
            case json::value_t::array: expected = "an array"; break;
            case json::value_t::object: expected = "an object"; break;
            case json::value_t::number_integer: expected = "an integer"; break;
            default: break;
            }
            Problem(place, std::string("expected ") + expected);
            return nullptr;
        }
        return &value;
    }

    const std::string* StringMember(const json& object, const std::string& where, const char* key)
    {
        const json* value = Member(object, where, key, json::value_t::string);
        return value ? value->get_ptr<const std::string*>() : nullptr;
    }

    void NoteObjectId(long long id, const std::string& where)
    {
        if (id <= 0) {
            Problem(where, "object id must be above 0");
            return;
        }
        auto [it, inserted] = m_objectIds.emplace(id, where);
        if (!inserted) {
            Problem(where, "object id " + std::to_string(id) + " is already used at " + it->second);
        }
    }

    void CheckDocument()
    {
        if (!m_document.is_object()) {
            Problem("document", "expected an object");
            return;
        }
        if (const std::string* format = StringMember(m_document, "", "format"); format && *format != "kesdpm") {
            Problem("format", "expected \"kesdpm\"");
        }
        if (const json* version = Member(m_document, "", "version", json::value_t::number_integer);
            version && version->get<long long>() != 1) {
            Problem("version", "expected 1");
        }
        CheckUnits();
        CheckTemplates();
        CheckLibraries();
    }

    void CheckUnits()
    {
        const json* units = Member(m_document, "", "units", json::value_t::array);
        if (!units) {
            return;
        }
        for (std::size_t i = 0; i < units->size(); ++i) {
            const std::string where = "units[" + std::to_string(i) + "]";
            const std::string* unit = StringMember((*units)[i], where, "unit");
            const std::string* symbol = StringMember((*units)[i], where, "symbol");
            if (unit && symbol && !m_units.emplace(*unit, *symbol).second) {
                Problem(where, "unit \"" + *unit + "\" is listed twice");
            }
        }
        for (const ExpectedUnit& expected : kExpectedUnits) {
            auto it = m_units.find(std::string(expected.unit));
            if (it == m_units.end()) {
                Problem("units", "no unit \"" + std::string(expected.unit) + "\"");
            } else if (it->second != expected.symbol) {
                Problem("units", "unit \"" + std::string(expected.unit) + "\" should show as \"" +
                                     std::string(expected.symbol) + "\"");
            }
        }
    }

    void CheckTemplates()
    {
        const json* templates = Member(m_document, "", "templates", json::value_t::array);
        if (!templates) {
            return;
        }
        std::set<std::string> names;
        for (std::size_t i = 0; i < templates->size(); ++i) {
            const json& name = (*templates)[i];
            if (!name.is_string()) {
                Problem("templates[" + std::to_string(i) + "]", "expected a string");
            } else if (!names.insert(name.get<std::string>()).second) {
                Problem("templates[" + std::to_string(i) + "]", "listed twice");
            }
        }
        for (const ExpectedType& type : kExpectedTypes) {
            if (names.count(std::string(type.name)) == 0) {
                Problem("templates", "no template for \"" + std::string(type.name) + "\"");
            }
        }
    }

    void CheckLibraries()
    {
        const json* libraries = Member(m_document, "", "libraries", json::value_t::array);
        if (!libraries) {
            return;
        }
        const json* user = nullptr;
        const json* system = nullptr;
        std::string userWhere;
        std::string systemWhere;
        for (std::size_t i = 0; i < libraries->size(); ++i) {
            const std::string where = "libraries[" + std::to_string(i) + "]";
            const json& library = (*libraries)[i];
            const std::string* name = StringMember(library, where, "name");
            Member(library, where, "dpcs", json::value_t::array);
            Member(library, where, "dpds", json::value_t::array);
            if (!name) {
                continue;
            }
            if (*name == "User" && !user) {
                user = &library;
                userWhere = where;
            } else if (*name == "System" && !system) {
                system = &library;
                systemWhere = where;
            } else {
                Problem(where, "unexpected library \"" + *name + "\"");
            }
        }
        if (!user) {
            Problem("libraries", "no library \"User\"");
        } else {
            CheckUserLibrary(*user, userWhere);
        }
        if (!system) {
            Problem("libraries", "no library \"System\"");
        } else {
            CheckSystemLibrary(*system, systemWhere);
        }
    }

    // The catalogue starts from the user library's DPC "材质": its first include names the
    // system library. User definitions appear with the first user material of a type.
    void CheckUserLibrary(const json& library, const std::string& where)
    {
        const json* dpcs = Member(library, where, "dpcs", json::value_t::array);
        const json* dpds = Member(library, where, "dpds", json::value_t::array);
        if (dpds && !dpds->empty()) {
            Problem(where + ".dpds", "a new store holds no user definitions");
        }
        if (!dpcs) {
            return;
        }
        bool found = false;
        for (std::size_t i = 0; i < dpcs->size(); ++i) {
            const std::string dpcWhere = where + ".dpcs[" + std::to_string(i) + "]";
            const std::string* name = StringMember((*dpcs)[i], dpcWhere, "name");
            const json* includes = Member((*dpcs)[i], dpcWhere, "includes", json::value_t::array);
            if (!name || *name != "材质" || found) {
                continue;
            }
            found = true;
            if (includes && (includes->empty() || *includes->begin() != "System")) {
                Problem(dpcWhere + ".includes", "the first include must be \"System\"");
            }
        }
        if (!found) {
            Problem(where + ".dpcs", "no DPC \"材质\"");
        }
    }

    void CheckSystemLibrary(const json& library, const std::string& where)
    {
        const json* dpds = Member(library, where, "dpds", json::value_t::array);
        if (!dpds) {
            return;
        }
        const std::size_t expectedCount = std::size(kExpectedTypes);
        if (dpds->size() != expectedCount) {
            Problem(where + ".dpds", "expected " + std::to_string(expectedCount) + " definitions, found " +
                                         std::to_string(dpds->size()));
        }
        for (std::size_t i = 0; i < dpds->size(); ++i) {
            const std::string dpdWhere = where + ".dpds[" + std::to_string(i) + "]";
            const std::string* name = StringMember((*dpds)[i], dpdWhere, "name");
            if (i >= expectedCount) {
                continue;
            }
            const ExpectedType& expected = kExpectedTypes[i];
            if (name && *name != expected.name) {
                Problem(dpdWhere + ".name", "expected \"" + std::string(expected.name) + "\" at this place");
            }
            CheckDefinition((*dpds)[i], dpdWhere, expected, static_cast<long long>(i) + 1);
        }
    }

    std::vector<PropertyInfo> CheckProperties(const json& dpd, const std::string& where,
                                              const ExpectedType& expected)
    {
        std::vector<PropertyInfo> properties;
        const json* list = Member(dpd, where, "properties", json::value_t::array);
        if (!list) {
            return properties;
        }
        std::set<std::string> aliases;
        int nameColumns = 0;
        int fireColumns = 0;
        for (std::size_t i = 0; i < list->size(); ++i) {
            const std::string propWhere = where + ".properties[" + std::to_string(i) + "]";
            const json& property = (*list)[i];
            const json* id = Member(property, propWhere, "id", json::value_t::number_integer);
            const std::string* alias = StringMember(property, propWhere, "alias");
            const std::string* param = StringMember(property, propWhere, "param");
            const std::string* unit = StringMember(property, propWhere, "unit");
            const std::string* defaultValue = StringMember(property, propWhere, "default");
            if (!id || !alias || !param || !unit || !defaultValue) {
                continue;
            }
            NoteObjectId(id->get<long long>(), propWhere);
            if (alias->empty()) {
                Problem(propWhere + ".alias", "a property needs a name");
            } else if (!aliases.insert(*alias).second) {
                Problem(propWhere + ".alias", "\"" + *alias + "\" is listed twice");
            }
            if (!unit->empty() && m_units.count(*unit) == 0) {
                Problem(propWhere + ".unit", "\"" + *unit + "\" is not in the unit catalogue");
            }

            PropertyInfo info;
            info.id = id->get<long long>();
            info.alias = *alias;
            const bool nameParam = EqualsIgnoringAsciiCase(*param, "Name");
            info.fireFlag = EqualsIgnoringAsciiCase(*param, "IsFire");
            nameColumns += nameParam ? 1 : 0;
            fireColumns += info.fireFlag ? 1 : 0;
            if (*alias == kNameAlias || nameParam) {
                info.rule = ValueRule::Name;
                if (*alias != kNameAlias || !nameParam) {
                    Problem(propWhere, "the name column is \"名称\" with the parameter alias \"Name\"");
                }
                if (!defaultValue->empty()) {
                    Problem(propWhere + ".default", "the name has no default; a new material is named for it");
                }
            } else if (*alias == kAbbreviationAlias) {
                info.rule = ValueRule::Abbreviation;
                CheckAbbreviation(*defaultValue, propWhere + ".default");
            } else {
                info.rule = ValueRule::Number;
                if (!IsAcceptedNumber(*defaultValue)) {
                    Problem(propWhere + ".default", "\"" + *defaultValue + "\" would be refused by the editor");
                }
            }
            // The editor matches the name and abbreviation rows by their whole caption; a unit
            // would make them numeric rows.
            if (info.rule != ValueRule::Number && !unit->empty()) {
                Problem(propWhere + ".unit", "\"" + *alias + "\" carries no unit");
            }
            if (*alias == kDensityAlias && *unit != "kg/m3") {
                Problem(propWhere + ".unit", "density is in \"kg/m3\"");
            }
            if (*alias == kRoughnessAlias && *unit != "mm") {
                Problem(propWhere + ".unit", "roughness is in \"mm\"");
            }
            if (*alias == kConductivityAlias && *unit != "W/(m.K)") {
                Problem(propWhere + ".unit", "conductivity is in \"W/(m.K)\"");
            }
            properties.push_back(info);
        }

        auto require = [&](std::string_view alias) {
            if (aliases.count(std::string(alias)) == 0) {
                Problem(where + ".properties", "no property \"" + std::string(alias) + "\"");
            }
        };
        require(kNameAlias);
        require(kAbbreviationAlias);
        require(kDensityAlias);
        if (expected.needsRoughness) {
            require(kRoughnessAlias);
        }
        if (expected.needsConductivity) {
            require(kConductivityAlias);
        }
        if (nameColumns > 1) {
            Problem(where + ".properties", "more than one property with the parameter alias \"Name\"");
        }
        if (expected.fireProof ? fireColumns != 1 : fireColumns != 0) {
            Problem(where + ".properties", expected.fireProof
                                               ? "needs exactly one property with the parameter alias \"IsFire\""
                                               : "only fire-proof wraps carry an \"IsFire\" column");
        }
        return properties;
    }

    void CheckAbbreviation(const std::string& text, const std::string& where)
    {
        if (text.empty()) {
            Problem(where, "an abbreviation cannot be empty");
        } else if (HasForbiddenCharacter(text)) {
            Problem(where, "\"" + text + "\" holds a character the editor refuses");
        }
    }

    // A type's id is the product of its first record, and new user records take the type id
    // as product: so each definition has one product, numbered as the type is placed.
    long long CheckProducts(const json& dpd, const std::string& where, long long expectedId)
    {
        const json* products = Member(dpd, where, "products", json::value_t::array);
        if (!products) {
            return 0;
        }
        if (products->size() != 1) {
            Problem(where + ".products", "expected exactly one product");
        }
        long long firstId = 0;
        for (std::size_t i = 0; i < products->size(); ++i) {
            const std::string productWhere = where + ".products[" + std::to_string(i) + "]";
            const json* id = Member((*products)[i], productWhere, "id", json::value_t::number_integer);
            if (!id) {
                continue;
            }
            NoteObjectId(id->get<long long>(), productWhere);
            if (i == 0) {
                firstId = id->get<long long>();
                if (firstId != expectedId) {
                    Problem(productWhere + ".id", "expected " + std::to_string(expectedId));
                }
            }
        }
        return firstId;
    }

    void CheckDefinition(const json& dpd, const std::string& where, const ExpectedType& expected,
                         long long expectedProduct)
    {
        const std::vector<PropertyInfo> properties = CheckProperties(dpd, where, expected);
        const long long product = CheckProducts(dpd, where, expectedProduct);
        const json* serials = Member(dpd, where, "serials", json::value_t::array);
        if (!serials) {
            return;
        }
        if (serials->empty()) {
            Problem(where + ".serials", "a type without records has no type id");
        }
        std::map<std::string, std::string> names;
        int airNames = 0;
        int waterNames = 0;
        for (std::size_t i = 0; i < serials->size(); ++i) {
            const std::string serialWhere = where + ".serials[" + std::to_string(i) + "]";
            const std::string name = CheckSerial((*serials)[i], serialWhere, properties, product);
            if (name.empty()) {
                continue;
            }
            auto [it, inserted] = names.emplace(name, serialWhere);
            if (!inserted) {
                Problem(serialWhere, "name \"" + name + "\" is already used at " + it->second);
            }
            const bool air = Contains(name, kAirMark);
            const bool water = Contains(name, kWaterMark);
            airNames += air ? 1 : 0;
            waterNames += water ? 1 : 0;
            if (expected.nameFiltered && air && water) {
                Problem(serialWhere, "\"" + name + "\" would be left out of both the duct and the pipe lists");
            }
        }
        if (expected.nameFiltered && (airNames == 0 || waterNames == 0)) {
            Problem(where + ".serials", "needs names marked for ducts (风) and for pipes (水)");
        }
    }

    // Returns the record's name when it has one, for the checks across records.
    std::string CheckSerial(const json& serial, const std::string& where,
                            const std::vector<PropertyInfo>& properties, long long product)
    {
        if (const json* id = Member(serial, where, "id", json::value_t::number_integer)) {
            NoteObjectId(id->get<long long>(), where + ".id");
        }
        if (const std::string* guid = StringMember(serial, where, "guid")) {
            if (!IsCanonicalGuid(*guid)) {
                Problem(where + ".guid", "\"" + *guid + "\" is not a lower-case canonical GUID");
            } else if (auto [it, inserted] = m_guids.emplace(*guid, where); !inserted) {
                Problem(where + ".guid", "already used at " + it->second);
            }
        }
        if (const json* productId = Member(serial, where, "product", json::value_t::number_integer);
            productId && productId->get<long long>() != product) {
            Problem(where + ".product", "expected the definition's product " + std::to_string(product) +
                                            "; the record would never be loaded");
        }
        for (const char* key : {"shape", "image"}) {
            if (const json* value = Member(serial, where, key, json::value_t::number_integer);
                value && value->get<long long>() != 1) {
                Problem(where + "." + key, "expected 1, as for every new record");
            }
        }
        const json* values = Member(serial, where, "values", json::value_t::object);
        if (!values) {
            return {};
        }
        std::set<std::string> columns;
        std::string name;
        for (const PropertyInfo& property : properties) {
            const std::string column = std::to_string(property.id);
            const std::string valueWhere = where + ".values." + column;
            columns.insert(column);
            if (!values->contains(column)) {
                Problem(valueWhere, "no value for \"" + property.alias + "\"");
                continue;
            }
            const json& value = values->at(column);
            if (!value.is_string()) {
                Problem(valueWhere, "expected a string");
                continue;
            }
            const std::string& text = value.get_ref<const std::string&>();
            switch (property.rule) {
            case ValueRule::Name:
                if (text.empty()) {
                    Problem(valueWhere, "a material needs a name");
                } else if (HasForbiddenCharacter(text)) {
                    Problem(valueWhere, "\"" + text + "\" holds a character the editor refuses");
                } else {
                    name = text;
                }
                break;
            case ValueRule::Abbreviation:
                CheckAbbreviation(text, valueWhere);
                break;
            case ValueRule::Number:
                if (!IsAcceptedNumber(text)) {
                    Problem(valueWhere, "\"" + text + "\" would be refused by the editor");
                }
                break;
            }
            if (property.fireFlag && text != "1") {
                Problem(valueWhere, "a fire-proof wrap is fire-proof: expected \"1\"");
            }
        }
        for (const auto& [column, value] : values->items()) {
            if (columns.count(column) == 0) {
                Problem(where + ".values." + column, "no property of this definition has this id");
            }
        }
        return name;
    }

    const json& m_document;
    std::vector<std::string> m_problems;
    std::map<long long, std::string> m_objectIds;
    std::map<std::string, std::string> m_guids;
    std::map<std::string, std::string> m_units;
};

std::vector<std::string> CheckText(std::string_view text)
{
    json document = json::parse(text.begin(), text.end(), nullptr, false);
    if (document.is_discarded()) {
        return {"document: not valid JSON"};
    }
    return CatalogueChecker(document).Run();
}

int Report(const std::vector<std::string>& problems, std::string_view what)
{
    for (const std::string& problem : problems) {
        std::cerr << problem << '\n';
    }
    if (!problems.empty()) {
        std::cerr << what << ": " << problems.size() << " problem(s)\n";
        return EXIT_FAILURE;
    }
    std::cout << what << ": OK\n";
    return EXIT_SUCCESS;
}

// Each case breaks the shipped document in one way that would hurt a user; the checker must
// notice every one of them, or a passing check says nothing.
int SelfTest()
{
    const json original = json::parse(StandardCatalogueDocument());
    auto dpd = [](json& d, std::size_t i) -> json& { return d["libraries"][1]["dpds"][i]; };
    auto serial = [&](json& d, std::size_t type, std::size_t i) -> json& { return dpd(d, type)["serials"][i]; };
    auto value = [&](json& d, std::size_t type, std::size_t i, const char* column) -> json& {
        return serial(d, type, i)["values"][column];
    };

    struct Case {
        std::string_view fault;
        std::string_view place; // where the checker must point
        std::function<void(json&)> breakIt;
    };
    const std::vector<Case> cases = {
        {"wrong format", "format:",
         [](json& d) { d["format"] = "kesdpm2"; }},
        {"types out of order", "libraries[1].dpds[0].name:",
         [&](json& d) { std::swap(dpd(d, 0), dpd(d, 2)); }},
        {"system library not included", "libraries[0].dpcs[0].includes:",
         [](json& d) { d["libraries"][0]["dpcs"][0]["includes"] = json::array(); }},
        {"record id used by a property", "libraries[1].dpds[1].serials[0].id:",
         [&](json& d) { serial(d, 1, 0)["id"] = 11; }},
        {"record of another product", "libraries[1].dpds[0].serials[2].product:",
         [&](json& d) { serial(d, 0, 2)["product"] = 2; }},
        {"second product", "libraries[1].dpds[3].products:",
         [&](json& d) { dpd(d, 3)["products"].push_back({{"id", 5}}); }},
        {"value missing", "libraries[1].dpds[2].serials[1].values.33:",
         [&](json& d) { serial(d, 2, 1)["values"].erase("33"); }},
        {"value not a text", "libraries[1].dpds[0].serials[0].values.13:",
         [&](json& d) { value(d, 0, 0, "13") = 7850; }},
        {"name with a blank", "libraries[1].dpds[0].serials[0].values.11:",
         [&](json& d) { value(d, 0, 0, "11") = "镀锌 钢板"; }},
        {"name with a slash", "libraries[1].dpds[2].serials[4].values.31:",
         [&](json& d) { value(d, 2, 4, "31") = "PP-R/无规共聚聚丙烯管"; }},
        {"name twice in a type", "libraries[1].dpds[1].serials[1]: name",
         [&](json& d) { value(d, 1, 1, "21") = value(d, 1, 0, "21"); }},
        {"empty abbreviation", "libraries[1].dpds[0].serials[1].values.12:",
         [&](json& d) { value(d, 0, 1, "12") = ""; }},
        {"abbreviation with a colon", "libraries[1].dpds[3].serials[0].values.42:",
         [&](json& d) { value(d, 3, 0, "42") = "F:W"; }},
        {"exponent in a number", "libraries[1].dpds[0].serials[0].values.13:",
         [&](json& d) { value(d, 0, 0, "13") = "7.85e3"; }},
        {"number at the lower limit", "libraries[1].dpds[2].serials[6].values.35:",
         [&](json& d) { value(d, 2, 6, "35") = "0.000001"; }},
        {"number default refused", "libraries[1].dpds[1].properties[2].default:",
         [&](json& d) { dpd(d, 1)["properties"][2]["default"] = ""; }},
        {"unit unknown to the catalogue", "libraries[1].dpds[0].properties[4].unit:",
         [&](json& d) { dpd(d, 0)["properties"][4]["unit"] = "m"; }},
        {"name column with a unit", "libraries[1].dpds[1].properties[0].unit:",
         [&](json& d) { dpd(d, 1)["properties"][0]["unit"] = "mm"; }},
        {"GUID in upper case", "libraries[1].dpds[1].serials[3].guid:",
         [&](json& d) {
             std::string guid = serial(d, 1, 3)["guid"];
             std::transform(guid.begin(), guid.end(), guid.begin(),
                            [](char c) { return (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c; });
             serial(d, 1, 3)["guid"] = guid;
         }},
        {"GUID twice", "libraries[1].dpds[3].serials[1].guid:",
         [&](json& d) { serial(d, 3, 1)["guid"] = serial(d, 0, 0)["guid"]; }},
        {"fire-proof wrap not fire-proof", "libraries[1].dpds[3].serials[2].values.44:",
         [&](json& d) { value(d, 3, 2, "44") = "0"; }},
        {"no duct insulation left", "libraries[1].dpds[1].serials:",
         [&](json& d) {
             for (json& record : dpd(d, 1)["serials"]) {
                 std::string name = record["values"]["21"];
                 if (Contains(name, kAirMark)) {
                     record["values"]["21"] = "通用" + name.substr(name.find("用") + std::string("用").size());
                 }
             }
         }},
    };

    int failures = 0;
    if (CheckText(R"({"format": "kesdpm", "version": 1,)") != std::vector<std::string>{"document: not valid JSON"}) {
        std::cerr << "self-test: truncated text not reported as invalid JSON\n";
        ++failures;
    }
    if (const std::vector<std::string> problems = CatalogueChecker(original).Run(); !problems.empty()) {
        std::cerr << "self-test: the shipped document itself has problems\n";
        ++failures;
    }
    for (const Case& c : cases) {
        json broken = original;
        c.breakIt(broken);
        const std::vector<std::string> problems = CatalogueChecker(broken).Run();
        const bool caught = std::any_of(problems.begin(), problems.end(), [&](const std::string& problem) {
            return problem.rfind(c.place, 0) == 0;
        });
        if (!caught) {
            std::cerr << "self-test: not caught at " << c.place << ": " << c.fault << '\n';
            for (const std::string& problem : problems) {
                std::cerr << "  reported: " << problem << '\n';
            }
            ++failures;
        }
    }
    if (failures != 0) {
        return EXIT_FAILURE;
    }
    std::cout << "self-test: every broken document caught\n";
    return EXIT_SUCCESS;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        return Report(CheckText(StandardCatalogueDocument()), "standard catalogue");
    }
    if (args.size() == 1 && args[0] == "--self-test") {
        return SelfTest();
    }
    if (args.size() == 1) {
        std::ifstream file(args[0], std::ios::binary);
        if (!file) {
            std::cerr << args[0] << ": cannot be read\n";
            return EXIT_FAILURE;
        }
        std::ostringstream text;
        text << file.rdbuf();
        return Report(CheckText(text.str()), args[0]);
    }
    std::cerr << "usage: check_standard_catalogue [--self-test | FILE]\n";
    return 2;
}
