// kesmaterial over the catalogue: the lookups, listing, and new/set/delete across separate
// runs, with the editor's checks; and that every error leaves the store file as it was.

#include <algorithm>
#include <regex>
#include <sstream>

#include <csignal>

#include "CliRunner.h"
#include "kes/testing/UserTexts.h"

namespace clitest {
namespace {

const std::string kForbidden = kes::testing::kForbiddenCharsText;
const std::string kBlank = kes::testing::kForbiddenBlankText;
std::string Invisible(const std::string& character) {
    return kes::testing::kInvisibleCharLeadText + character + "）";
}
const std::string kEmpty = kes::testing::kEmptyNameText;
const std::string kExists = kes::testing::kNameExistsText;
const std::string kNotNumeric = kes::testing::kNotNumericText;
const std::string kRange = kes::testing::kOutOfRangeText;
const std::string kUserOnly = kes::testing::kSelectUserMaterialText;

// A system material of the standard catalogue's air-duct type.
const std::string kSteelGuid = "2df04d65-1d87-4aef-b8ae-a75168ebc739";

const std::vector<std::string> kDuctNames = {
    "镀锌钢板(系统)",       "不锈钢板(系统)",     "铝板(系统)",      "酚醛复合风管(系统)",
    "聚氨酯复合风管(系统)", "玻纤复合风管(系统)", "硬聚氯乙烯(系统)"};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> Plus(std::vector<std::string> lines,
                              const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

class CliCatalogueTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        m_store = MadeStore("store.db");
    }

    // Runs on the test's store and expects success with nothing on standard error.
    std::string Ok(const std::vector<std::string>& args) {
        const CliResult result = RunOn(m_store, args);
        EXPECT_EQ(result.exitCode, 0) << ::testing::PrintToString(args) << ": " << result.err;
        EXPECT_EQ(result.err, "") << ::testing::PrintToString(args);
        return result.out;
    }

    // A new user material of the air-duct type; its GUID.
    std::string New(const std::vector<std::string>& values = {}) {
        std::vector<std::string> args = {"new", "风管管材"};
        args.insert(args.end(), values.begin(), values.end());
        const std::string out = Ok(args);
        EXPECT_TRUE(
            std::regex_match(out, std::regex("[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}\n")))
            << out;
        return out.substr(0, out.size() - 1);
    }

    std::string m_store;
};

TEST_F(CliCatalogueTest, LookupsOfTheStandardCatalogue) {
    EXPECT_EQ(Lines(Ok({"names", "管材"})), kDuctNames);
    EXPECT_EQ(
        Lines(Ok({"names", "管材", "--water"})),
        (std::vector<std::string>{"焊接钢管(系统)", "镀锌钢管(系统)", "无缝钢管(系统)",
                                  "铸铁管(系统)", "无规共聚聚丙烯管(系统)", "高密度聚乙烯管(系统)",
                                  "铜管(系统)", "硬聚氯乙烯管(系统)"}));
    // Insulation for an air duct: the water-pipe products are left out.
    const std::vector<std::string> insulation = Lines(Ok({"names", "保温层"}));
    EXPECT_EQ(insulation.size(), 7u);
    EXPECT_EQ(std::count(insulation.begin(), insulation.end(), "水管用橡塑保温管(系统)"), 0);
    EXPECT_EQ(std::count(insulation.begin(), insulation.end(), "风管用橡塑保温板(系统)"), 1);

    EXPECT_EQ(Ok({"density", "镀锌钢板(系统)"}), "7850\n");
    EXPECT_EQ(Ok({"density", "铝板(系统)"}), "2700\n");
    EXPECT_EQ(Ok({"short", "镀锌钢板(系统)"}), "GI\n");
    EXPECT_EQ(Ok({"short", "硬聚氯乙烯(系统)"}), "PVC-U\n");
    // Without the suffix only user materials are searched.
    EXPECT_EQ(Ok({"density", "镀锌钢板"}), "0\n");
    EXPECT_EQ(Ok({"short", "镀锌钢板"}), "镀锌钢板\n");
    EXPECT_EQ(Ok({"short", "没有(系统)"}), "没有\n");

    EXPECT_EQ(Lines(Ok({"types"})),
              (std::vector<std::string>{"1\t风管管材\t7\t0", "2\t保温材料\t9\t0",
                                        "3\t水管管材\t8\t0", "4\t防火包覆材料\t4\t0"}));
}

TEST_F(CliCatalogueTest, AUserMaterialIsMadeShownChangedAndDeletedAcrossRuns) {
    const std::string guid = New({"密度=7900"});
    const std::vector<std::string> list = Lines(Ok({"list", "风管管材"}));
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list[0], "sys\t1\t" + kSteelGuid + "\t镀锌钢板\t0");
    EXPECT_EQ(list[7], "user\t1\t" + guid + "\t新建材料1\t0");
    EXPECT_EQ(Lines(Ok({"show", guid})),
              (std::vector<std::string>{"名称\t新建材料1", "缩写\t-", "密度(kg/m³)\t7900",
                                        "导热系数(W/(m·K))\t50", "粗糙度(mm)\t0.09"}));
    EXPECT_EQ(Ok({"density", "新建材料1(用户)"}), "7900\n");
    EXPECT_EQ(Lines(Ok({"types"}))[0], "1\t风管管材\t7\t1");

