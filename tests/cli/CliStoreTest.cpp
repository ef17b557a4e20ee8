// kesmaterial dump and load: where the store is, what a new store holds, round trips, and
// that every error is one line, the right exit status, and changes nothing.

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <thread>

#include "CliRunner.h"
#include "kes/StandardCatalogue.h"
#include "kes/testing/UserTexts.h"

namespace clitest {
namespace {

using Json = nlohmann::json;

// Runs the kesmaterial program as a user would and checks its exit status, both output streams and
// what the store holds afterwards. Each test takes a path in a temporary folder, or a store on a
// server, runs one or more commands on it and compares a dump or a snapshot taken before with one
// taken after. The statuses form a scheme: 1 for a wrong command line, 2 for input or a request
// that is refused, 3 for a store, output or display that cannot be used. Tests about files in the
// file system are skipped, or stop early, when the stores are on a server.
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
          { "id": 1001, "guid": "9a000000-0000-4000-8000-000000000001", "product": 1, "shape": 1, "image": 1, "values": { "2": "镀锌钢板" } },
          { "id": 1002, "guid": "9a000000-0000-4000-8000-000000000002", "product": 1, "values": { "2": "铝板", "8": "1" } } ] } ] }
  ]
})json";

// The caller does not stop when the first check fails, since an ASSERT leaves only this helper.
// Further expectations in the test still run.
void ExpectOneErrorLine(const CliResult& result) {
    // Needed before the newline check: for an empty string size() - 1 wraps round to npos, which
    // is also what find returns, so that check would pass on no output.
    ASSERT_FALSE(result.err.empty());
    // rfind with position 0 looks at the start of the string only, so this is a "starts with" test
    // that does not search the whole text.
    EXPECT_EQ(result.err.rfind("kesmaterial: ", 0), 0u) << result.err;
    // The first newline has to be the last character. A second line would put the first newline
    // earlier, and a line without its end would give npos.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
}

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class CliStoreTest : public CliTest {};

