// kesmaterial dump and load: where the store is, what a new store holds, round trips, and
// that every error is one line, the right exit status, and changes nothing.

#include <nlohmann/json.hpp>

#include "CliRunner.h"
#include "kes/StandardCatalogue.h"

namespace clitest {
namespace {

using Json = nlohmann::json;

const char* const kDocument = R"json({
  "format": "kesdpm", "version": 1,
  "units": [ { "unit": "kg/m3", "symbol": "kg/m³" } ],
  "templates": [ "风管管材" ],
  "libraries": [
    { "name": "User", "dpcs": [ { "name": "材质", "includes": [ "System" ] } ], "dpds": [] },
    { "name": "System", "dpcs": [], "dpds": [ {
        "name": "风管管材",
        "properties": [ { "id": 2, "alias": "名称", "param": "Name", "unit": "", "default": "" } ],
        "products": [ { "id": 1 } ],
        "serials": [
          { "id": 1001, "guid": "g1", "product": 1, "shape": 1, "image": 1, "values": { "2": "镀锌钢板" } },
          { "id": 1002, "guid": "g1", "product": 1, "values": { "2": "铝板", "8": "1" } } ] } ] }
  ]
})json";

void ExpectOneErrorLine(const CliResult& result) {
    ASSERT_FALSE(result.err.empty());
    EXPECT_EQ(result.err.rfind("kesmaterial: ", 0), 0u) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
}

class CliStoreTest : public CliTest {};