    // Values are stored as typed; the "名称" row renames the material.
    EXPECT_EQ(Ok({"set", guid, "名称=我的钢板", "缩写=MY", "密度=1.2.3", "粗糙度=007"}), "");
    EXPECT_EQ(Lines(Ok({"show", guid})),
              (std::vector<std::string>{"名称\t我的钢板", "缩写\tMY", "密度(kg/m³)\t1.2.3",
                                        "导热系数(W/(m·K))\t50", "粗糙度(mm)\t007"}));
    EXPECT_EQ(Lines(Ok({"list", "风管管材"}))[7], "user\t1\t" + guid + "\t我的钢板\t0");
    EXPECT_EQ(Ok({"density", "我的钢板"}), "1.2\n");
    EXPECT_EQ(Ok({"density", "我的钢板(用户)"}), "1.2\n");
    EXPECT_EQ(Ok({"short", "我的钢板(用户)"}), "MY\n");
    EXPECT_EQ(Lines(Ok({"names", "管材"})), Plus(kDuctNames, {"我的钢板(用户)"}));

    // A user material may carry a system material's name; the suffix tells them apart.
    Ok({"set", guid, "名称=镀锌钢板"});
    EXPECT_EQ(Ok({"density", "镀锌钢板(系统)"}), "7850\n");
    EXPECT_EQ(Ok({"density", "镀锌钢板(用户)"}), "1.2\n");

    // Show works on system materials too.
    EXPECT_EQ(Lines(Ok({"show", kSteelGuid}))[1], "缩写\tGI");

    EXPECT_EQ(Ok({"delete", guid}), "");
    EXPECT_EQ(Lines(Ok({"list", "风管管材"})).size(), 7u);
    EXPECT_EQ(Lines(Ok({"names", "管材"})), kDuctNames);
    EXPECT_EQ(RunOn(m_store, {"show", guid}).exitCode, 2);
}

TEST_F(CliCatalogueTest, NamesAreCheckedAgainstTheOtherUserMaterials) {
    const std::string first = New({"名称=甲", "缩写=AB"});
    const std::string second = New();
    EXPECT_EQ(Lines(Ok({"show", second}))[0], "名称\t新建材料1") << "the first free name";
    const std::string third = New();
    EXPECT_EQ(Lines(Ok({"show", third}))[0], "名称\t新建材料2");

    Ok({"set", second, "名称=新建材料1"});  // its own name
    Ok({"set", second, "缩写=AB"});         // abbreviations may repeat
    const CliResult taken = RunOn(m_store, {"set", second, "名称=甲"});
    EXPECT_EQ(taken.exitCode, 2);
    EXPECT_EQ(taken.err, "kesmaterial: 名称: " + kExists + "\n");

    // A value given twice is applied twice, in order; so is a rename.
    Ok({"set", second, "密度=5", "密度=6", "名称=乙", "名称=丙"});
    EXPECT_EQ(Lines(Ok({"show", second}))[2], "密度(kg/m³)\t6");
    EXPECT_EQ(Lines(Ok({"show", second}))[0], "名称\t丙");
    // Of several renames in one run the last stands.
    Ok({"set", third, "名称=丁", "名称=新建材料2"});
    EXPECT_EQ(Lines(Ok({"list", "风管管材"}))[9], "user\t1\t" + third + "\t新建材料2\t0");
}