// The dump is compared as parsed JSON, so member order and white space do not matter here, only
// the content. Silence on both streams is part of what init promises.
TEST_F(CliStoreTest, ANewStoreStartsWithTheStandardCatalogue) {
    const auto store = NewStore("new.db");
    const CliResult made = RunOn(store, {"init"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(made.err, "");
    EXPECT_EQ(made.out, "");
    EXPECT_TRUE(StoreExists(store));
    const CliResult result = RunOn(store, {"dump"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Json::parse(result.out), Json::parse(StandardCatalogueDocument()));
}

TEST_F(CliStoreTest, TheStoreIsFoundWhereTheOptionOrTheEnvironmentSays) {
    if (TestStores::OnServer()) GTEST_SKIP() << "where a store file is found";
    struct Case {
        // A variable mapped to a string is set for the run. The map can also hold nullopt, which
        // other tests use to take a variable out of the environment.
        std::map<std::string, std::optional<std::string>> env;
        std::vector<std::string> args;
        std::string expected;  // relative to the temporary folder, which is HOME
    };
    // The cases append names such as "xdg" straight to this string, so it has to end with a
    // separator. The paths given to the program and the ones checked through Temp() would
    // otherwise differ.
    const std::string home = Temp("").string();
    // The order of precedence under test is --store, then KESMATERIAL_STORE, then XDG_DATA_HOME,
    // then .local/share below HOME. A relative XDG_DATA_HOME counts as not set, so the third case
    // lands on the same path as the first.
    const std::vector<Case> cases = {
        {{}, {"dump"}, ".local/share/kesmaterial/store.db"},
        {{{"XDG_DATA_HOME", home + "xdg"}}, {"dump"}, "xdg/kesmaterial/store.db"},
        {{{"XDG_DATA_HOME", "relative"}}, {"dump"}, ".local/share/kesmaterial/store.db"},
        // Away from the default, only a command that changes the store (or init) makes one.
        {{{"KESMATERIAL_STORE", home + "env.db"}, {"XDG_DATA_HOME", home + "xdg2"}},
         {"init"},
         "env.db"},
        {{{"KESMATERIAL_STORE", home + "env2.db"}},
         {"--store", home + "option.db", "init"},
         "option.db"},
        {{{"KESMATERIAL_STORE", home + "env3.db"}},
         {"--store=" + home + "option2.db", "new", "风管管材"},
         "option2.db"},
    };
    // The cases share one temporary folder and run in order, so a file made by one is still there
    // for the next. A new case needs its own file names to prove anything by existence.
    for (const Case& c : cases) {
        const CliResult result = Run(c.args, "", c.env);
        EXPECT_EQ(result.exitCode, 0) << c.expected << ": " << result.err;
        EXPECT_TRUE(std::filesystem::exists(Temp(c.expected))) << c.expected;
    }
    // The losing places must stay untouched: KESMATERIAL_STORE won over an XDG_DATA_HOME that was
    // set as well, so not even the data folder may appear.
    EXPECT_FALSE(std::filesystem::exists(Temp("xdg2")));
    // Here --store won over the variable, so the file the variable names must not have been made
    // on the side.
    EXPECT_FALSE(std::filesystem::exists(Temp("env2.db")));
}

// Checks the round trip twice: first by content against the source document, then byte for byte
// between two dumps, which also shows that the dump's own form is stable.
TEST_F(CliStoreTest, LoadThenDumpGivesTheDocumentBack) {
    const auto store = NewStore("store.db");
    WriteBytes(Temp("doc.json"), kDocument);
    const CliResult load = RunOn(store, {"load", Temp("doc.json").string()});
    ASSERT_EQ(load.exitCode, 0) << load.err;
    EXPECT_EQ(load.out, "");
    EXPECT_EQ(load.err, "");

    const CliResult dump = RunOn(store, {"dump"});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    Json expected = Json::parse(kDocument);
    // The second serial leaves out "shape" and "image". The store has no "absent" for them, so the
    // dump writes both as 0 and the expected document has to say so.
    expected["libraries"][1]["dpds"][0]["serials"][1]["shape"] = 0;
    expected["libraries"][1]["dpds"][0]["serials"][1]["image"] = 0;
    EXPECT_EQ(Json::parse(dump.out), expected);
    EXPECT_NE(dump.out.find("\"铝板\""), std::string::npos);  // UTF-8 as it is

    // The dump loaded again, from standard input, dumps to the same bytes.
    const CliResult again = RunOn(store, {"load", "-"}, dump.out);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    // Compared as bytes, not as JSON: a change in member order or spacing from one dump to the
    // next would fail here.
    EXPECT_EQ(RunOn(store, {"dump"}).out, dump.out);
}

// A regular file is read in pieces, a FIFO only once and whole: both load, and refuse, alike.
TEST_F(CliStoreTest, ADocumentFromAFifoLoadsAndIsRefusedAsFromAFile) {
    Json bad = Json::parse(kDocument);
    // A string where an integer belongs makes the second text a document that load refuses, so the
    // loop covers one success and one refusal.
    bad["libraries"][1]["dpds"][0]["serials"][1]["product"] = "1";
    const std::vector<std::string> texts = {kDocument, bad.dump()};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& text = texts[i];
        // The index keeps the stores of the two passes apart (file0.db, fifo0.db, then file1.db,
        // fifo1.db). The refused pass could not show that no store was left if it reused a path.
        const auto fromFile = NewStore("file" + std::to_string(i) + ".db");
        WriteBytes(Temp("doc.json"), text);
        const CliResult file = RunOn(fromFile, {"load", Temp("doc.json").string()});

        const auto fromFifo = NewStore("fifo" + std::to_string(i) + ".db");
        const std::filesystem::path fifo = Temp("doc.fifo");
        // The second pass finds the FIFO of the first still there, and mkfifo fails on a path that
        // exists. Removing a missing file is no error, so the first pass gets through too.
        std::filesystem::remove(fifo);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // The writer waits for the command to open the FIFO, for a limited time.
        std::thread writer([&fifo, &text] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            int fd = -1;
            // Opening a FIFO for writing without blocking fails with ENXIO as long as nobody has
            // it open for reading. Polling on that error lets the thread give up at the deadline;
            // a blocking open would hang the test for good if the command never opened the file.
            while ((fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
                   errno == ENXIO && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // Reached without a descriptor when the deadline passed or open failed for another
            // reason. The thread then ends quietly, and the comparisons below judge what the
            // command did.
            if (fd < 0) return;
            // Clears O_NONBLOCK once the FIFO is open. A document larger than the pipe's buffer
            // would otherwise make write fail with EAGAIN when the buffer is full, and the loop
            // would stop with part of the text sent.
            fcntl(fd, F_SETFL, 0);
            for (std::size_t at = 0; at < text.size();) {
                // write may take fewer bytes than offered, so the loop goes on from the count
                // already taken until the whole text is sent.
                const ssize_t n = write(fd, text.data() + at, text.size() - at);
                if (n <= 0) break;
                at += static_cast<std::size_t>(n);
            }
            // The close gives the reader its end of file; without it the command would wait for
            // more input.
            close(fd);
        });
        const CliResult once = RunOn(fromFifo, {"load", fifo.string()});
        // Joined before any check below, because the thread holds references to fifo and text, and
        // destroying a thread that is still joinable ends the whole process.
        writer.join();
        EXPECT_EQ(once.exitCode, file.exitCode) << once.err;
        std::string err = once.err;
        // Error messages name the path they were given, so each mention of the FIFO is turned into
        // the ordinary file's path before the two texts are compared. The loop ends because the
        // replacement does not contain the FIFO's path.
        for (std::size_t at; (at = err.find(fifo.string())) != std::string::npos;)
            err.replace(at, fifo.string().size(), Temp("doc.json").string());
        EXPECT_EQ(err, file.err);
        // The first text loads, so both stores must dump alike. The second is refused, and then
        // the FIFO run must not have left a store behind.
        if (file.exitCode == 0) {
            EXPECT_EQ(RunOn(fromFifo, {"dump"}).out, RunOn(fromFile, {"dump"}).out);
        } else {
            EXPECT_TRUE(LeftNoStore(fromFifo));
        }
    }
}

// Uses Run with --store spelled out, because the locale variables have to be passed for the run.
// LC_ALL takes precedence over LANG, so setting it to C is enough for the dump.
TEST_F(CliStoreTest, TextIsUtf8WhateverTheLocale) {
    const auto store = NewStore("store.db");
    const CliResult load =
        Run({"--store", store, "load", "-"}, kDocument, {{"LC_ALL", "C"}, {"LANG", "C"}});
    ASSERT_EQ(load.exitCode, 0) << load.err;
    const CliResult dump = Run({"--store", store, "dump"}, "", {{"LC_ALL", "C"}});
    // Both Chinese text and the superscript three in a unit are looked for, so characters of three
    // and of two bytes in UTF-8 are covered.
    EXPECT_NE(dump.out.find("\"镀锌钢板\""), std::string::npos);
    EXPECT_NE(dump.out.find("\"kg/m³\""), std::string::npos);
}

// The store is made first so that there is something to lose. The case of a store that does not
// exist yet is a test of its own, since there the right result is no store at all.
TEST_F(CliStoreTest, ARefusedDocumentNamesThePlaceAndChangesNothing) {
    const auto store = NewStore("store.db");
    ASSERT_EQ(RunOn(store, {"init"}).exitCode, 0);
    const std::string before = StoreSnapshot(store);
    Json bad = Json::parse(kDocument);
    bad["libraries"][1]["dpds"][0]["serials"][1]["product"] = "1";
    const CliResult result = RunOn(store, {"load", "-"}, bad.dump());
    EXPECT_EQ(result.exitCode, 2);
    ExpectOneErrorLine(result);
    // The place is written as a path with indexes counted from 0: the second library, its first
    // definition, that definition's second serial, then the member at fault.
    EXPECT_NE(result.err.find("libraries[1].dpds[0].serials[1].product: expected an integer"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(StoreSnapshot(store), before);
}

// The document has a version other than the 1 that loads elsewhere in these tests. It must be
// turned down without a half-made store staying at the path.
TEST_F(CliStoreTest, ARefusedLoadIntoANewStoreLeavesNoStore) {
    const auto store = NewStore("never.db");
    const CliResult result =
        RunOn(store, {"load", "-"}, "{\"format\": \"kesdpm\", \"version\": 7}");
    EXPECT_EQ(result.exitCode, 2);
    ExpectOneErrorLine(result);
    EXPECT_TRUE(LeftNoStore(store));
}

TEST_F(CliStoreTest, AnInputThatCannotBeReadIsNamedWithTheReasonAndChangesNothing) {
    std::filesystem::create_directory(Temp("folder.json"));
    WriteBytes(Temp("secret.json"), kDocument);
    // Takes all permission bits away. The superuser can read such a file anyway, so its case below
    // runs the command as another user through asNobody.
    std::filesystem::permissions(Temp("secret.json"), std::filesystem::perms::none);
    struct Case {
        std::string file;
        Streams streams;
        std::string message;  // the whole error line after "kesmaterial: "
    };
    // Four ways for reading to fail: no such file, a folder, no permission, and a standard input
    // that is closed from the start. The last has no path to name, so its message says "standard
    // input" instead.
    const std::vector<Case> cases = {
        {Temp("missing.json").string(),
         {},
         "cannot read '" + Temp("missing.json").string() + "': No such file or directory"},
        {Temp("folder.json").string(),
         {},
         "cannot read '" + Temp("folder.json").string() + "': it is a directory"},
        {Temp("secret.json").string(),
         {.asNobody = true},
         "cannot read '" + Temp("secret.json").string() + "': Permission denied"},
        {"-", {.closeInput = true}, "cannot read standard input: it is closed"},
    };
    const auto store = NewStore("store.db");
    // import reads its file as load does, and says the same.
    for (const Case& c : cases) {
        // All runs use the same store path, which stays free because none of them may create it.
        // The check at the end of each round therefore points at the command that broke the rule.
        for (const char* command : {"load", "import"}) {
            const CliResult result =
                Run({"--store", store, command, c.file}, kDocument, {}, c.streams);
            EXPECT_EQ(result.exitCode, 2) << command << " " << c.file;
            EXPECT_EQ(result.err, "kesmaterial: " + c.message + "\n") << command;
            EXPECT_FALSE(StoreExists(store)) << command << " " << c.file;
        }
    }
}

// Every command of `kesmaterial --help`, asked for its own help in each way a user would.
TEST_F(CliStoreTest, EveryCommandAnswersHelpWithItsOwnUsage) {
    const CliResult overview = Run({"--help"});
    ASSERT_EQ(overview.exitCode, 0);
    std::vector<std::string> commands;
    // Begins at the heading so that indented lines above it are not taken for commands. If the
    // heading were missing, find would give npos and substr would throw, which fails the test.
    std::istringstream lines(overview.out.substr(overview.out.find("commands:\n")));
    for (std::string line; std::getline(lines, line);) {
        // A command line starts with two blanks and the name ends at the next one: in "  load
        // [--no-check] FILE" the blank is found at 6, so 6 - 2 = 4 characters from position 2 give
        // "load". A name with nothing after it runs to the end of the line, as substr cuts an
        // oversized count.
        if (line.rfind("  ", 0) == 0) commands.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    // The loop below passes trivially on an empty list, so a change in the layout of the help must
    // fail here. Adding commands needs no change to the bound.
    ASSERT_GE(commands.size(), 11u) << overview.out;
    const auto store = NewStore("store.db");
    for (const std::string& command : commands) {
        // The last form puts an argument before --help and names a store as well: asking for help
        // wins over whatever is wrong with the other arguments, and still touches no store.
        for (const std::vector<std::string>& args : {std::vector<std::string>{command, "--help"},
                                                     {command, "-h"},
                                                     {"--help", command},
                                                     {"--store", store, command, "x", "--help"}}) {
            const std::string what = ::testing::PrintToString(args);
            const CliResult result = Run(args);
            EXPECT_EQ(result.exitCode, 0) << what << ": " << result.err;
            EXPECT_EQ(result.err, "") << what;
            // Compared from the start of the output, with the command's name after the global
            // option, so the general help cannot pass for a command's own.
            EXPECT_EQ(result.out.rfind("usage: kesmaterial [--store PATH] " + command, 0), 0u)
                << what << ": " << result.out;
            EXPECT_EQ(result.out.find("commands:"), std::string::npos) << what;
        }
    }
    // All forms above name or could reach this store or the default one; neither may exist after
    // asking for help.
    EXPECT_FALSE(StoreExists(store));
    EXPECT_FALSE(std::filesystem::exists(Temp(".local")));
    // After "--" a "--help" is an argument like any other: here a material name.
    ASSERT_EQ(RunOn(store, {"init"}).exitCode, 0);
    // With the separator, "--help" reaches the lookup as a name. The answer is the number 0 and no
    // usage text.
    EXPECT_EQ(RunOn(store, {"density", "--", "--help"}).out, "0\n");
}

TEST_F(CliStoreTest, HelpThatCannotBeWrittenFails) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"list", "--help"}}) {
        // Covers a device that is always full, a closed standard output and a pipe whose reader is
        // gone. A program that does not check its writes would exit with 0 in such cases, and a
        // script would take missing text for success.
        for (const Output output : {Output::DevFull, Output::Closed, Output::BrokenPipe}) {
            const CliResult result = Run(args, "", {}, {.output = output});
            // Help fails like any other output here: status 3 and one line, though no store is
            // involved.
            EXPECT_EQ(result.exitCode, 3) << ::testing::PrintToString(args);
            ExpectOneErrorLine(result);
            EXPECT_NE(result.err.find("cannot write the output"), std::string::npos) << result.err;
        }
    }
}

TEST_F(CliStoreTest, UsageErrorsExitWithOne) {
    const auto store = NewStore("store.db");
    // Covers an unknown command, an option without its value, an unknown option, too few and too
    // many arguments, and repeated global options. The repeats mix both spellings, --store=PATH
    // and --store PATH, as well as --help and -h.
    const std::vector<std::vector<std::string>> cases = {
        {"frobnicate"},
        {"--store"},
        {"--verbose", "dump"},
        {"--store", store, "load"},
        {"--store", store, "load", "a", "b"},
        {"--store", store, "dump", "extra"},
        // A global option given twice: which one was meant is not for the program to guess.
        {"--store", store, "--store", NewStore("other.db"), "dump"},
        {"--store=" + store, "--store", store, "dump"},
        {"--help", "-h"},
        {"--version", "--version"},
    };
    for (const auto& args : cases) {
        const CliResult result = Run(args);
        EXPECT_EQ(result.exitCode, 1) << ::testing::PrintToString(args);
        ExpectOneErrorLine(result);
        // A usage error must keep standard output empty, so that a script reading it does not take
        // a message for data.
        EXPECT_EQ(result.out, "");
    }
#ifdef KES_WITH_MANAGE
    // Without a command it opens the management dialog, which needs a display.
    constexpr int kNoCommand = 3;
#else
    // A build without the dialog has no command to fall back on.
    constexpr int kNoCommand = 1;
#endif
    // Naming a store is not a command, so both command lines must end the same way.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--store", store}}) {
        // Both display variables are removed, not set to something else. On a desktop machine a
        // build with the dialog would otherwise open it and wait for the user.
        const CliResult noCommand =
            Run(args, "", {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
        EXPECT_EQ(noCommand.exitCode, kNoCommand) << ::testing::PrintToString(args);
        ExpectOneErrorLine(noCommand);
        EXPECT_EQ(noCommand.out, "");
    }
    // Checked once for all the runs above: neither the store they name nor the default one below
    // HOME may have been made by a wrong command line.
    EXPECT_FALSE(StoreExists(store));
    EXPECT_FALSE(std::filesystem::exists(Temp(".local")));
    const CliResult help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("load [--no-check] FILE"), std::string::npos);
    // --version answers before any store is looked for.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--version"}, {"--store", store, "--version"}}) {
        const CliResult version = Run(args);
        EXPECT_EQ(version.exitCode, 0) << version.err;
        // The version is a string literal joined to its neighbours by the preprocessor, so the
        // whole line, including its newline, is compared.
        EXPECT_EQ(version.out, "kesmaterial " KES_PROJECT_VERSION "\n");
        EXPECT_EQ(version.err, "");
    }
    EXPECT_FALSE(StoreExists(store));
}

// The standard catalogue with user materials: 甲, Ab and ab of the air-duct type (names are
// compared case-sensitively, and a number may hold several points) and one fire-proof wrap.
Json DocumentWithUserMaterials() {
    Json document = Json::parse(StandardCatalogueDocument());
    // Builds one serial from a small number that sets both id and GUID: n = 1 gives id 90001 and a
    // GUID ending in 000000000001. Numbers have to differ, or the document itself would hold
    // duplicates.
    const auto record = [](int n, const std::string& name, const char* density) {
        // A GUID takes 36 characters, 24 for the fixed part and 12 for the padded number, plus the
        // closing zero, so 40 is enough.
        char guid[40];
        std::snprintf(guid, sizeof guid, "00000000-0000-4000-8000-%012d", n);
        return Json{{"id", 90000 + n},
                    {"guid", guid},
                    {"product", 1},
                    {"shape", 1},
                    {"image", 1},
                    {"values",
                     {{"11", name}, {"12", "AB"}, {"13", density}, {"14", "50"}, {"15", "0.09"}}}};
    };
    // Library 0 is the user's and library 1 the system's. The tests address the two definitions
    // added here as dpds[0] and dpds[1], which holds as long as the standard catalogue brings no
    // user definitions of its own.
    Json& user = document["libraries"][0];
    user["dpds"].push_back(
        {{"name", "风管管材"},
         {"properties", Json::array()},
         {"products", Json::array()},
         {"serials", {record(1, "甲", "1.2.3"), record(2, "Ab", "7"), record(3, "ab", "7")}}});
    // The record is made for the air-duct type, so product and values are replaced as a whole for
    // the wrap: its properties are 41 to 44, and keys 11 to 15 must not stay behind.
    Json wrap = record(4, "我的包覆", "96");
    wrap["product"] = 4;
    wrap["values"] = {{"41", "我的包覆"}, {"42", "MW"}, {"43", "96"}, {"44", "1"}};
    user["dpds"].push_back({{"name", "防火包覆材料"},
                            {"properties", Json::array()},
                            {"products", Json::array()},
                            {"serials", {wrap}}});
    return document;
}

// Each document breaks one thing that no editor lets happen and that later commands trip
// over: load names the place and changes nothing; load --no-check loads it as it is.
TEST_F(CliStoreTest, LoadRefusesWhatTheEditorWouldNotAcceptAndNamesThePlace) {
    // Has to be the GUID of the first serial of the system library's first definition, as the
    // expected message of the first case gives exactly that place.
    const std::string steelGuid = "2df04d65-1d87-4aef-b8ae-a75168ebc739";
    // The return type is spelled out because a lambda would otherwise return a copy of the Json,
    // and the changes made through it would be lost.
    const auto serial = [](Json& d, std::size_t dpd, std::size_t i) -> Json& {
        return d["libraries"][0]["dpds"][dpd]["serials"][i];
    };
    // Starts from a new valid document for every case, so that each one holds a single fault and
    // the message can only come from that.
    const auto edited = [](const std::function<void(Json&)>& change) {
        Json document = DocumentWithUserMaterials();
        change(document);
        return document.dump();
    };
    // Edits the serialised text, as a Json object cannot hold one key twice. dump() writes no
    // blanks, hence the compact search text. Only the first match is replaced: "{" is the
    // document's own brace, and "12":"AB" that of the first user record.
    const auto withText = [](const std::string& from, const std::string& to) {
        std::string text = DocumentWithUserMaterials().dump();
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    const std::string base = "libraries[0].dpds[0].serials";
    struct Case {
        const char* fault;
        std::string document;
        // Only the start is compared, so a case can leave out the rest of a long message, as the
        // one with the blank in an abbreviation does.
        std::string problem;  // the start of the problem line after "cannot load standard input: "
    };
    // A duplicate is reported at the later place in the document and names the earlier one in
    // brackets. That is why the first case, which changes a user record, expects the message at
    // libraries[1]: the user library comes first.
    const std::vector<Case> cases = {
        {"a user record with a system material's GUID",
         edited([&](Json& d) { serial(d, 0, 1)["guid"] = steelGuid; }),
         "libraries[1].dpds[0].serials[0].guid: duplicate GUID '" + steelGuid + "' (also at " +
             base + "[1])"},
        {"two user records with one GUID",
         edited([&](Json& d) { serial(d, 0, 2)["guid"] = serial(d, 0, 0)["guid"]; }),
         base + "[2].guid: duplicate GUID '00000000-0000-4000-8000-000000000001' (also at " + base +
             "[0])"},
        {"a user material of a product its type does not have",
         edited([&](Json& d) { serial(d, 0, 1)["product"] = 4; }),
         base + "[1]: product 4 is none of the material type '风管管材''s"},
        {"a user definition named after no type",
         edited([](Json& d) { d["libraries"][0]["dpds"][1]["name"] = "防火材料"; }),
         "libraries[0].dpds[1].serials[0]: the definition '防火材料' is named after no material "
         "type"},
        {"a GUID that is no GUID", edited([&](Json& d) { serial(d, 0, 1)["guid"] = "not a guid"; }),
         base + "[1].guid: 'not a guid' is not a GUID (8-4-4-4-12 hexadecimal digits)"},
        {"one GUID in two letter cases", edited([&](Json& d) {
             // The two spellings differ in letter case and braces but name one GUID. They must be
             // compared in the common form, which is also the form the message shows.
             serial(d, 0, 2)["guid"] = "00000000-0000-4000-8000-00000000000A";
             serial(d, 1, 0)["guid"] = "{00000000-0000-4000-8000-00000000000a}";
         }),
         "libraries[0].dpds[1].serials[0].guid: duplicate GUID "
         "'00000000-0000-4000-8000-00000000000a' (also at " +
             base + "[2])"},
        {"an empty GUID", edited([&](Json& d) { serial(d, 1, 0)["guid"] = ""; }),
         "libraries[0].dpds[1].serials[0].guid: empty"},
        {"a member twice in a record's values",
         withText("\"12\":\"AB\"", "\"12\":\"X\",\"12\":\"AB\""),
         base + "[0].values: duplicate member \"12\""},
        {"a member twice in the document", withText("{", "{\"version\":1,"),
         "document: duplicate member \"version\""},
        {"no library User", edited([](Json& d) { d["libraries"][0]["name"] = "user"; }),
         "libraries: no library \"User\""},
        {"no DPC 材质", edited([](Json& d) { d["libraries"][0]["dpcs"][0]["name"] = "材料"; }),
         "libraries[0].dpcs: no DPC \"材质\""},
        {"the DPC names a library that is not there",
         edited([](Json& d) { d["libraries"][0]["dpcs"][0]["includes"] = {"Standard"}; }),
         "libraries[0].dpcs: the DPC \"材质\" includes the library 'Standard'"},
        {"the DPC includes no library",
         edited([](Json& d) { d["libraries"][0]["dpcs"][0]["includes"] = Json::array(); }),
         base + "[0]: the definition '风管管材' is named after no material type"},
        {"an empty name", edited([&](Json& d) { serial(d, 0, 1)["values"]["11"] = ""; }),
         base + "[1].values[\"11\"]: 名称 '': " + kes::testing::kEmptyNameText},
        {"a name twice in a type", edited([&](Json& d) { serial(d, 0, 2)["values"]["11"] = "甲"; }),
         base + "[2].values[\"11\"]: 名称 '甲': 材料已经存在 (" + base + "[0] has that name)"},
        {"a forbidden character in a name",
         edited([&](Json& d) { serial(d, 0, 0)["values"]["11"] = "a/b"; }),
         base + "[0].values[\"11\"]: 名称 'a/b': 名字不能包含下列任何字符：\\/:*?\"<>|"},
        {"a blank in an abbreviation",
         edited([&](Json& d) { serial(d, 0, 0)["values"]["12"] = "A B"; }),
         base + "[0].values[\"12\"]: 缩写 'A B': 名字不能包含下列任何字符："},
        {"a number that is no number",
         edited([&](Json& d) { serial(d, 0, 1)["values"]["13"] = "abc"; }),
         base + "[1].values[\"13\"]: 密度(kg/m³) 'abc': " + kes::testing::kNotNumericText},
        {"a number of 0", edited([&](Json& d) { serial(d, 0, 1)["values"]["15"] = "0"; }),
         base + "[1].values[\"15\"]: 粗糙度(mm) '0': " + kes::testing::kOutOfRangeText},
        {"a value missing", edited([&](Json& d) { serial(d, 0, 1)["values"].erase("14"); }),
         base + "[1].values[\"14\"]: 导热系数(W/(m·K)) '': " + kes::testing::kNotNumericText},
        {"a fire-proof wrap whose fire flag is 0",
         edited([&](Json& d) { serial(d, 1, 0)["values"]["44"] = "0"; }),
         std::string("libraries[0].dpds[1].serials[0].values[\"44\"]: 防火 '0': ") +
             kes::testing::kOutOfRangeText},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // Each case needs a store of its own, because the previous one ended by loading its faulty
        // document with --no-check.
        const auto store = Temp("store" + std::to_string(++n) + ".db");
        // Loading the unchanged document shows that it passes the check, so a refusal below comes
        // from the change alone. It also gives the snapshot user materials that could be lost.
        ASSERT_EQ(RunOn(store, {"load", "-"}, DocumentWithUserMaterials().dump()).exitCode, 0);
        const std::string before = StoreSnapshot(store);
        const CliResult refused = RunOn(store, {"load", "-"}, c.document);
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err.rfind("kesmaterial: cannot load standard input: " + c.problem, 0), 0u)
            << refused.err;
        EXPECT_EQ(StoreSnapshot(store), before);
        // The same bytes that were just refused must now load, which shows that the check alone
        // stood in the way. It comes after the snapshot comparison because it does change the
        // store.
        const CliResult asItIs = RunOn(store, {"load", "--no-check", "-"}, c.document);
        EXPECT_EQ(asItIs.exitCode, 0) << asItIs.err;
    }
}

// A GUID in upper case or braces is loaded in the store's form.
TEST_F(CliStoreTest, LoadBringsGuidsToTheStoresForm) {
    // The braces and upper-case FF are valid input, so the load is run with the check on and must
    // succeed.
    Json document = DocumentWithUserMaterials();
    document["libraries"][0]["dpds"][0]["serials"][0]["guid"] =
        "{00000000-0000-4000-8000-0000000000FF}";
    const auto store = NewStore("store.db");
    const CliResult loaded = RunOn(store, {"load", "-"}, document.dump());
    ASSERT_EQ(loaded.exitCode, 0) << loaded.err;
    const std::string dump = RunOn(store, {"dump"}).out;
    EXPECT_NE(dump.find("\"00000000-0000-4000-8000-0000000000ff\""), std::string::npos);
    // Makes sure that the given spelling is gone from the whole dump, not merely joined by the
    // lower-case one.
    EXPECT_EQ(dump.find("0000000000FF"), std::string::npos);
}

// Three faults in two records have to give three lines in document order, and a summary after
// them. The load must not stop at the first problem.
TEST_F(CliStoreTest, LoadNamesEveryProblemOnALineOfItsOwn) {
    Json document = DocumentWithUserMaterials();
    // A reference into the document, so the edits below change what is sent.
    Json& serials = document["libraries"][0]["dpds"][0]["serials"];
    // The line break inside the name would split the message, so the expected text shows it
    // escaped as \n and the error remains one line.
    serials[0]["values"]["11"] = "名\n称";
    serials[0]["values"]["13"] = "-1";
    serials[2]["values"]["12"] = "";
    const auto store = NewStore("store.db");
    const CliResult result = RunOn(store, {"load", "-"}, document.dump());
    EXPECT_EQ(result.exitCode, 2);
    const std::string prefix =
        "kesmaterial: cannot load standard input: libraries[0].dpds[0].serials";
    // The whole error output is compared, which fixes order and count as well: record 0 with its
    // name and then its density, record 2 with its abbreviation, then the summary with the number
    // 3.
    EXPECT_EQ(result.err,
              prefix +
                  "[0].values[\"11\"]: 名称 '名\\n称': 名字不能包含下列任何字符：\\/:*?\"<>|；"
                  "也不能包含空格、控制字符或零宽字符，不能以空白开头或结尾（此处有换行符 "
                  "U+000A）\n" +
                  prefix +
                  "[0].values[\"13\"]: 密度(kg/m³) '-1': " + kes::testing::kOutOfRangeText + "\n" +
                  prefix + "[2].values[\"12\"]: 缩写 '': " + kes::testing::kEmptyNameText +
                  "\n"
                  "kesmaterial: standard input: 3 problems, nothing loaded "
                  "(load --no-check loads it as it is)\n");
    EXPECT_TRUE(LeftNoStore(store));
}

TEST_F(CliStoreTest, AStoreThatCannotBeOpenedExitsWithThreeAndIsLeftAsItWas) {
    if (TestStores::OnServer()) GTEST_SKIP() << "files that are no store";
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The empty file matters most: it must count as something that is no store, not as a free
    // place to create one in.
    const std::vector<Case> cases = {
        {"text.db", "not a store\n"}, {"empty.db", ""}, {"garbage.db", std::string(4096, '\x01')}};
    WriteBytes(Temp("doc.json"), kDocument);
    for (const Case& c : cases) {
        const auto store = Temp(c.name);
        WriteBytes(store, c.bytes);
        // A reading and a writing command run on the same file one after the other, so the load
        // also meets whatever the dump left.
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"dump"}, {"load", Temp("doc.json").string()}}) {
            const CliResult result = RunOn(store, command);
            EXPECT_EQ(result.exitCode, 3) << c.name;
            ExpectOneErrorLine(result);
            EXPECT_NE(result.err.find(store), std::string::npos) << result.err;
            EXPECT_EQ(result.out, "");
            // The snapshot is compared with the bytes written above, which shows that the file was
            // neither converted nor emptied, even by the load.
            EXPECT_EQ(StoreSnapshot(store), c.bytes) << c.name;
        }
    }
}

