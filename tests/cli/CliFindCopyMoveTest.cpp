// kesmaterial find, copy and move across separate runs: what they print, the order they
// leave behind for list and names, and that their errors leave the store file as it was.

#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "CliRunner.h"
#include "kes/testing/UserTexts.h"

namespace clitest {
namespace {

// System materials of the standard catalogue's air-duct type.
const std::string kSteelGuid = "2df04d65-1d87-4aef-b8ae-a75168ebc739";  // 镀锌钢板, GI

// getline gives no extra element after a final line break: "a\nb\n" becomes two lines, and empty
// output becomes an empty vector, which the search without matches relies on.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A tab-separated field of a line, from 0.
std::string Field(const std::string& line, std::size_t index) {
    // A line with too few fields gives an empty string instead of an access past the end.
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    return index < fields.size() ? fields[index] : std::string();
}

// Holds for the lines of list only. find puts the type name in front of such a line, which moves
// each field up by one.
std::string NameOf(const std::string& listLine) { return Field(listLine, 3); }

class CliFindCopyMoveTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        m_store = MadeStore("store.db");
    }

    // Runs a command that has to succeed silently: a warning on standard error fails the test even
    // when the exit status is 0.
    std::string Ok(const std::vector<std::string>& args) {
        const CliResult result = RunOn(m_store, args);
        EXPECT_EQ(result.exitCode, 0) << ::testing::PrintToString(args) << ": " << result.err;
        EXPECT_EQ(result.err, "") << ::testing::PrintToString(args);
        return result.out;
    }

    // A command that prints one GUID; the GUID.
    std::string Guid(const std::vector<std::string>& args) {
        const std::string out = Ok(args);
        // regex_match has to cover the whole output, so text before the GUID or a second line
        // fails as well.
        EXPECT_TRUE(
            std::regex_match(out, std::regex("[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}\n")))
            << out;
        return out.substr(0, out.size() - 1);
    }

    std::vector<std::string> UserNames(const std::string& type) {
        std::vector<std::string> names;
        for (const std::string& line : Lines(Ok({"list", type}))) {
            // A list line begins with the origin of the material. The order of the lines is kept,
            // which is what the move and copy tests compare.
            if (line.rfind("user\t", 0) == 0) names.push_back(NameOf(line));
        }
        return names;
    }

    std::string m_store;
};

TEST_F(CliFindCopyMoveTest, FindPrintsTheTypeThenTheListLineOfEachMatchInCatalogueOrder) {
    Guid({"new", "风管管材", "名称=Galvanised", "缩写=XG"});
    Guid({"new", "水管管材", "名称=我的钢管", "缩写=MY"});

    struct Case {
        std::string text;
        std::vector<std::string> names;  // in catalogue order: types, then system before user
    };
    // The user materials made above are part of the expectations: Galvanised is found by a piece
    // of its name in capitals and by its abbreviation XG, and 我的钢管 comes after the system pipes.
    const std::vector<Case> cases = {
        {"gi", {"镀锌钢板"}},      // an abbreviation, any case
        {"GALV", {"Galvanised"}},  // a name, any case
        {"xG", {"Galvanised"}},
        {"镀锌", {"镀锌钢板", "镀锌钢管"}},  // two types
        {"钢管", {"焊接钢管", "镀锌钢管", "无缝钢管", "我的钢管"}},
        {"没有", {}},
    };
    std::vector<std::string> types;
    for (const std::string& line : Lines(Ok({"types"}))) types.push_back(Field(line, 1));
    for (const Case& c : cases) {
        // What list prints for those materials, each after its type name.
        std::vector<std::string> expected;
        // The expected lines are built from types and list, so find is held to the order and
        // format of those commands. The names in the case only pick lines; their own order is not
        // used.
        for (const std::string& type : types) {
            for (const std::string& line : Lines(Ok({"list", type}))) {
                if (std::find(c.names.begin(), c.names.end(), NameOf(line)) != c.names.end())
                    expected.push_back(type + "\t" + line);
            }
        }
        // Guards the table: a name that the catalogue does not have would otherwise just be
        // missing from the expectation.
        EXPECT_EQ(expected.size(), c.names.size()) << c.text;
        EXPECT_EQ(Lines(Ok({"find", c.text})), expected) << c.text;
    }
}