TEST_F(CliCatalogueTest, DensityIsPrintedInItsShortestForm) {
    const std::string guid = New({"名称=试"});
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"7850", "7850\n"},  {"1.2", "1.2\n"},   {"007", "7\n"},
        {"0.5", "0.5\n"},    {"1.2.3", "1.2\n"}, {"12345678.25", "12345678.25\n"},
        {"0.1000", "0.1\n"},
    };
    for (const auto& [value, printed] : cases) {
        Ok({"set", guid, "密度=" + value});
        EXPECT_EQ(Ok({"density", "试(用户)"}), printed) << value;
    }
}

TEST_F(CliCatalogueTest, TextIsUtf8WhateverTheLocale) {
    const std::map<std::string, std::optional<std::string>> cLocale = {{"LC_ALL", "C"},
                                                                       {"LANG", "C"}};
    const CliResult made =
        Run({"--store", m_store, "new", "风管管材", "名称=不锈钢α"}, "", cLocale);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const CliResult names = Run({"--store", m_store, "names", "管材"}, "", cLocale);
    EXPECT_EQ(Lines(names.out), Plus(kDuctNames, {"不锈钢α(用户)"}));
    const CliResult refused = Run({"--store", m_store, "set", kSteelGuid, "密度=1"}, "", cLocale);
    EXPECT_EQ(refused.err, "kesmaterial: " + kUserOnly + "\n");
}