TEST_F(CliStoreTest, ANewStoreStartsWithTheStandardCatalogue) {
    const auto store = Temp("new.db");
    const CliResult result = RunOn(store, {"dump"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(std::filesystem::exists(store));
    EXPECT_EQ(Json::parse(result.out), Json::parse(StandardCatalogueDocument()));
}

TEST_F(CliStoreTest, TheStoreIsFoundWhereTheOptionOrTheEnvironmentSays) {
    struct Case {
        std::map<std::string, std::optional<std::string>> env;
        std::vector<std::string> args;
        std::string expected;  // relative to the temporary folder, which is HOME
    };
    const std::string home = Temp("").string();
    const std::vector<Case> cases = {
        {{}, {"dump"}, ".local/share/kesmaterial/store.db"},
        {{{"XDG_DATA_HOME", home + "xdg"}}, {"dump"}, "xdg/kesmaterial/store.db"},
        {{{"XDG_DATA_HOME", "relative"}}, {"dump"}, ".local/share/kesmaterial/store.db"},
        {{{"KESMATERIAL_STORE", home + "env.db"}, {"XDG_DATA_HOME", home + "xdg2"}}, {"dump"},
         "env.db"},
        {{{"KESMATERIAL_STORE", home + "env2.db"}}, {"--store", home + "option.db", "dump"},
         "option.db"},
        {{{"KESMATERIAL_STORE", home + "env3.db"}}, {"--store=" + home + "option2.db", "dump"},
         "option2.db"},
    };
    for (const Case& c : cases) {
        const CliResult result = Run(c.args, "", c.env);
        EXPECT_EQ(result.exitCode, 0) << c.expected << ": " << result.err;
        EXPECT_TRUE(std::filesystem::exists(Temp(c.expected))) << c.expected;
    }
    EXPECT_FALSE(std::filesystem::exists(Temp("xdg2")));
    EXPECT_FALSE(std::filesystem::exists(Temp("env2.db")));
}

TEST_F(CliStoreTest, LoadThenDumpGivesTheDocumentBack) {
    const auto store = Temp("store.db");
    WriteBytes(Temp("doc.json"), kDocument);
    const CliResult load = RunOn(store, {"load", Temp("doc.json").string()});
    ASSERT_EQ(load.exitCode, 0) << load.err;
    EXPECT_EQ(load.out, "");
    EXPECT_EQ(load.err, "");

    const CliResult dump = RunOn(store, {"dump"});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    Json expected = Json::parse(kDocument);
    expected["libraries"][1]["dpds"][0]["serials"][1]["shape"] = 0;
    expected["libraries"][1]["dpds"][0]["serials"][1]["image"] = 0;
    EXPECT_EQ(Json::parse(dump.out), expected);
    EXPECT_NE(dump.out.find("\"铝板\""), std::string::npos);  // UTF-8 as it is

    // The dump loaded again, from standard input, dumps to the same bytes.
    const CliResult again = RunOn(store, {"load", "-"}, dump.out);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(RunOn(store, {"dump"}).out, dump.out);
}

TEST_F(CliStoreTest, TextIsUtf8WhateverTheLocale) {
    const auto store = Temp("store.db");
    const CliResult load =
        Run({"--store", store.string(), "load", "-"}, kDocument, {{"LC_ALL", "C"}, {"LANG", "C"}});
    ASSERT_EQ(load.exitCode, 0) << load.err;
    const CliResult dump = Run({"--store", store.string(), "dump"}, "", {{"LC_ALL", "C"}});
    EXPECT_NE(dump.out.find("\"镀锌钢板\""), std::string::npos);
    EXPECT_NE(dump.out.find("\"kg/m³\""), std::string::npos);
}

TEST_F(CliStoreTest, ARefusedDocumentNamesThePlaceAndChangesNothing) {
    const auto store = Temp("store.db");
    ASSERT_EQ(RunOn(store, {"dump"}).exitCode, 0);
    const std::string before = ReadBytes(store);
    Json bad = Json::parse(kDocument);
    bad["libraries"][1]["dpds"][0]["serials"][1]["product"] = "1";
    const CliResult result = RunOn(store, {"load", "-"}, bad.dump());
    EXPECT_EQ(result.exitCode, 2);
    ExpectOneErrorLine(result);
    EXPECT_NE(result.err.find("libraries[1].dpds[0].serials[1].product: expected an integer"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadBytes(store), before);
}

TEST_F(CliStoreTest, ARefusedLoadIntoANewStoreLeavesNoStore) {
    const auto store = Temp("never.db");
    const CliResult result = RunOn(store, {"load", "-"}, "{\"format\": \"kesdpm\", \"version\": 7}");
    EXPECT_EQ(result.exitCode, 2);
    ExpectOneErrorLine(result);
    EXPECT_FALSE(std::filesystem::exists(store));
}

TEST_F(CliStoreTest, AnUnreadableInputChangesNothing) {
    const auto store = Temp("store.db");
    const CliResult result = RunOn(store, {"load", Temp("missing.json").string()});
    EXPECT_EQ(result.exitCode, 2);
    ExpectOneErrorLine(result);
    EXPECT_NE(result.err.find("missing.json"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(store));
}

TEST_F(CliStoreTest, UsageErrorsExitWithOne) {
    const auto store = Temp("store.db");
    const std::vector<std::vector<std::string>> cases = {
        {"frobnicate"},
        {"--store"},
        {"--verbose", "dump"},
        {"--store", store.string(), "load"},
        {"--store", store.string(), "load", "a", "b"},
        {"--store", store.string(), "dump", "extra"},
    };
    for (const auto& args : cases) {
        const CliResult result = Run(args);
        EXPECT_EQ(result.exitCode, 1) << ::testing::PrintToString(args);
        ExpectOneErrorLine(result);
        EXPECT_EQ(result.out, "");
    }
    // Without a command it opens the management dialog, which needs a display.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--store", store.string()}}) {
        const CliResult noCommand =
            Run(args, "", {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
        EXPECT_EQ(noCommand.exitCode, 3) << ::testing::PrintToString(args);
        ExpectOneErrorLine(noCommand);
        EXPECT_EQ(noCommand.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(store));
    EXPECT_FALSE(std::filesystem::exists(Temp(".local")));
    const CliResult help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("load FILE"), std::string::npos);
}

TEST_F(CliStoreTest, AStoreThatCannotBeOpenedExitsWithThreeAndIsLeftAsItWas) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"text.db", "not a store\n"}, {"empty.db", ""}, {"garbage.db", std::string(4096, '\x01')}};
    WriteBytes(Temp("doc.json"), kDocument);
    for (const Case& c : cases) {
        const auto store = Temp(c.name);
        WriteBytes(store, c.bytes);
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"dump"}, {"load", Temp("doc.json").string()}}) {
            const CliResult result = RunOn(store, command);
            EXPECT_EQ(result.exitCode, 3) << c.name;
            ExpectOneErrorLine(result);
            EXPECT_NE(result.err.find(store.string()), std::string::npos) << result.err;
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(ReadBytes(store), c.bytes) << c.name;
        }
    }
}

TEST_F(CliStoreTest, ALoadIntoAReadOnlyStoreExitsWithThreeAndChangesNothing) {
    const auto store = Temp("store.db");
    ASSERT_EQ(RunOn(store, {"dump"}).exitCode, 0);
    if (std::system(("chattr +i '" + store.string() + "' 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "chattr +i is not available here, so a file root cannot write is not either";
    }
    const std::string before = ReadBytes(store);
    const CliResult result = RunOn(store, {"load", "-"}, kDocument);
    std::system(("chattr -i '" + store.string() + "'").c_str());
    EXPECT_EQ(result.exitCode, 3);
    ExpectOneErrorLine(result);
    EXPECT_NE(result.err.find("read-only"), std::string::npos) << result.err;
    EXPECT_EQ(ReadBytes(store), before);
}

}  // namespace
}  // namespace clitest
