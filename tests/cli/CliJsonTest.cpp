// kesmaterial --json: each reading command's document parsed and its fields checked, on a
// store whose texts a hand-made writer would break (tabs, quotes, a backslash, Chinese,
// control characters); the field names pinned, since scripts read them; errors as without
// --json.

#include <nlohmann/json.hpp>

#include <functional>
#include <set>

#include "CliRunner.h"

namespace clitest {
namespace {

using Json = nlohmann::json;

const std::string kSteelGuid = "2df04d65-1d87-4aef-b8ae-a75168ebc739";  // 镀锌钢板, system
// A name no editor lets through, as an older store or another program may hold it.
const std::string kAwkward = "Tab\there \"quoted\" C:\\板\x01\x1f\u2028end";
// The same as JSON writes it: escapes for the quote, backslash and control characters, the
// Chinese as it is.
const std::string kAwkwardJson = R"("Tab\there \"quoted\" C:\\板\u0001\u001f)"
                                 "\u2028"
                                 R"(end")";

std::set<std::string> Keys(const Json& object) {
    std::set<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.insert(key);
    return keys;
}

class CliJsonTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        m_store = MadeStore("store.db");
        m_guid = NewUnchecked(m_store, "风管管材", {"名称=" + kAwkward, "缩写=\"短\"\t1"});
    }

    // The document a command printed, with exit status 0 and nothing on standard error.
    Json Document(const std::vector<std::string>& args, std::string* raw = nullptr) {
        const CliResult result = RunOn(m_store, args);
        EXPECT_EQ(result.exitCode, 0) << ::testing::PrintToString(args) << ": " << result.err;
        EXPECT_EQ(result.err, "") << ::testing::PrintToString(args);
        // One document on one line, for a script's `read` as much as for jq.
        EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1) << result.out;
        if (raw != nullptr) *raw = result.out;
        return Json::parse(result.out, nullptr, false);
    }

    std::string m_store;
    std::string m_guid;
};