// The lookup answers an unknown kind with the water-pipe names, and the dialog would open on an
// empty tree for an unknown type; on the command line both are mistakes to be told about.
TEST_F(CliCatalogueTest, UnknownKindsAndTypesAreUsageErrorsThatListTheValidOnes) {
    const std::string kinds = "(the kinds are 管材, 保温层, 防火包覆)";
    const std::string types = "(the types are 风管管材, 保温材料, 水管管材, 防火包覆材料)";
    struct Case {
        std::vector<std::string> args;
        std::string message;  // the start of the error line after "kesmaterial: "
    };
    const std::vector<Case> cases = {
        {{"names", "foo"}, "unknown kind 'foo' " + kinds},
        {{"names", ""}, "unknown kind '' " + kinds},
        {{"names", "风管", "--water"}, "unknown kind '风管' " + kinds},
        {{"names", "管材 "}, "unknown kind '管材 ' " + kinds},
        {{"manage", "--type", "不存在"}, "no material type is called '不存在' " + types},
        {{"manage", "--view", "--type", "风管管材 "},
         "no material type is called '风管管材 ' " + types},
    };
    const std::map<std::string, std::optional<std::string>> noDisplay = {
        {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
    const std::string fresh = NewStore("fresh.db");
    for (const Case& c : cases) {
        const std::string what = ::testing::PrintToString(c.args);
        std::vector<std::string> args = {"--store", fresh};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult result = Run(args, "", noDisplay);
        EXPECT_EQ(result.exitCode, 1) << what;
        EXPECT_EQ(result.out, "") << what;
        EXPECT_EQ(result.err.rfind("kesmaterial: " + c.message + "; usage: kesmaterial", 0), 0u)
            << what << ": " << result.err;
        EXPECT_TRUE(LeftNoStore(fresh)) << what;
    }
    // A known type goes on to the dialog, which needs the display.
    EXPECT_EQ(Run({"--store", m_store, "manage", "--type", "风管管材"}, "", noDisplay).exitCode, 3);
}

// A name may hold a tab or a line break in an older store or one another program wrote (no
// writer of ours takes them); the output still has one record a line and one field a tab,
// and says which character was there.
TEST_F(CliCatalogueTest, ControlCharactersInTextsAreEscapedSoThatEveryRecordStaysOneLine) {
    struct Case {
        std::string text;
        std::string printed;
        std::string refused;  // the character a writer names when it refuses the text
    };
    const std::vector<Case> cases = {
        {"a\tb", "a\\tb", "制表符 U+0009"},
        {"a\nb", "a\\nb", "换行符 U+000A"},
        {"a\r\nb", "a\\r\\nb", "回车符 U+000D"},
        {"a\x01\x1b\x7f"
         "b",
         "a\\x01\\x1b\\x7fb", "控制字符 U+0001"},
        {"a\u0085b\u2028c\u2029d", "a\\x85b\\u2028c\\u2029d", "控制字符 U+0085"},
        {"\t", "\\t", "制表符 U+0009"},
        {"板\n", "板\\n", "换行符 U+000A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed);
        const std::string guid =
            NewUnchecked(m_store, "风管管材", {"名称=" + c.text, "缩写=" + c.text});
        const std::vector<std::string> list = Lines(Ok({"list", "风管管材"}));
        EXPECT_EQ(list.back(), "user\t1\t" + guid + "\t" + c.printed + "\t0");
        EXPECT_EQ(Lines(Ok({"names", "管材"})).back(), c.printed + "(用户)");
        const std::vector<std::string> show = Lines(Ok({"show", guid}));
        ASSERT_EQ(show.size(), 5u);
        EXPECT_EQ(show[0], "名称\t" + c.printed);
        EXPECT_EQ(show[1], "缩写\t" + c.printed);
        EXPECT_EQ(Ok({"short", c.text + "(用户)"}), c.printed + "\n");
        // The writers refuse the text, naming the character.
        const std::string before = StoreSnapshot(m_store);
        const CliResult refused = RunOn(m_store, {"new", "风管管材", "名称=" + c.text});
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_EQ(refused.err, "kesmaterial: 名称: " + Invisible(c.refused) + "\n");
        const CliResult renamed = RunOn(m_store, {"set", guid, "缩写=" + c.text + "x"});
        EXPECT_EQ(renamed.err, "kesmaterial: 缩写: " + Invisible(c.refused) + "\n");
        EXPECT_EQ(StoreSnapshot(m_store), before);
        // Messages that quote the text stay one line as well.
        const CliResult noType = RunOn(m_store, {"list", c.text});
        EXPECT_EQ(noType.err, "kesmaterial: no material type is called '" + c.printed + "'\n");
        Ok({"delete", guid});
    }
    // A backslash, which no name may hold but other texts may, is doubled so that the
    // escapes above cannot be mistaken for it.
    const std::string document = RunOn(m_store, {"dump"}).out;
    const std::string name = "\"镀锌钢板\"";
    std::string edited = document;
    edited.replace(edited.find(name), name.size(), "\"C:\\\\t板\"");
    ASSERT_EQ(RunOn(m_store, {"load", "-"}, edited).exitCode, 0);
    EXPECT_EQ(Lines(Ok({"list", "风管管材"}))[0], "sys\t1\t" + kSteelGuid + "\tC:\\\\t板\t0");
}

// A GUID pasted from a Windows tool (upper case, braces) names its material; a text that is
// no GUID is told so.
TEST_F(CliCatalogueTest, AGuidIsFoundInAnyLetterCaseOrInBraces) {
    const std::string guid = New({"名称=甲"});
    const std::string upper = UpperCase(guid);
    for (const std::string& form : {upper, "{" + upper + "}", "{" + guid + "}"}) {
        SCOPED_TRACE(form);
        EXPECT_EQ(Lines(Ok({"show", form}))[0], "名称\t甲");
        Ok({"set", form, "密度=7"});
    }
    EXPECT_NE(Ok({"show", guid}).find("\t7\n"), std::string::npos);
    struct Case {
        std::string argument;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"x", "'x' is not a GUID (8-4-4-4-12 hexadecimal digits, as list prints them)"},
        {" " + guid, "' " + guid + "' is not a GUID"},
        {guid.substr(0, 35), "'" + guid.substr(0, 35) + "' is not a GUID"},
        {"00000000-0000-4000-8000-00000000000A",
         "no material has the GUID '00000000-0000-4000-8000-00000000000a'"},
    };
    const std::string before = StoreSnapshot(m_store);
    for (const Case& c : cases) {
        for (const char* command : {"show", "delete"}) {
            const CliResult result = RunOn(m_store, {command, c.argument});
            EXPECT_EQ(result.exitCode, 2) << command << " " << c.argument;
            EXPECT_EQ(result.err.rfind("kesmaterial: " + c.error, 0), 0u) << result.err;
        }
    }
    EXPECT_EQ(StoreSnapshot(m_store), before);
    Ok({"delete", "{" + upper + "}"});
}

// Output that is lost fails the run, and a run whose output is lost leaves the store as it
// was: no material whose GUID nobody saw, no new store.
TEST_F(CliCatalogueTest, OutputThatCannotBeWrittenFailsAndChangesNoStore) {
    const std::string guid = New({"名称=甲"});
    const std::string before = StoreSnapshot(m_store);
    for (const Output output : {Output::DevFull, Output::Closed, Output::BrokenPipe}) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"new", "风管管材", "名称=乙"},
              {"new", "风管管材"},
              {"list", "风管管材"},
              {"show", guid},
              {"types"},
              {"names", "管材"},
              {"dump"},
              {"short", "甲(用户)"},
              {"density", "甲(用户)"}}) {
            const std::string what = ::testing::PrintToString(args) + " output " +
                                     std::to_string(static_cast<int>(output));
            std::vector<std::string> onStore = {"--store", m_store};
            onStore.insert(onStore.end(), args.begin(), args.end());
            const CliResult result = Run(onStore, "", {}, {.output = output});
            if (output == Output::BrokenPipe && args[0] != "new") {
                // A reading command whose reader went away ends as the standard tools do
                // (`kesmaterial list … | head -1`): killed by SIGPIPE, without a word.
                EXPECT_EQ(result.signal, SIGPIPE) << what << ": " << result.exitCode;
                EXPECT_EQ(result.err, "") << what;
            } else {
                EXPECT_EQ(result.exitCode, 3) << what;
                EXPECT_EQ(result.err.rfind("kesmaterial: cannot write the output: ", 0), 0u)
                    << what << ": " << result.err;
            }
            EXPECT_EQ(StoreSnapshot(m_store), before) << what;

            const auto fresh = NewStore("fresh.db");
            onStore[1] = fresh;
            EXPECT_NE(Run(onStore, "", {}, {.output = output}).exitCode, 0) << what;
            EXPECT_TRUE(LeftNoStore(fresh)) << what;
        }
    }
    EXPECT_EQ(Lines(Ok({"list", "风管管材"})).size(), 8u);
}