TEST_F(CliStoreTest, ALoadIntoAReadOnlyStoreExitsWithThreeAndChangesNothing) {
    if (TestStores::OnServer())
        GTEST_SKIP() << "a file nobody may write (the server's read-only role: CliServerStoreTest)";
    const auto store = MadeStore("store.db");
    // The immutable flag stops even the superuser, whom permission bits would not. Setting it
    // needs privileges and a file system that supports it, so the test is skipped where the call
    // fails.
    if (std::system(("chattr +i '" + store + "' 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP()
            << "chattr +i is not available here, so a file root cannot write is not either";
    }
    const std::string before = StoreSnapshot(store);
    const CliResult result = RunOn(store, {"load", "-"}, kDocument);
    // Cleared directly after the run and before any check, because a file with the flag set cannot
    // be deleted and the temporary folder could not be cleaned up.
    std::system(("chattr -i '" + store + "'").c_str());
    EXPECT_EQ(result.exitCode, 3);
    ExpectOneErrorLine(result);
    EXPECT_NE(result.err.find("read-only"), std::string::npos) << result.err;
    EXPECT_EQ(StoreSnapshot(store), before);
}

// A reading command on a path where no store is (a typo, say) makes none: one line that
// names the path and init, exit status 3, whether the path came from --store or from
// $KESMATERIAL_STORE.
TEST_F(CliStoreTest, ReadingCommandsOnAMissingPathMakeNoStore) {
    if (TestStores::OnServer()) GTEST_SKIP() << "a server's first use sets its store up";
    // These commands read and do not write. A new reading command belongs in this list, so that a
    // mistyped path does not make a store for it.
    const std::vector<std::vector<std::string>> commands = {
        {"types"},
        {"list", "风管管材"},
        {"show", "2df04d65-1d87-4aef-b8ae-a75168ebc739"},
        {"names", "管材"},
        {"density", "镀锌钢板(系统)"},
        {"short", "镀锌钢板(系统)"},
        {"find", "钢"},
        {"dump"},
        {"export"},
        {"export", "--csv", "--type", "风管管材"},
    };
    // The second place lies in folders that do not exist either. It must give the same message,
    // not an error from the file system about the folder.
    for (const std::string& place : {Temp("typo.kes").string(), Temp("no/folder/x.db").string()}) {
        for (const std::vector<std::string>& command : commands) {
            for (const bool fromEnvironment : {false, true}) {
                const std::string what = ::testing::PrintToString(command) + " at " + place +
                                         (fromEnvironment ? " from the variable" : "");
                const CliResult result = fromEnvironment
                                             ? Run(command, "", {{"KESMATERIAL_STORE", place}})
                                             : RunOn(place, command);
                EXPECT_EQ(result.exitCode, 3) << what << ": " << result.err;
                EXPECT_EQ(result.out, "") << what;
                ExpectOneErrorLine(result);
                // The line is compared in full, since it contains a command the user can copy: it
                // repeats the path so that init makes the store where it was looked for.
                EXPECT_EQ(result.err, "kesmaterial: no store at '" + place +
                                          "' (kesmaterial --store '" + place +
                                          "' init makes one)\n")
                    << what;
                EXPECT_FALSE(std::filesystem::exists(place)) << what;
                // SQLite keeps its rollback journal beside the database under this suffix, so a
                // file of that name would show that opening for writing had begun.
                EXPECT_FALSE(std::filesystem::exists(place + "-journal")) << what;
            }
        }
    }
    // The missing path must not make the program fall back to the default store. It has to be
    // checked before the next command, which does make that one.
    EXPECT_FALSE(std::filesystem::exists(Temp(".local")));
    // The default store is still made at its first use, by a reading command too.
    EXPECT_EQ(Run({"types"}).exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(Temp(".local/share/kesmaterial/store.db")));
}

// init makes the standard catalogue where no store is, and never writes over a store or
// over anything else that is there.
TEST_F(CliStoreTest, InitMakesAStoreOnlyWhereNoneIs) {
    const auto store = NewStore("made.db");
    const CliResult made = RunOn(store, {"init"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(made.out + made.err, "");
    EXPECT_EQ(Json::parse(RunOn(store, {"dump"}).out), Json::parse(StandardCatalogueDocument()));

    // Adds a material that the standard catalogue does not have. Without it, a second init that
    // wrote the catalogue over the store could leave the same content and go unnoticed.
    ASSERT_EQ(RunOn(store, {"new", "风管管材", "名称=留下"}).exitCode, 0);
    const std::string before = StoreSnapshot(store);
    const CliResult again = RunOn(store, {"init"});
    EXPECT_EQ(again.exitCode, 2);
    ExpectOneErrorLine(again);
    EXPECT_NE(again.err.find("a store is already at"), std::string::npos) << again.err;
    EXPECT_EQ(StoreSnapshot(store), before);

    const CliResult extra = RunOn(store, {"init", "x"});
    // An extra argument is a usage error with status 1 even though a store is there, which alone
    // would give 2.
    EXPECT_EQ(extra.exitCode, 1);
    ExpectOneErrorLine(extra);
    EXPECT_EQ(StoreSnapshot(store), before);

    // Returns instead of skipping, because the checks above have already run and count on a server
    // too.
    if (TestStores::OnServer()) return;
    // Something that is no store stays as it is.
    const std::filesystem::path other = Temp("notes.txt");
    WriteBytes(other, "not a store\n");
    const CliResult onFile = RunOn(other.string(), {"init"});
    // The status differs from the one for an existing store: 2 says that a store is in the way, 3
    // that the file there is none.
    EXPECT_EQ(onFile.exitCode, 3) << onFile.err;
    ExpectOneErrorLine(onFile);
    EXPECT_EQ(ReadBytes(other), "not a store\n");
    // The place may come from the environment, and the default's folder is made.
    EXPECT_EQ(Run({"init"}, "", {{"KESMATERIAL_STORE", Temp("env.db").string()}}).exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(Temp("env.db")));
    EXPECT_EQ(Run({"init"}).exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(Temp(".local/share/kesmaterial/store.db")));
}

// A type whose system definition holds no records has no id and no name: a material made
// there could never be shown or deleted again, so new refuses it and saves nothing.
TEST_F(CliStoreTest, ATypeWithoutSystemMaterialsTakesNoNewMaterial) {
    // Copies the only system definition and empties it, so the new one has the shape of a real
    // type but no serial from which an id or name could be taken.
    Json document = Json::parse(kDocument);
    Json empty = document["libraries"][1]["dpds"][0];
    empty["name"] = "空类型";
    empty["serials"] = Json::array();
    empty["products"] = Json::array();
    // The copy still carries property id 2 of the original definition, so it gets another one to
    // keep the two apart.
    empty["properties"][0]["id"] = 3;
    document["libraries"][1]["dpds"].push_back(empty);
    const auto store = NewStore("store.db");
    const CliResult load = RunOn(store, {"load", "--no-check", "-"}, document.dump());
    ASSERT_EQ(load.exitCode, 0) << load.err;
    const CliResult types = RunOn(store, {"types"});
    // Asserted, because the rest of the test means nothing unless the type is listed with this
    // line and can be addressed.
    ASSERT_NE(types.out.find("0\t\t0\t0\n"), std::string::npos) << types.out;
    const std::string before = StoreSnapshot(store);

    const CliResult result = RunOn(store, {"new", ""});
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_EQ(result.out, "");
    ExpectOneErrorLine(result);
    EXPECT_NE(result.err.find("takes no new material"), std::string::npos) << result.err;
    EXPECT_EQ(StoreSnapshot(store), before);
    // The listing as well as the snapshot is compared, so a material that was counted but not
    // shown would be noticed.
    EXPECT_EQ(RunOn(store, {"types"}).out, types.out);
}

// A global option after the command, and a command's option given twice, are usage errors
// that say so; nothing is run and no store is made.
TEST_F(CliStoreTest, MisplacedAndRepeatedOptionsAreUsageErrorsThatSaySo) {
    const auto store = NewStore("store.db");
    struct Case {
        std::vector<std::string> args;  // after --store STORE
        std::string problem;            // what the error line starts with after "kesmaterial: "
    };
    // Options that take a value are repeated with both spellings, and twice with the same value: a
    // repeat is an error even when the two agree. For a misplaced --store the message repeats the
    // command that was given.
    const std::vector<Case> cases = {
        {{"dump", "--store", "other.db"},
         "--store goes before the command: kesmaterial --store PATH dump"},
        {{"list", "风管管材", "--store=other.db"},
         "--store goes before the command: kesmaterial --store PATH list"},
        {{"new", "风管管材", "--store", "x"}, "--store goes before the command"},
        {{"load", "--no-check", "--no-check", "x.json"}, "--no-check given twice"},
        {{"names", "管材", "--water", "--water"}, "--water given twice"},
        {{"import", "x.json", "--dry-run", "--dry-run"}, "--dry-run given twice"},
        {{"import", "x.json", "--on-conflict", "skip", "--on-conflict=skip"},
         "--on-conflict given twice"},
        {{"export", "--csv", "--csv", "--type", "风管管材"}, "--csv given twice"},
        {{"manage", "--view", "--view"}, "--view given twice"},
        {{"manage", "--type", "风管管材", "--type", "保温材料"}, "--type given twice"},
    };
    // The files named in the arguments do not exist. The expected message is about the option, so
    // the command line has to be judged before any of them is opened.
    for (const Case& c : cases) {
        const std::string what = ::testing::PrintToString(c.args);
        const CliResult result = RunOn(store, c.args);
        EXPECT_EQ(result.exitCode, 1) << what << ": " << result.err;
        EXPECT_EQ(result.out, "") << what;
        ExpectOneErrorLine(result);
        EXPECT_EQ(result.err.rfind("kesmaterial: " + c.problem, 0), 0u)
            << what << ": " << result.err;
        EXPECT_FALSE(StoreExists(store)) << what;
    }
    // After "--" it is an argument like any other: here a material name.
    EXPECT_EQ(RunOn(store, {"new", "风管管材", "--", "--store"}).exitCode, 1);
    // The command line is wrong, so it ends with 1 before a store is made, although new is a
    // command that may make one.
    EXPECT_FALSE(StoreExists(store));
}

// A record that cannot be read (written by hand, by another program or by a damaged disk) is
// left out with a warning naming it, and every command serves the rest of the store: the
// lookups, saves, and a dump that loads again. `delete GUID` removes it.
TEST_F(CliStoreTest, ARecordThatCannotBeReadIsLeftOutAndDeleteRemovesIt) {
    const auto store = NewStore("store.db");
    struct Damage {
        const char* sql;  // {G}: the GUID of the material it damages
        const char* says;
    };
    // Each statement breaks one record in another way: the last character of its stored values is
    // cut off, it points to a definition that is not there, or it takes an id that a property
    // already has.
    const Damage damages[] = {
        {"UPDATE serials SET vals = substr(vals, 1, length(vals) - 1) WHERE guid = '{G}'",
         "its values are unreadable"},
        {"UPDATE serials SET dpd = 99999 WHERE guid = '{G}'", "it belongs to no definition"},
        {"UPDATE serials SET id = (SELECT min(id) FROM properties) WHERE guid = '{G}'",
         "its id is a property's or a product's"},
    };
    // Kept in step with damages: entry i is the GUID of the material that statement i broke, and
    // the checks below rely on that.
    std::vector<std::string> damaged;
    for (const Damage& damage : damages) {
        const CliResult made = RunOn(store, {"new", "风管管材", "密度=5"});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        // new prints the GUID and a newline; the last character is cut off to leave the GUID
        // alone.
        damaged.push_back(made.out.substr(0, made.out.size() - 1));
        std::string sql = damage.sql;
        sql.replace(sql.find("{G}"), 3, damaged.back());
        // Done inside the loop, so the next new already works on a store with a broken record and
        // has to succeed there.
        TestStores::Damage(store, sql);
    }
    // An intact material of the same type, made after the damage. It stands for the rest of the
    // store in the commands below.
    const CliResult kept = RunOn(store, {"new", "风管管材", "名称=完好"});
    ASSERT_EQ(kept.exitCode, 0) << kept.err;
    const std::string keptGuid = kept.out.substr(0, kept.out.size() - 1);

    const CliResult list = RunOn(store, {"list", "风管管材"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_NE(list.out.find(keptGuid), std::string::npos) << list.out;
    std::vector<std::string> warnings;
    std::istringstream lines(list.err);
    for (std::string line; std::getline(lines, line);) warnings.push_back(line);
    // One warning for each broken record and no more; a warning about an intact record or a
    // repeated one would change the count.
    EXPECT_EQ(warnings.size(), std::size(damages)) << list.err;
    for (std::size_t i = 0; i < std::size(damages); ++i) {
        EXPECT_EQ(list.out.find(damaged[i]), std::string::npos) << damages[i].says;
        // Looks the warning up by GUID, so the order in which the program reports the records does
        // not matter.
        const auto line = std::find_if(warnings.begin(), warnings.end(), [&](const auto& text) {
            return text.find("GUID '" + damaged[i] + "'") != std::string::npos;
        });
        // Has to be an ASSERT, because the lines below dereference the iterator.
        ASSERT_NE(line, warnings.end()) << damages[i].says << "\n" << list.err;
        EXPECT_EQ(line->rfind("kesmaterial: warning: ", 0), 0u) << *line;
        EXPECT_NE(line->find("record "), std::string::npos) << *line;
        EXPECT_NE(line->find(damages[i].says), std::string::npos) << *line;
    }

    // The rest of the store serves every command.
    EXPECT_EQ(RunOn(store, {"show", keptGuid}).exitCode, 0);
    const CliResult added = RunOn(store, {"new", "风管管材", "名称=又一个"});
    EXPECT_EQ(added.exitCode, 0) << added.err;
    EXPECT_EQ(RunOn(store, {"set", keptGuid, "密度=6"}).exitCode, 0);
    const CliResult moved = RunOn(store, {"move", keptGuid, "last"});
    EXPECT_EQ(moved.exitCode, 0) << moved.err;
    const CliResult copied = RunOn(store, {"copy", keptGuid});
    EXPECT_EQ(copied.exitCode, 0) << copied.err;
    // Reads back the value that set wrote, 6 where it was not given before, which shows that
    // saving works with broken records beside it. The name carries the suffix that marks a user's
    // material.
    EXPECT_EQ(RunOn(store, {"density", "完好(用户)"}).out, "6\n");

    // delete has to accept a GUID in braces and upper case also for a record it cannot read in
    // full.
    const std::string spelled = UpperCase("{" + damaged[0] + "}");  // another spelling of it
    const CliResult removed = RunOn(store, {"delete", spelled});
    EXPECT_EQ(removed.exitCode, 0) << removed.err;
    // A second delete finds nothing, which shows that the first one removed the record and did not
    // just silence its warning.
    EXPECT_EQ(RunOn(store, {"delete", damaged[0]}).exitCode, 2);
    const CliResult after = RunOn(store, {"types"});
    // Only the deleted record's warning is gone; the next one is still reported, so delete touched
    // no other broken record.
    EXPECT_EQ(after.err.find(damaged[0]), std::string::npos) << after.err;
    EXPECT_NE(after.err.find(damaged[1]), std::string::npos) << after.err;

    const CliResult dump = RunOn(store, {"dump"});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    // The dump leaves out the two records that are still broken, so it passes the check of a plain
    // load. Loading replaces what the store held.
    const CliResult load = RunOn(store, {"load", "-"}, dump.out);
    EXPECT_EQ(load.exitCode, 0) << load.err;
    const CliResult reloaded = RunOn(store, {"dump"});
    // No warnings are left, since the broken records went with the old content, and equal dumps
    // show that nothing readable was lost on the way.
    EXPECT_EQ(reloaded.err, "");
    EXPECT_EQ(reloaded.out, dump.out);
}

}  // namespace
}  // namespace clitest