TEST_F(CliFindCopyMoveTest, CopyTakesEveryValueAndTheGivenOnesUnderAFreshName) {
    // The lines of show have a fixed order that the indexes below depend on: 0 is the name, 1 the
    // abbreviation, 2 the density.
    const std::vector<std::string> original = Lines(Ok({"show", kSteelGuid}));
    const std::string first = Guid({"copy", kSteelGuid});
    const std::string second = Guid({"copy", kSteelGuid, "密度=7900", "缩写=G2"});
    // The suffix goes on the whole name of what is copied, so a copy of 镀锌钢板-副本 becomes 镀锌钢板-副本-副本
    // and does not continue the numbering.
    const std::string third = Guid({"copy", first});  // a copy of a user material

    std::vector<std::string> expected = original;
    expected[0] = "名称\t镀锌钢板-副本";
    EXPECT_EQ(Lines(Ok({"show", first})), expected);
    // Only the name and the two given values are replaced in the expectation, so each other line
    // must still equal that of the original.
    expected[0] = "名称\t镀锌钢板-副本2";
    expected[1] = "缩写\tG2";
    expected[2] = "密度(kg/m³)\t7900";
    EXPECT_EQ(Lines(Ok({"show", second})), expected);
    EXPECT_EQ(Lines(Ok({"show", third}))[0], "名称\t镀锌钢板-副本-副本");
    // Copies are appended, so the user materials stand in the order in which they were made.
    EXPECT_EQ(UserNames("风管管材"),
              (std::vector<std::string>{"镀锌钢板-副本", "镀锌钢板-副本2", "镀锌钢板-副本-副本"}));
    // A name given with the copy is checked as the editor checks it.
    const std::string named = Guid({"copy", kSteelGuid, "名称=镀锌钢板-副本3"});
    EXPECT_EQ(Lines(Ok({"show", named}))[0], "名称\t镀锌钢板-副本3");
    EXPECT_EQ(Lines(Ok({"show", Guid({"copy", kSteelGuid})}))[0], "名称\t镀锌钢板-副本4");
}

TEST_F(CliFindCopyMoveTest, MoveReordersTheUserMaterialsForListAndNames) {
    const std::string a = Guid({"new", "风管管材", "名称=甲"});
    const std::string b = Guid({"new", "风管管材", "名称=乙"});
    const std::string c = Guid({"new", "风管管材", "名称=丙"});
    struct Step {
        std::string guid;
        std::string where;
        std::vector<std::string> expected;
    };
    // The steps build on each other, starting from 甲, 乙, 丙. 丙 up gives 甲, 丙, 乙; 甲 last gives 丙, 乙,
    // 甲; the next two sit at an end already and succeed without a change. Inserting or removing a
    // step changes what the later ones must expect.
    const std::vector<Step> steps = {
        {c, "up", {"甲", "丙", "乙"}},    {a, "last", {"丙", "乙", "甲"}},
        {a, "down", {"丙", "乙", "甲"}},  // already last: stays
        {c, "up", {"丙", "乙", "甲"}},    // already first: stays
        {a, "first", {"甲", "丙", "乙"}}, {a, "down", {"丙", "甲", "乙"}},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(Ok({"move", step.guid, step.where}), "");
        EXPECT_EQ(UserNames("风管管材"), step.expected) << step.where;
    }
    const std::vector<std::string> names = Lines(Ok({"names", "管材"}));
    // names also lists materials that the test did not make, so only the last three are compared,
    // where the user materials come with the mark (用户).
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string>{"丙(用户)", "甲(用户)", "乙(用户)"}));
}