// Every failing invocation: its exit status, its message, nothing on standard output and the
// store file byte for byte as it was.
TEST_F(CliCatalogueTest, EveryErrorLeavesTheStoreAsItWas) {
    const std::string a = New({"名称=甲"});
    const std::string b = New({"名称=乙"});
    const std::string before = StoreSnapshot(m_store);

    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message;  // the whole of standard error after "kesmaterial: ", when given
    };
    const std::vector<Case> cases = {
        // Usage errors.
        {{"types", "x"}, 1, ""},
        {{"list"}, 1, ""},
        {{"list", "风管管材", "x"}, 1, ""},
        {{"show"}, 1, ""},
        {{"names"}, 1, ""},
        {{"names", "管材", "保温层"}, 1, ""},
        {{"density"}, 1, ""},
        {{"short", "a", "b"}, 1, ""},
        {{"new"}, 1, ""},
        {{"new", "风管管材", "密度"}, 1, ""},
        {{"new", "风管管材", "=5"}, 1, ""},
        {{"set"}, 1, ""},
        {{"set", a}, 1, ""},
        {{"set", a, "密度=5", "密度"}, 1, ""},
        {{"delete"}, 1, ""},
        {{"delete", a, b}, 1, ""},
        // Unknown types, GUIDs and properties.
        {{"list", "不存在"}, 2, ""},
        {{"list", "风管管材 "}, 2, ""},
        {{"new", "不存在", "密度=5"}, 2, ""},
        {{"new", "风管管材", "颜色=5"}, 2, ""},
        {{"new", "风管管材", "密度(kg/m3)=5"}, 2, ""},  // the caption has kg/m³
        {{"show", "no-such-guid"}, 2, ""},
        {{"show", ""}, 2, ""},
        {{"show", a + " "}, 2, ""},
        {{"set", "no-such-guid", "密度=5"}, 2, ""},
        {{"set", a, "颜色=5"}, 2, ""},
        {{"set", a, "密度=5", "颜色=5"}, 2, ""},
        {{"delete", "no-such-guid"}, 2, ""},
        // System materials.
        {{"set", kSteelGuid, "密度=5"}, 2, kUserOnly},
        {{"delete", kSteelGuid}, 2, kUserOnly},
        // The editor's checks.
        {{"set", a, "名称="}, 2, "名称: " + kEmpty},
        {{"set", a, "名称=   "}, 2, "名称: " + kBlank},
        {{"set", a, "名称=a\tb"}, 2, "名称: " + Invisible("制表符 U+0009")},
        {{"set", a, "名称=\u3000甲"}, 2, "名称: " + Invisible("空白字符 U+3000")},
        {{"set", a, "名称=甲\u200b"}, 2, "名称: " + Invisible("零宽字符 U+200B")},
        {{"new", "风管管材", "名称=两行\n名称"}, 2, "名称: " + Invisible("换行符 U+000A")},
        {{"new", "风管管材", "缩写=\x1b"}, 2, "缩写: " + Invisible("转义符 U+001B")},
        {{"set", a, "名称=a/b"}, 2, "名称: " + kForbidden},
        {{"set", a, "名称=乙"}, 2, "名称: " + kExists},
        {{"set", a, "缩写="}, 2, "缩写: " + kEmpty},
        {{"set", a, "缩写=A B"}, 2, "缩写: " + kBlank},
        {{"set", a, "密度=0.000001"}, 2, "密度: " + kRange},
        {{"set", a, "密度=0"}, 2, "密度: " + kRange},
        {{"set", a, "密度=-5"}, 2, "密度: " + kRange},
        {{"set", a, "密度=-"}, 2, "密度: " + kRange},
        {{"set", a, "密度=."}, 2, "密度: " + kRange},
        {{"set", a, "密度=5-"}, 2, "密度: " + kNotNumeric},
        {{"set", a, "密度=+5"}, 2, "密度: " + kNotNumeric},
        {{"set", a, "密度=1e5"}, 2, "密度: " + kNotNumeric},
        {{"set", a, "密度= 5"}, 2, "密度: " + kNotNumeric},
        {{"set", a, "密度="}, 2, "密度: " + kNotNumeric},
        // Nothing is applied when a later value is refused.
        {{"set", a, "名称=新名", "密度=1", "密度=x"}, 2, "密度: " + kNotNumeric},
        {{"new", "风管管材", "密度=-5"}, 2, "密度: " + kRange},
        {{"new", "风管管材", "密度=7900", "名称="}, 2, "名称: " + kEmpty},
        {{"new", "风管管材", "名称=甲"}, 2, "名称: " + kExists},
        // Arguments that are not UTF-8.
        {{"list", "\xff"}, 2, ""},
        {{"set", a,
          "名称=\xe9"
          "t\xe9"},
         2,
         ""},
        {{"new", "风管管材",
          "名称=a\xc0\xaf"
          "b"},
         2,
         ""},
        {{"density", "\xed\xa0\x80(系统)"}, 2, ""},
        {{"names", "\xff"}, 2, ""},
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
    EXPECT_EQ(Lines(Ok({"show", a}))[0], "名称\t甲");
    EXPECT_EQ(Lines(Ok({"list", "风管管材"})).size(), 9u);
}

