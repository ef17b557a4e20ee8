// Each case breaks the shipped document in one way that would hurt a user; the rules must
// point at the place of every one of them, or a passing check of the shipped document says
// nothing.

#include "CatalogueRules.h"
#include "kes/StandardCatalogue.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <string>

namespace {

using nlohmann::json;

// The helpers return references, so an assignment through them changes the document itself.
// Library 1 is System in the shipped document. An index or column that does not exist is not
// reported: `operator[]` on a non-const `json` adds it, and the case would then break something
// other than intended.
json& Dpd(json& d, std::size_t i) { return d["libraries"][1]["dpds"][i]; }
json& Serial(json& d, std::size_t type, std::size_t i) { return Dpd(d, type)["serials"][i]; }
json& Value(json& d, std::size_t type, std::size_t i, const char* column) {
    return Serial(d, type, i)["values"][column];
}

struct BrokenDocument {
    const char* fault;
    const char* place;  // where the first words of one problem must point
    std::function<void(json&)> breakIt;
};

// GoogleTest finds this by argument-dependent lookup and shows the fault in words instead of the
// bytes of the struct.
void PrintTo(const BrokenDocument& c, std::ostream* out) { *out << c.fault; }

// The form of `place` shows who reports the fault: the reader gives indices such as
// `libraries[1].dpds[0]`, while the catalogue rules give names such as `System.风管管材`. Indices
// count from 0, so these cases depend on the order of the shipped records. In the second row, id
// 11 belongs to a property of another type, so ids must be unique across types.
const BrokenDocument kBrokenDocuments[] = {
    // Refused by the store's reader, which names the place in the text.
    {"wrong format", "format:", [](json& d) { d["format"] = "kesdpm2"; }},
    {"record id used by a property",
     "libraries[1].dpds[1].serials[0].id:", [](json& d) { Serial(d, 1, 0)["id"] = 11; }},
    {"value not a text", "libraries[1].dpds[0].serials[0].values[\"13\"]:",
     [](json& d) { Value(d, 0, 0, "13") = 7850; }},
    // Accepted by the store, read wrongly by the catalogue.
    {"types out of order", "System.水管管材: expected \"风管管材\"",
     [](json& d) { std::swap(Dpd(d, 0), Dpd(d, 2)); }},
    {"system library not included", "User.材质.includes:",
     [](json& d) { d["libraries"][0]["dpcs"][0]["includes"] = json::array(); }},
    {"record of another product",
     "System.风管管材.serials[2].product:", [](json& d) { Serial(d, 0, 2)["product"] = 2; }},
    {"second product", "System.防火包覆材料.products:",
     [](json& d) {
         Dpd(d, 3)["products"].push_back({{"id", 5}});
     }},
    {"value missing", "System.水管管材.serials[1].values.33:",
     [](json& d) { Serial(d, 2, 1)["values"].erase("33"); }},
    {"name with a blank",
     "System.风管管材.serials[0].values.11:", [](json& d) { Value(d, 0, 0, "11") = "镀锌 钢板"; }},
    {"name with a slash", "System.水管管材.serials[4].values.31:",
     [](json& d) { Value(d, 2, 4, "31") = "PP-R/无规共聚聚丙烯管"; }},
    {"name twice in a type", "System.保温材料.serials[1]: name",
     [](json& d) { Value(d, 1, 1, "21") = Value(d, 1, 0, "21"); }},
    {"empty abbreviation",
     "System.风管管材.serials[1].values.12:", [](json& d) { Value(d, 0, 1, "12") = ""; }},
    {"abbreviation with a colon",
     "System.防火包覆材料.serials[0].values.42:", [](json& d) { Value(d, 3, 0, "42") = "F:W"; }},
    {"exponent in a number",
     "System.风管管材.serials[0].values.13:", [](json& d) { Value(d, 0, 0, "13") = "7.85e3"; }},
    {"number at the lower limit",
     "System.水管管材.serials[6].values.35:", [](json& d) { Value(d, 2, 6, "35") = "0.000001"; }},
    {"number default refused", "System.保温材料.properties[2].default:",
     [](json& d) { Dpd(d, 1)["properties"][2]["default"] = ""; }},
    {"unit unknown to the catalogue", "System.风管管材.properties[4].unit:",
     [](json& d) { Dpd(d, 0)["properties"][4]["unit"] = "m"; }},
    {"name column with a unit", "System.保温材料.properties[0].unit:",
     [](json& d) { Dpd(d, 1)["properties"][0]["unit"] = "mm"; }},
    {"GUID in upper case", "System.保温材料.serials[3].guid:",
     [](json& d) {
         // The text is copied out, changed and written back. Only a to f are raised, so the chosen
         // record needs a GUID with at least one of these letters; with digits alone nothing would
         // change and there would be no fault to find.
         std::string guid = Serial(d, 1, 3)["guid"];
         std::transform(guid.begin(), guid.end(), guid.begin(), [](char c) {
             return (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
         });
         Serial(d, 1, 3)["guid"] = guid;
     }},
    {"GUID twice", "System.防火包覆材料.serials[1].guid:",
     [](json& d) { Serial(d, 3, 1)["guid"] = Serial(d, 0, 0)["guid"]; }},
    {"fire-proof wrap not fire-proof",
     "System.防火包覆材料.serials[2].values.44:", [](json& d) { Value(d, 3, 2, "44") = "0"; }},
    {"no duct insulation left", "System.保温材料.serials:",
     [](json& d) {
         // Every name containing 风 loses the part up to and including its first 用 and gets "通用" in
         // front, so "风管用X" becomes "通用X". The length is taken from the string because 用 occupies
         // several bytes in UTF-8. The records stay in place, so the complaint concerns the list
         // as a whole.
         for (json& record : Dpd(d, 1)["serials"]) {
             const std::string name = record["values"]["21"];
             if (name.find("风") != std::string::npos) {
                 record["values"]["21"] =
                     "通用" + name.substr(name.find("用") + std::string("用").size());
             }
         }
     }},
};

class CatalogueRulesTest : public testing::TestWithParam<BrokenDocument> {};

TEST_P(CatalogueRulesTest, PointsAtTheFault) {
    json document = json::parse(StandardCatalogueDocument());
    GetParam().breakIt(document);
    const std::vector<std::string> problems = kescatalogue::CheckCatalogueDocument(document.dump());
    // One change can break several rules, so the expected place has to begin at least one problem,
    // not the first or the only one.
    const bool caught = std::any_of(
        problems.begin(), problems.end(),
        [](const std::string& problem) { return problem.rfind(GetParam().place, 0) == 0; });
    EXPECT_TRUE(caught) << testing::PrintToString(problems);
}

// A row added to the table becomes a test of its own without further changes.
INSTANTIATE_TEST_SUITE_P(BrokenDocuments, CatalogueRulesTest, testing::ValuesIn(kBrokenDocuments));

TEST(CatalogueRules, TheShippedDocumentKeepsThemAll) {
    // Comparing with an empty list, rather than asking whether the result is empty, makes a
    // failure print the problems themselves.
    EXPECT_EQ(kescatalogue::CheckCatalogueDocument(StandardCatalogueDocument()),
              std::vector<std::string>{});
}

TEST(CatalogueRules, TextThatIsNoDocumentIsOneProblem) {
    // The text breaks off after a comma. With nothing parsed there is nothing for the other rules
    // to examine, so no further problems may follow the first.
    const std::vector<std::string> problems =
        kescatalogue::CheckCatalogueDocument(R"({"format": "kesdpm", "version": 1,)");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].rfind("document: not valid JSON", 0), 0u) << problems[0];
}

}  // namespace
