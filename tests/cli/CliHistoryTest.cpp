// kesmaterial history and restore on either backend: the entries one material's changes
// leave (who, action, old and new values, places), what restore brings back, and what
// neither command may do.

#include <pwd.h>
#include <unistd.h>

#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "CliRunner.h"
#include "kes/testing/TestServer.h"

namespace clitest {
namespace {

using kes::testing::TestServer;

// A system material of the standard catalogue's air-duct type (镀锌钢板).
const std::string kSteelGuid = "2df04d65-1d87-4aef-b8ae-a75168ebc739";

// An empty text gives no lines, and the newline that ends the last line adds no empty one, so the
// size of the result is the number of entries a command printed.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Splits on raw tabs only and undoes no escapes: a tab inside a value has to arrive as a backslash
// and a t, or the entry would split into too many fields.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    // getline yields nothing after a final tab, so the empty last field is put back here: "a\t"
    // gives {"a", ""}. Without it an entry with an empty WHAT, such as a load's, would have four
    // fields and entry[4] would be out of range.
    if (!line.empty() && line.back() == '\t') fields.emplace_back();
    return fields;
}

class CliHistoryTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        m_store = MadeStore("store.db");
    }

    // The GUID is the first line a command printed. The status is checked with EXPECT because
    // ASSERT cannot be used in a function that returns a value; the test then goes on with
    // whatever was printed.
    std::string Guid(const CliResult& made) const {
        EXPECT_EQ(made.exitCode, 0) << made.err;
        return made.out.substr(0, made.out.find('\n'));
    }

    // Who the entries of this test's saves must name: the login and host on a file, the
    // role the server sees on a server.
    std::string Who() const {
        if (TestStores::OnServer()) return TestServer::ValueAt(m_store, "SELECT session_user");
        // The buffer starts zeroed and gethostname is told of one byte less, so the name stays
        // terminated even when it is cut short.
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        return std::string(::getpwuid(::geteuid())->pw_name) + "@" + host;
    }

    // Runs history with the given arguments and splits each line into revision, time, who, action
    // and WHAT, in the order printed, oldest first. A failed command is recorded as a test failure
    // and whatever it printed is still returned.
    std::vector<std::vector<std::string>> History(const std::vector<std::string>& args = {}) {
        std::vector<std::string> command = {"history"};
        command.insert(command.end(), args.begin(), args.end());
        const CliResult result = RunOn(m_store, command);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        std::vector<std::vector<std::string>> entries;
        for (const std::string& line : Lines(result.out)) entries.push_back(Fields(line));
        return entries;
    }

    std::string m_store;
};