TEST_F(CliCatalogueTest, AFailedCommandOnANewPathLeavesNoStore) {
    const std::string fresh = NewStore("fresh.db");
    // A reading command on a file path finds no store there (3); on a server it sets one up
    // and then refuses what it was given (2).
    const int readingExit = TestStores::OnServer() ? 2 : 3;
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    for (const Case& c : std::vector<Case>{{{"show", "no-such-guid"}, readingExit},
                                           {{"set", kSteelGuid, "密度=5"}, 2},
                                           {{"new", "风管管材", "密度=0"}, 2},
                                           {{"list", "不存在"}, readingExit}}) {
        EXPECT_EQ(RunOn(fresh, c.args).exitCode, c.exitCode) << ::testing::PrintToString(c.args);
        EXPECT_TRUE(LeftNoStore(fresh)) << ::testing::PrintToString(c.args);
    }
}

TEST_F(CliCatalogueTest, AStoreWithoutCatalogueExitsWithThreeButTheLookupsStillAnswer) {
    const std::string document =
        R"json({"format": "kesdpm", "version": 1, "units": [], "templates": [],
        "libraries": [ { "name": "System", "dpcs": [], "dpds": [] } ] })json";
    // Such a store is what load --no-check is for: repair work, which the checks would refuse.
    ASSERT_EQ(RunOn(m_store, {"load", "-"}, document).exitCode, 2);
    ASSERT_EQ(RunOn(m_store, {"load", "--no-check", "-"}, document).exitCode, 0);
    const std::string before = StoreSnapshot(m_store);
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{"types"}, ""},
        {{"list", "风管管材"}, ""},
        {{"show", kSteelGuid}, ""},
        {{"new", "风管管材"}, ""},
        {{"delete", kSteelGuid}, ""},
        {{"names", "管材"}, ""},
        {{"density", "镀锌钢板(系统)"}, "0\n"},
        {{"short", "镀锌钢板(系统)"}, "镀锌钢板\n"},
    };
    for (const Case& c : cases) {
        const CliResult result = RunOn(m_store, c.args);
        EXPECT_EQ(result.exitCode, 3) << ::testing::PrintToString(c.args);
        EXPECT_EQ(result.out, c.out) << ::testing::PrintToString(c.args);
        EXPECT_NE(result.err.find("holds no material catalogue"), std::string::npos) << result.err;
        EXPECT_EQ(StoreSnapshot(m_store), before);
    }
}