// With two products in the type, the list comes grouped by product; an order the user sets
// across them is what the next run lists, and one back in product order lists as before.
TEST_F(CliFindCopyMoveTest, MoveAcrossTheProductsOfATypeHoldsForTheNextRun) {
    const std::string a = Guid({"new", "风管管材", "名称=甲"});
    const std::string b = Guid({"new", "风管管材", "名称=乙"});
    Guid({"new", "风管管材", "名称=丙"});
    // Product 77 before the type's own, and 乙 of it.
    nlohmann::json document = nlohmann::json::parse(Ok({"dump"}));
    for (auto& library : document["libraries"]) {
        for (auto& dpd : library["dpds"]) {
            if (dpd["name"] != "风管管材") continue;
            if (library["name"] == "System")
                dpd["products"].insert(dpd["products"].begin(), nlohmann::json{{"id", 77}});
            for (auto& serial : dpd["serials"]) {
                if (serial["guid"] == b) serial["product"] = 77;
            }
        }
    }
    ASSERT_EQ(RunOn(m_store, {"load", "-"}, document.dump()).exitCode, 0);
    EXPECT_EQ(UserNames("风管管材"), (std::vector<std::string>{"乙", "甲", "丙"}));

    EXPECT_EQ(Ok({"move", a, "first"}), "");
    EXPECT_EQ(UserNames("风管管材"), (std::vector<std::string>{"甲", "乙", "丙"}));
    const std::vector<std::string> names = Lines(Ok({"names", "管材"}));
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string>{"甲(用户)", "乙(用户)", "丙(用户)"}));
    // Another move keeps to it; back in product order, the store lists as it did.
    EXPECT_EQ(Ok({"move", a, "last"}), "");
    EXPECT_EQ(UserNames("风管管材"), (std::vector<std::string>{"乙", "丙", "甲"}));
    EXPECT_EQ(Ok({"move", a, "first"}), "");
    EXPECT_EQ(Ok({"move", a, "down"}), "");
    EXPECT_EQ(UserNames("风管管材"), (std::vector<std::string>{"乙", "甲", "丙"}));
    EXPECT_EQ(Ok({"dump"}).find("\"-1\": \"1\""), std::string::npos) << "no record keeps the mark";
}

TEST_F(CliFindCopyMoveTest, ErrorsPrintOneLineAndLeaveTheStoreAsItWas) {
    const std::string a = Guid({"new", "风管管材", "名称=甲"});
    Guid({"new", "风管管材", "名称=乙"});
    const std::string before = StoreSnapshot(m_store);
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message;  // the whole of standard error after "kesmaterial: ", when given
    };
    const std::vector<Case> cases = {
        {{"find"}, 1, ""},
        {{"find", "a", "b"}, 1, ""},
        {{"find", "\xff"}, 2, ""},
        {{"copy"}, 1, ""},
        {{"copy", a, "密度"}, 1, ""},
        {{"copy", "no-such-guid"}, 2, ""},
        {{"copy", a, "颜色=5"}, 2, ""},
        {{"copy", a, "名称=乙"}, 2, std::string("名称: ") + kes::testing::kNameExistsText},
        {{"copy", a, "密度=7900", "密度=0"},
         2,
         std::string("密度: ") + kes::testing::kOutOfRangeText},
        {{"move"}, 1, ""},
        {{"move", a}, 1, ""},
        {{"move", a, "sideways"}, 1, ""},
        {{"move", a, "up", "down"}, 1, ""},
        {{"move", "no-such-guid", "up"}, 2, ""},
        {{"move", kSteelGuid, "down"}, 2, kes::testing::kSelectUserMaterialText},
    };
    for (const Case& c : cases) {
        const std::string what = ::testing::PrintToString(c.args);
        const CliResult result = RunOn(m_store, c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << what << ": " << result.err;
        EXPECT_EQ(result.out, "") << what;
        ASSERT_EQ(result.err.rfind("kesmaterial: ", 0), 0u) << what << ": " << result.err;
        if (!c.message.empty()) {
            EXPECT_EQ(result.err, "kesmaterial: " + c.message + "\n") << what;
        } else {
            EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << what << ": " << result.err;
        }
        EXPECT_EQ(StoreSnapshot(m_store), before) << what;
    }
}

}  // namespace
}  // namespace clitest