TEST_F(CliHistoryTest, EachSaveOfAMaterialIsOneEntryWithWhoWhatAndItsOldAndNewValues) {
    const std::string guid =
        Guid(RunOn(m_store, {"new", "风管管材", "名称=试验钢", "缩写=GI", "密度=7000"}));
    // The two neighbours give the move below somewhere to go: the material starts at place 1 of
    // three, so "last" is recorded as 1 → 3. Their own entries must not show up when history is
    // asked for the one GUID.
    Guid(RunOn(m_store, {"new", "风管管材", "名称=邻居"}));
    Guid(RunOn(m_store, {"new", "风管管材", "名称=末位"}));
    ASSERT_EQ(RunOn(m_store, {"set", guid, "密度=7100", "缩写=SJ"}).exitCode, 0);
    ASSERT_EQ(RunOn(m_store, {"set", guid, "密度=7200"}).exitCode, 0);
    // Refused by the value check: no save, no entry.
    ASSERT_EQ(RunOn(m_store, {"set", guid, "密度=abc"}).exitCode, 2);
    ASSERT_EQ(RunOn(m_store, {"move", guid, "last"}).exitCode, 0);
    ASSERT_EQ(RunOn(m_store, {"delete", guid}).exitCode, 0);

    // The GUID still selects its entries after the material is deleted. Five remain: new, two
    // sets, move and delete.
    const auto entries = History({guid});
    ASSERT_EQ(entries.size(), 5u);
    struct Expected {
        const char* action;
        const char* what;  // the start of WHAT
    };
    // A set lists only what changed, and not in the order of the arguments: 密度 was given before
    // 缩写, yet 缩写 comes first. An empty old or new value leaves just the spaces around the arrow.
    const Expected expected[] = {
        {"new", "名称:  → 试验钢; 缩写:  → GI; 密度:  → 7000"},
        {"set", "缩写: GI → SJ; 密度: 7000 → 7100"},
        {"set", "密度: 7100 → 7200"},
        {"move", "位置: 1 → 3"},
        {"delete", "名称: 试验钢 → ; 缩写: SJ → ; 密度: 7200 → "},
    };
    // Starting from 0 also demands that the first revision be positive.
    long long revision = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        ASSERT_EQ(entries[i].size(), 5u) << i;
        EXPECT_GT(std::stoll(entries[i][0]), revision) << "revisions grow with every save";
        revision = std::stoll(entries[i][0]);
        EXPECT_TRUE(std::regex_match(
            entries[i][1], std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z")))
            << entries[i][1];
        EXPECT_EQ(entries[i][2], Who());
        EXPECT_EQ(entries[i][3], expected[i].action) << i;
        // rfind with position 0 can match only at the very start, so this tests for a prefix;
        // properties listed after it are not compared.
        EXPECT_EQ(entries[i][4].rfind(expected[i].what, 0), 0u) << entries[i][4];
    }

    // Back as it was right after the first set, with its GUID, where it was deleted.
    const std::string firstSet = entries[1][0];
    const CliResult restored = RunOn(m_store, {"restore", guid, firstSet});
    ASSERT_EQ(restored.exitCode, 0) << restored.err;
    const std::string shown = RunOn(m_store, {"show", guid}).out;
    EXPECT_NE(shown.find("缩写\tSJ\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("密度(kg/m³)\t7100\n"), std::string::npos) << shown;
    // The revision restored is older than the move, when the material stood at place 1. Its place
    // therefore comes from where it was when deleted, not from the revision. The third field of a
    // list line is the GUID.
    const auto list = Lines(RunOn(m_store, {"list", "风管管材"}).out);
    EXPECT_EQ(Fields(list.back())[2], guid) << "comes back at its place, the last";
    // Restore adds a sixth entry and leaves the five before it. As the material did not exist, its
    // old values are empty, and the new 密度 is the 7100 of the chosen revision, not the 7200 it was
    // deleted with.
    const auto after = History({guid});
    ASSERT_EQ(after.size(), 6u);
    EXPECT_EQ(after.back()[3], "restore");
    EXPECT_EQ(after.back()[2], Who());
    EXPECT_EQ(after.back()[4].rfind("名称:  → 试验钢; 缩写:  → SJ; 密度:  → 7100", 0), 0u)
        << after.back()[4];
}

TEST_F(CliHistoryTest, RestoreOfAMaterialThatExistsPutsItsValuesBackAndYieldsATakenName) {
    const std::string guid = Guid(RunOn(m_store, {"new", "风管管材", "名称=甲", "密度=1"}));
    const std::string first = History({guid}).back()[0];
    ASSERT_EQ(RunOn(m_store, {"set", guid, "名称=乙", "密度=2"}).exitCode, 0);
    // Takes the name that the first revision held, so the restore has to settle for 甲-副本 while 密度
    // still goes back to 1.
    Guid(RunOn(m_store, {"new", "风管管材", "名称=甲"}));
    // The GUID is given in upper case to show that restore finds the material whatever the case of
    // its letters.
    ASSERT_EQ(RunOn(m_store, {"restore", UpperCase(guid), first}).exitCode, 0);
    const std::string shown = RunOn(m_store, {"show", guid}).out;
    EXPECT_NE(shown.find("名称\t甲-副本\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("密度(kg/m³)\t1\n"), std::string::npos) << shown;
    const auto entries = History({guid});
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2][3], "restore");
    // Compared whole: the old values are those just before the restore, and the new name is the
    // one really stored, not the one the revision held.
    EXPECT_EQ(entries[2][4], "名称: 乙 → 甲-副本; 密度: 2 → 1");
}

TEST_F(CliHistoryTest, RestoreRefusesWhatNoEntryOfTheMaterialNamesAndChangesNothing) {
    const std::string guid = Guid(RunOn(m_store, {"new", "风管管材", "名称=丙"}));
    const std::string other = Guid(RunOn(m_store, {"new", "风管管材", "名称=丁"}));
    ASSERT_EQ(RunOn(m_store, {"delete", guid}).exitCode, 0);
    const auto entries = History({guid});
    ASSERT_EQ(entries.size(), 2u);
    const std::string made = entries[0][0];
    const std::string deleted = entries[1][0];
    // A revision that exists but belongs to another material, so the refusal below cannot be put
    // down to an unknown number.
    const std::string otherMade = History({other})[0][0];
    struct Refusal {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    };
    // Status 2 answers a well-formed request that the store cannot grant, status 1 a wrong command
    // line. "2x" shows that a number followed by other text is not read as 2.
    const Refusal refusals[] = {
        {{"restore", kSteelGuid, "1"}, 2, "请选择用户材料"},
        {{"restore", guid, otherMade}, 2, "does not name the material"},
        {{"restore", guid, deleted}, 2, "deleted by this revision"},
        {{"restore", guid, "0"}, 1, "not a revision"},
        {{"restore", guid, "2x"}, 1, "not a revision"},
        {{"restore", guid}, 1, "usage"},
    };
    // Taken once the materials are in place and compared after each refusal, so that a change is
    // blamed on the case that made it.
    const std::string before = StoreSnapshot(m_store);
    for (const Refusal& refusal : refusals) {
        const CliResult result = RunOn(m_store, refusal.args);
        EXPECT_EQ(result.exitCode, refusal.exitCode) << refusal.args.back() << ": " << result.err;
        EXPECT_NE(result.err.find(refusal.message), std::string::npos) << result.err;
        EXPECT_EQ(StoreSnapshot(m_store), before) << refusal.args.back();
    }
    EXPECT_EQ(History({guid}).size(), 2u);
    // The same material does come back from its first revision, so the refusals above were due to
    // their arguments and not to its state.
    EXPECT_EQ(RunOn(m_store, {"restore", guid, made}).exitCode, 0);
}

TEST_F(CliHistoryTest, TheWholeLibrarySinceATimeTheNewestFewAndFieldsEscaped) {
    // A name no editor takes, as an older store may hold it: made by a load.
    const std::string a = NewUnchecked(m_store, "风管管材", {"名称=a\tb"});
    const std::string b = Guid(RunOn(m_store, {"new", "保温材料", "名称=己"}));
    ASSERT_EQ(RunOn(m_store, {"set", a, "名称=戊"}).exitCode, 0);

    // At least the catalogue's load, the load that made the first material, the new of the second
    // and the set that renamed the first.
    const auto all = History();
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(all[0][3], "load");  // the standard catalogue, in the store's first save
    EXPECT_EQ(all[0][4], "");
    EXPECT_EQ(all.back()[4], "名称: a\\tb → 戊") << "escaped as every field is";
    EXPECT_EQ(all[all.size() - 2][3], "new");
    // The limit keeps the newest entries but prints them oldest first, so the last but one of the
    // whole history leads.
    const auto newest = History({"--limit", "2"});
    ASSERT_EQ(newest.size(), 2u);
    EXPECT_EQ(newest[0], all[all.size() - 2]);
    EXPECT_EQ(newest[1], all.back());
    EXPECT_EQ(History({b}).size(), 1u);
    // The bound is inclusive: the first entry's own time still lets that entry through.
    EXPECT_EQ(History({"--since", all[0][1]}).size(), all.size());
    EXPECT_TRUE(History({"--since", "2999-01-01"}).empty());
    // GUID, time and limit narrow the result together, and a time without seconds is accepted.
    EXPECT_EQ(History({a, "--since", "2000-01-01T00:00", "--limit", "1"}),
              (decltype(all){all.back()}));

    // Each of these is a wrong command line, hence status 1. 2027-02-30 has the shape of a date
    // but names no real day, and pruning takes no GUID.
    for (const std::vector<std::string>& wrong :
         std::vector<std::vector<std::string>>{{"history", "--since", "yesterday"},
                                               {"history", "--since", "2027-02-30"},
                                               {"history", "--limit", "0"},
                                               {"history", "--limit"},
                                               {"history", a, b},
                                               {"history", "--prune-before", "2027-01-01", a}}) {
        const CliResult result = RunOn(m_store, wrong);
        EXPECT_EQ(result.exitCode, 1) << wrong.back() << ": " << result.err;
    }
}

TEST_F(CliHistoryTest, DumpAndLoadCarryTheHistoryAndADocumentWithoutOneKeepsTheStores) {
    const std::string guid = Guid(RunOn(m_store, {"new", "风管管材", "名称=庚"}));
    ASSERT_EQ(RunOn(m_store, {"set", guid, "密度=5"}).exitCode, 0);
    const auto before = History();
    EXPECT_EQ(RunOn(m_store, {"dump"}).out.find("\"history\""), std::string::npos);
    const CliResult dump = RunOn(m_store, {"dump", "--history"});
    ASSERT_EQ(dump.exitCode, 0);
    ASSERT_NE(dump.out.find("\"history\""), std::string::npos);

    const std::string other = MadeStore("other.db");
    ASSERT_EQ(RunOn(other, {"load", "-"}, dump.out).exitCode, 0);
    const CliResult moved = RunOn(other, {"history"});
    auto entries = Lines(moved.out);
    // The document's history takes the place of the one the target store already had; the extra
    // entry is the load's own, and its revision lies above the carried ones.
    ASSERT_EQ(entries.size(), before.size() + 1);
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(Fields(entries[i]), before[i]);
    EXPECT_EQ(Fields(entries.back())[3], "load");
    EXPECT_GT(std::stoll(Fields(entries.back())[0]), std::stoll(before.back()[0]));
    // Restore reads the carried entries as its own.
    ASSERT_EQ(RunOn(other, {"delete", guid}).exitCode, 0);
    EXPECT_EQ(RunOn(other, {"restore", guid, before.back()[0]}).exitCode, 0);
    EXPECT_NE(RunOn(other, {"show", guid}).out.find("\t5\n"), std::string::npos);

    // Without a history member the document loads as it always did; the store's stays.
    std::string plain = dump.out;
    // Cuts from the history member to the end, which works only while it is the last member; the
    // next line restores the closing brace. If the text were not found, erase would throw.
    plain.erase(plain.find(",\n  \"history\""), std::string::npos);
    plain += "\n}\n";
    ASSERT_EQ(RunOn(m_store, {"load", "-"}, plain).exitCode, 0);
    const auto kept = History();
    ASSERT_EQ(kept.size(), before.size() + 1);
    EXPECT_EQ(kept.back()[3], "load");
}

TEST_F(CliHistoryTest, TheJsonDocumentHoldsEveryEntryWithItsChanges) {
    const std::string guid = Guid(RunOn(m_store, {"new", "风管管材", "名称=壬", "密度=7000"}));
    ASSERT_EQ(RunOn(m_store, {"set", guid, "密度=7100", "缩写=SJ"}).exitCode, 0);
    const CliResult json = RunOn(m_store, {"history", guid, "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const nlohmann::json document = nlohmann::json::parse(json.out);
    ASSERT_EQ(document.size(), 2u);
    const auto lines = History({guid});
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(document[i]["revision"].get<long long>(), std::stoll(lines[i][0]));
        EXPECT_EQ(document[i]["time"], lines[i][1]);
        EXPECT_EQ(document[i]["who"], Who());
        EXPECT_EQ(document[i]["action"], lines[i][3]);
        EXPECT_EQ(document[i]["guid"], guid);
    }
    // Compared whole, so the unchanged 名称 must be absent. Values are strings even for numbers, and
    // the old 缩写 is "-" because new was given none.
    EXPECT_EQ(document[1]["changes"],
              nlohmann::json::parse(R"([{"property": "缩写", "old": "-", "new": "SJ"},
                                        {"property": "密度", "old": "7000", "new": "7100"}])"));
}

TEST_F(CliHistoryTest, PruningRemovesTheOlderEntriesAndIsRecorded) {
    const std::string guid = Guid(RunOn(m_store, {"new", "风管管材", "名称=辛"}));
    ASSERT_EQ(RunOn(m_store, {"set", guid, "密度=8"}).exitCode, 0);
    const auto before = History();
    // The catalogue's load, the new and the set.
    ASSERT_EQ(before.size(), 3u);
    // Nothing is older than the first entry's day.
    const std::string day = before[0][1].substr(0, 10);
    // A bare date means the midnight that starts it, so entries of that same day are not older.
    // The command prints how many it removed, and even a prune that removes none leaves an entry,
    // which the next one counts.
    const CliResult none = RunOn(m_store, {"history", "--prune-before", day});
    ASSERT_EQ(none.exitCode, 0) << none.err;
    EXPECT_EQ(none.out, "0\n");
    const CliResult all = RunOn(m_store, {"history", "--prune-before", "2999-01-01"});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    EXPECT_EQ(all.out, "4\n") << "the three entries and the first prune's";
    const auto after = History();
    // The prune's own entry survives although its time is before the limit too. Its WHAT gives the
    // number of entries older than the limit before and after, 4 → 0.
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0][2], Who());
    EXPECT_EQ(after[0][3], "prune");
    EXPECT_EQ(after[0][4], "entries before 2999-01-01T00:00:00Z: 4 → 0");
    // Numbering does not start again when the history is emptied.
    EXPECT_GT(std::stoll(after[0][0]), std::stoll(before.back()[0]));
    // The materials stay as they were, and restore has nothing left to go by.
    EXPECT_NE(RunOn(m_store, {"show", guid}).out.find("\t8\n"), std::string::npos);
    // The material still exists, but the revision it names is gone, so this is status 2, while the
    // unreadable date below is a wrong command line with status 1.
    EXPECT_EQ(RunOn(m_store, {"restore", guid, before[1][0]}).exitCode, 2);
    EXPECT_EQ(RunOn(m_store, {"history", "--prune-before", "someday"}).exitCode, 1);
}

}  // namespace
}  // namespace clitest