TEST_F(CliCatalogueTest, ASaveTheStoreRefusesExitsWithThreeAndChangesNothing) {
    if (TestStores::OnServer())
        GTEST_SKIP() << "a file nobody may write (the server's read-only role: CliServerStoreTest)";
    const std::string guid = New({"名称=甲"});
    if (std::system(("chattr +i '" + m_store + "' 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP()
            << "chattr +i is not available here, so a file root cannot write is not either";
    }
    const std::string before = StoreSnapshot(m_store);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"new", "风管管材"}, {"set", guid, "密度=5"}, {"delete", guid}}) {
        const CliResult result = RunOn(m_store, args);
        EXPECT_EQ(result.exitCode, 3) << ::testing::PrintToString(args);
        // new prints the GUID before it saves, so that lost output never leaves a material.
        if (args[0] != "new") {
            EXPECT_EQ(result.out, "");
        }
        // The store's reason, said once.
        EXPECT_EQ(result.err.rfind("kesmaterial: cannot save store '" + m_store + "': ", 0), 0u)
            << result.err;
        EXPECT_NE(result.err.find("read-only"), std::string::npos) << result.err;
        EXPECT_EQ(StoreSnapshot(m_store), before);
    }
    // Reading still works.
    const CliResult list = RunOn(m_store, {"list", "风管管材"});
    std::system(("chattr -i '" + m_store + "'").c_str());
    EXPECT_EQ(list.exitCode, 0) << list.err;
}