TEST_F(CliJsonTest, EachReadingCommandGivesOneDocumentWithItsFields) {
    const std::set<std::string> listFields = {"kind", "id", "guid", "name", "fire"};
    const Json awkwardMaterial = {
        {"kind", "user"}, {"id", 1}, {"guid", m_guid}, {"name", kAwkward}, {"fire", false}};
    struct Case {
        std::vector<std::string> args;
        std::function<void(const Json&)> check;
    };
    const std::vector<Case> cases = {
        {{"types", "--json"},
         [](const Json& types) {
             ASSERT_TRUE(types.is_array());
             ASSERT_EQ(types.size(), 4u);
             for (const Json& type : types)
                 EXPECT_EQ(Keys(type), (std::set<std::string>{"id", "name", "system", "user"}));
             EXPECT_EQ(types[0],
                       (Json{{"id", 1}, {"name", "风管管材"}, {"system", 7}, {"user", 1}}));
         }},
        {{"list", "--json", "风管管材"},
         [&](const Json& list) {
             ASSERT_TRUE(list.is_array());
             ASSERT_EQ(list.size(), 8u);
             for (const Json& material : list) EXPECT_EQ(Keys(material), listFields);
             EXPECT_EQ(list[0], (Json{{"kind", "sys"},
                                      {"id", 1},
                                      {"guid", kSteelGuid},
                                      {"name", "镀锌钢板"},
                                      {"fire", false}}));
             EXPECT_EQ(list.back(), awkwardMaterial);
         }},
        {{"show", m_guid, "--json"},
         [&](const Json& shown) {
             EXPECT_EQ(Keys(shown), (std::set<std::string>{"guid", "type", "system", "name",
                                                           "values", "captions"}));
             EXPECT_EQ(shown["guid"], m_guid);
             EXPECT_EQ(shown["type"], "风管管材");
             EXPECT_EQ(shown["system"], false);
             EXPECT_EQ(shown["name"], kAwkward);
             EXPECT_EQ(shown["values"]["名称"], kAwkward);
             EXPECT_EQ(shown["values"]["缩写"], "\"短\"\t1");
             EXPECT_EQ(Keys(shown["values"]), Keys(shown["captions"]));
             EXPECT_EQ(shown["captions"]["密度"], "密度(kg/m³)");
             EXPECT_EQ(shown["captions"]["名称"], "名称");
         }},
        {{"show", kSteelGuid, "--json"},
         [](const Json& shown) {
             EXPECT_EQ(shown["system"], true);
             EXPECT_EQ(shown["values"]["密度"], "7850");  // the text, as set takes it
             EXPECT_EQ(shown["values"]["缩写"], "GI");
         }},
        {{"names", "管材", "--json"},
         [](const Json& names) {
             ASSERT_TRUE(names.is_array());
             ASSERT_EQ(names.size(), 8u);
             EXPECT_EQ(names[0], "镀锌钢板(系统)");
             EXPECT_EQ(names.back(), kAwkward + "(用户)");
         }},
        {{"density", "镀锌钢板(系统)", "--json"},
         [](const Json& density) {
             EXPECT_EQ(density, (Json{{"name", "镀锌钢板(系统)"}, {"density", 7850.0}}));
         }},
        {{"short", kAwkward + "(用户)", "--json"},
         [](const Json& found) {
             EXPECT_EQ(found, (Json{{"name", kAwkward + "(用户)"}, {"short", "\"短\"\t1"}}));
         }},
        {{"find", "--json", "C:\\"},
         [&](const Json& found) {
             ASSERT_TRUE(found.is_array());
             ASSERT_EQ(found.size(), 1u);
             Json expected = awkwardMaterial;
             expected["type"] = "风管管材";
             EXPECT_EQ(found[0], expected);
         }},
        {{"find", "--json", "no such material"},
         [](const Json& found) { EXPECT_EQ(found, Json::array()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Json document = Document(c.args);
        ASSERT_FALSE(document.is_discarded()) << "not JSON";
        c.check(document);
    }
    // The bytes themselves: control characters escaped as JSON escapes them, the rest UTF-8.
    std::string raw;
    Document({"list", "风管管材", "--json"}, &raw);
    EXPECT_NE(raw.find("\"name\":" + kAwkwardJson), std::string::npos) << raw;
}

// The values of show are keyed by the names that set takes: each goes back unchanged.
TEST_F(CliJsonTest, ShowsValuesGoBackThroughSetByTheirKeys) {
    const std::string copy = RunOn(m_store, {"copy", kSteelGuid}).out;
    ASSERT_FALSE(copy.empty());
    const std::string guid = copy.substr(0, copy.size() - 1);
    const Json before = Document({"show", guid, "--json"});
    std::vector<std::string> args = {"set", guid};
    for (const auto& [name, value] : before["values"].items())
        args.push_back(name + "=" + value.get<std::string>());
    const CliResult set = RunOn(m_store, args);
    EXPECT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(Document({"show", guid, "--json"}), before);
}

TEST_F(CliJsonTest, TheDryRunOfAnImportIsOneDocument) {
    // An import refuses the awkward name as an editor would; the file holds one it takes.
    ASSERT_EQ(RunOn(m_store, {"delete", m_guid}).exitCode, 0);
    const std::string made = RunOn(m_store, {"new", "风管管材", "名称=乙型板A", "密度=7900"}).out;
    ASSERT_FALSE(made.empty());
    const std::string guid = made.substr(0, made.size() - 1);
    ASSERT_EQ(RunOn(m_store, {"export", Temp("file.json").string()}).exitCode, 0);
    ASSERT_EQ(RunOn(m_store, {"delete", guid}).exitCode, 0);
    const std::string before = StoreSnapshot(m_store);
    const Json plan = Document({"import", "--dry-run", "--json", Temp("file.json").string()});
    EXPECT_EQ(Keys(plan), (std::set<std::string>{"steps", "summary", "encoding"}));
    EXPECT_EQ(
        plan["summary"],
        (Json{{"added", 1}, {"replaced", 0}, {"renamed", 0}, {"unchanged", 0}, {"skipped", 0}}));
    EXPECT_EQ(plan["encoding"], "UTF-8");
    ASSERT_EQ(plan["steps"].size(), 1u);
    const Json& step = plan["steps"][0];
    EXPECT_EQ(Keys(step),
              (std::set<std::string>{"action", "type", "name", "guid", "new_name", "changes"}));
    EXPECT_EQ(step["action"], "add");
    EXPECT_EQ(step["type"], "风管管材");
    EXPECT_EQ(step["guid"], guid);
    EXPECT_EQ(step["new_name"], "乙型板A");
    ASSERT_FALSE(step["changes"].empty());
    for (const Json& change : step["changes"])
        EXPECT_EQ(Keys(change), (std::set<std::string>{"caption", "old", "new"}));
    EXPECT_EQ(step["changes"][0], (Json{{"caption", "名称"}, {"old", ""}, {"new", "乙型板A"}}));
    EXPECT_EQ(StoreSnapshot(m_store), before);  // a dry run
}

// Errors stay one line on standard error with the statuses of the text output, and nothing
// on standard output that a script could take for a document.
TEST_F(CliJsonTest, ErrorsStayOneLineWithTheUsualStatuses) {
    const std::string file = Temp("file.json").string();
    ASSERT_EQ(RunOn(m_store, {"export", file}).exitCode, 0);
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string startsWith;
    } cases[] = {
        {{"list", "无此类型", "--json"}, 2, "kesmaterial: no material type is called '无此类型'"},
        {{"show", "not-a-guid", "--json"}, 2, "kesmaterial: "},
        {{"names", "无此种类", "--json"}, 1, "kesmaterial: unknown kind '无此种类'"},
        {{"show", "--json"},
         1,
         "kesmaterial: usage: kesmaterial [--store PATH] show GUID [--json]"},
        {{"types", "--json", "--json"}, 1, "kesmaterial: --json given twice"},
        {{"set", m_guid, "--json"}, 1, "kesmaterial: set takes no --json"},
        {{"dump", "--json"}, 1, "kesmaterial: dump takes no --json"},
        {{"import", file, "--json"}, 1, "kesmaterial: --json goes with --dry-run"},
    };
    const std::string before = StoreSnapshot(m_store);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CliResult result = RunOn(m_store, c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.rfind(c.startsWith, 0), 0u) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
    EXPECT_EQ(StoreSnapshot(m_store), before);
    // After "--" a "--json" is an argument like any other: here a type that is not there.
    EXPECT_EQ(RunOn(m_store, {"list", "--", "--json"}).exitCode, 2);
}

}  // namespace
}  // namespace clitest