// What `show` prints can be given back: set, new and copy take a property by its caption,
// unit included, as well as by its name.
TEST_F(CliCatalogueTest, PropertiesAreTakenByTheCaptionsThatShowPrints) {
    const std::string a = New({"名称=甲"});
    Ok({"set", a, "密度(kg/m³)=5", "粗糙度(mm)=0.5"});
    std::vector<std::string> shown = Lines(Ok({"show", a}));
    EXPECT_NE(std::find(shown.begin(), shown.end(), "密度(kg/m³)\t5"), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "粗糙度(mm)\t0.5"), shown.end());

    const std::string b = New({"名称=乙", "密度(kg/m³)=6"});
    shown = Lines(Ok({"show", b}));
    EXPECT_NE(std::find(shown.begin(), shown.end(), "密度(kg/m³)\t6"), shown.end());
    std::string c = Ok({"copy", a, "导热系数(W/(m·K))=40"});
    c.pop_back();
    shown = Lines(Ok({"show", c}));
    EXPECT_NE(std::find(shown.begin(), shown.end(), "导热系数(W/(m·K))\t40"), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "密度(kg/m³)\t5"), shown.end());

    // The whole of one material's page, given to another, makes it the same but its name.
    std::vector<std::string> args = {"set", b};
    std::vector<std::string> page = Lines(Ok({"show", a}));
    for (const std::string& line : page) {
        if (line.rfind("名称\t", 0) == 0) continue;
        std::string assignment = line;
        assignment[assignment.find('\t')] = '=';
        args.push_back(assignment);
    }
    Ok(args);
    std::vector<std::string> copied = Lines(Ok({"show", b}));
    ASSERT_EQ(copied.size(), page.size());
    for (std::size_t i = 0; i < page.size(); ++i) {
        if (page[i].rfind("名称\t", 0) == 0) continue;
        EXPECT_EQ(copied[i], page[i]);
    }

    // A caption with another unit, or half of one, names nothing.
    const std::string before = StoreSnapshot(m_store);
    for (const std::string wrong : {"密度(kg/m3)=5", "密度(=5", "密度()=5"}) {
        const CliResult result = RunOn(m_store, {"set", a, wrong});
        EXPECT_EQ(result.exitCode, 2) << wrong;
        EXPECT_NE(result.err.find("has no property"), std::string::npos) << result.err;
    }
    EXPECT_EQ(StoreSnapshot(m_store), before);
}

// `kesmaterial dump | head -1`: the reader takes the first line and goes away. The run ends
// as the standard tools end there, without a word: killed by SIGPIPE when more was still to
// be written, else done; the store is as it was, and a default store that the run made goes
// again.
TEST_F(CliCatalogueTest, AReaderThatLeavesAfterTheFirstLineEndsTheRunQuietly) {
    New({"名称=甲"});
    const std::string before = StoreSnapshot(m_store);
    struct Case {
        std::vector<std::string> args;
        bool longerThanAPage;  // so that the reader is gone before the end is written
    };
    for (const Case& c : std::vector<Case>{{{"dump"}, true},
                                           {{"export"}, false},
                                           {{"list", "风管管材"}, false},
                                           {{"find", "板"}, false}}) {
        const std::string what = ::testing::PrintToString(c.args);
        std::vector<std::string> args = {"--store", m_store};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult result = Run(args, "", {}, {.output = Output::FirstLine});
        EXPECT_NE(result.out.find('\n'), std::string::npos) << what;
        EXPECT_EQ(result.err, "") << what;
        if (c.longerThanAPage) {
            EXPECT_EQ(result.signal, SIGPIPE) << what << ": exit " << result.exitCode;
        } else {
            EXPECT_TRUE(result.signal == SIGPIPE || result.exitCode == 0)
                << what << ": exit " << result.exitCode << ", signal " << result.signal;
        }
        EXPECT_EQ(StoreSnapshot(m_store), before) << what;
    }
    const CliResult fresh = Run({"dump"}, "", {}, {.output = Output::FirstLine});
    EXPECT_EQ(fresh.signal, SIGPIPE) << fresh.exitCode;
    EXPECT_EQ(fresh.err, "");
    EXPECT_FALSE(std::filesystem::exists(Temp(".local/share/kesmaterial/store.db")));
}

}  // namespace
}  // namespace clitest
