// The store's history through its own API: what a save that fails leaves of it, a store of
// 0.1.0 read as it is and upgraded by its first save, and documents whose history is wrong.

#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include "StoreFixture.h"
#include "kes/testing/TestServer.h"

namespace storetest {
namespace {

using kes::testing::RunAsOtherProgram;
using kes::testing::TestServer;

// The record the tests change has no GUID (kSmallDocument): its entries are those of
// values, the others are the load's.
std::vector<CKesDPMHistoryEntry> ValueEntries() {
    // The default query sets no filter of its own; entries with an empty change list, such as
    // those of the load, are dropped below.
    std::vector<CKesDPMHistoryEntry> entries;
    EXPECT_EQ(CKesDPMManager::GetKesDPMManager()->GetHistory(CKesDPMHistoryQuery{}, entries),
              KES::eOk);
    std::vector<CKesDPMHistoryEntry> withValues;
    for (auto& entry : entries) {
        // Moving out of the entries is fine, as the local list is not read again.
        if (!entry.changes.empty()) withValues.push_back(std::move(entry));
    }
    return withValues;
}

std::vector<CKesDPMHistoryEntry> HistoryOf(const CString& guid) {
    CKesDPMHistoryQuery query;
    query.guid = guid;
    std::vector<CKesDPMHistoryEntry> entries;
    EXPECT_EQ(CKesDPMManager::GetKesDPMManager()->GetHistory(query, entries), KES::eOk);
    return entries;
}

// Reads the schema number over a connection of its own, read-only so that the look cannot alter
// the file; -1 when no row comes back.
long long UserVersion(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr);
    const long long version =
        sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return version;
}

// The `what` of the store file's newest history row, as the file holds it.
std::string NewestWhat(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    // One revision can hold several rows, so seq decides among those of the newest.
    sqlite3_prepare_v2(db, "SELECT what FROM history ORDER BY revision DESC, seq DESC LIMIT 1", -1,
                       &statement, nullptr);
    std::string what;
    // The text belongs to the statement and has to be copied before the finalize below.
    if (sqlite3_step(statement) == SQLITE_ROW)
        what = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    // The statement goes first, because sqlite3_close refuses a connection that still has one.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return what;
}

// The other program changes the record the test changes too (the second of 风管管材).
int ChangeTheSecondRecord(const std::string& path) {
    // Runs through RunAsOtherProgram, so the outcome travels as a number: 0 for saved, 1 when the
    // store does not open, 2 when the save fails. Index 1 is record 1002 and column 3 its density,
    // which goes from 2700 to 2800.
    CKesDPMManager& store = *CKesDPMManager::GetKesDPMManager();
    if (store.Open(path) != KES::eOk) return 1;
    Serials(FindDpd(u"System", u"风管管材"))[1]->SetValue(u"2800", 3);
    return store.SaveWork() == KES::eOk ? 0 : 2;
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class StoreHistoryTest : public StoreTest {};

TEST_F(StoreHistoryTest, ASaveRefusedForAnotherProgramsSaveRecordsNothingOfIt) {
    const std::string path = MakeSmallStoreFile().string();
    ASSERT_EQ(Store().Open(path), KES::eOk);
    // Set before the other program runs, so this change still builds on 2700 when the file already
    // says 2800.
    Serials(FindDpd(u"System", u"风管管材"))[1]->SetValue(u"2900", 3);
    ASSERT_EQ(RunAsOtherProgram(ChangeTheSecondRecord, path), 0);
    EXPECT_EQ(Store().SaveWork(), KES::eConflict);
    // No reload has happened yet, but the other program's entry is expected here: the history has
    // to come from the store as saved, not from what this program loaded.
    const auto entries = ValueEntries();
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_EQ(entries[0].changes.size(), 1u);
    EXPECT_EQ(entries[0].changes[0].newValue, CString(u"2800")) << "only the other program's";
    // Saved once it builds on what the other program saved: then it is recorded.
    ASSERT_EQ(Store().Reload(), KES::eOk);
    // The record is looked up afresh after the reload and changed again, now from 2800, which is
    // the old value the new entry must show.
    Serials(FindDpd(u"System", u"风管管材"))[1]->SetValue(u"2900", 3);
    ASSERT_EQ(Store().SaveWork(), KES::eOk);
    const auto after = ValueEntries();
    ASSERT_EQ(after.size(), 2u);
    // Entries come oldest first: 0 is the other program's 2700 to 2800, 1 is this one's 2800 to
    // 2900.
    EXPECT_EQ(after[1].changes[0].oldValue, CString(u"2800"));
    EXPECT_EQ(after[1].changes[0].newValue, CString(u"2900"));
    EXPECT_GT(after[1].revision, after[0].revision);
}

// An entry's text is the JSON library's compact dump of its changes and state, members in
// name order, so that every reader of the history (and an older version's) takes it alike.
TEST_F(StoreHistoryTest, AnEntrysTextIsTheCompactJsonOfItsChangesAndStateWhateverTheTexts) {
    struct Text {
        std::u16string given;
        std::u16string read;  // what the entry gives back
    };
    // Each text differs from the one before it, so every save has a change to record; the first
    // goes from 2700 to 2710. In the last row the two surrogates stand alone, which UTF-8 cannot
    // express, and each reads back as U+FFFD.
    const Text texts[] = {
        {u"2710", u"2710"},
        {u"", u""},
        {u"引号\"与\\反斜杠/", u"引号\"与\\反斜杠/"},
        {u"\n\t\r\b\f\x01\x1f\x7f end", u"\n\t\r\b\f\x01\x1f\x7f end"},
        {u"kg/m³ ü 😀", u"kg/m³ ü 😀"},
        {std::u16string(u"a") + char16_t(0xD800) + u"b" + char16_t(0xDC00), u"a\uFFFDb\uFFFD"},
    };
    const auto path = MakeSmallStoreFile();
    ASSERT_EQ(Store().Open(path.string()), KES::eOk);
    for (const Text& text : texts) {
        SCOPED_TRACE(CString(text.read).ToUtf8());
        Serials(FindDpd(u"System", u"风管管材"))[1]->SetValue(CString(text.given), 3);
        ASSERT_EQ(Store().SaveWork(), KES::eOk) << Store().GetLastError();
        // The list grows by one entry per round on the same store, hence the look at the last one
        // only.
        const auto entries = ValueEntries();
        ASSERT_FALSE(entries.empty());
        const CKesDPMHistoryEntry& entry = entries.back();
        ASSERT_EQ(entry.changes.size(), 1u);
        EXPECT_EQ(entry.changes[0].newValue, CString(text.read));

        using Json = nlohmann::json;
        // Json::array() rather than a plain Json, which would dump as null instead of [] if
        // nothing were added.
        Json changes = Json::array();
        for (const CKesDPMHistoryChange& change : entry.changes) {
            // Three strings in braces become one inner array: property, old value, new value.
            changes.push_back(
                {change.property.ToUtf8(), change.oldValue.ToUtf8(), change.newValue.ToUtf8()});
        }
        Json values = Json::array();
        for (const auto& [column, value] : entry.state.values)
            values.push_back({column, value.ToUtf8()});
        // nlohmann::json keeps object members sorted by name, so the order written here does not
        // matter: "image" is dumped right after "definition", ahead of "place".
        const Json expected = {{"changes", changes},
                               {"definition", entry.state.definition.ToUtf8()},
                               {"place", entry.state.place},
                               {"product", entry.state.product},
                               {"shape", entry.state.shape},
                               {"image", entry.state.image},
                               {"values", values}};
        // Compared as raw text from the file, so a difference in spacing, escaping or member order
        // fails even where the parsed JSON would be equal.
        EXPECT_EQ(NewestWhat(path), expected.dump());
    }
}

TEST_F(StoreHistoryTest, AStoreOfSchemaOneIsReadAsItIsAndTheFirstSaveUpgradesIt) {
    const auto path = MakeSmallStoreFile();
    // Turns a fresh store into one of schema 1 by taking away the history table and setting the
    // number back; RunSql answers with an empty string on success.
    ASSERT_EQ(RunSql(path, "DROP TABLE history; PRAGMA user_version = 1;"), "");
    // Taken after the SQL above, as that rewrites the file.
    const std::string before = ReadBytes(path);
    const auto backup = std::filesystem::path(path.string() + ".schema1");

    ASSERT_EQ(Store().Open(path.string()), KES::eOk) << Store().GetLastError();
    // Without a history table the query still has to return eOk, which HistoryOf checks, and no
    // entries.
    EXPECT_TRUE(HistoryOf(CString()).empty());
    // Closed before the bytes are compared, so anything written on closing would show as well.
    Store().Close();
    EXPECT_TRUE(ReadBytes(path) == before) << "reading a store of 0.1.0 changes nothing";
    EXPECT_EQ(UserVersion(path), 1);

    ASSERT_EQ(Store().Open(path.string()), KES::eOk);
    Serials(FindDpd(u"System", u"风管管材"))[1]->SetValue(u"2710", 3);
    ASSERT_EQ(Store().SaveWork(), KES::eOk) << Store().GetLastError();
    EXPECT_EQ(UserVersion(path), 2) << "0.1.0 refuses it from now on as newer";
    EXPECT_FALSE(std::filesystem::exists(backup)) << "the copy goes once the upgrade is in";
    const auto entries = ValueEntries();
    // Only the set of 2710 is there; the load's entries went with the dropped table.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].action, CKesDPMHistoryAction::eSet);
    Store().Close();
    ASSERT_EQ(Store().Open(path.string()), KES::eOk) << "the upgraded file is a store of ours";
    // An empty GUID must find the entry of record 1002, which has none; the count of one also
    // shows that the upgrade made up no entries for older records.
    EXPECT_EQ(HistoryOf(CString()).size(), 1u);
}

TEST_F(StoreHistoryTest, AFailedUpgradeLeavesTheStoreOfSchemaOneWithoutACopyBeside) {
    const auto path = MakeSmallStoreFile();
    ASSERT_EQ(RunSql(path, "DROP TABLE history; PRAGMA user_version = 1;"), "");
    const auto backup = std::filesystem::path(path.string() + ".schema1");
    ASSERT_EQ(Store().Open(path.string()), KES::eOk);
    Serials(FindDpd(u"System", u"风管管材"))[1]->SetValue(u"2710", 3);
    // A folder where the copy would go: the copy, and with it the save, fails.
    std::filesystem::create_directory(backup);
    // With something inside, the folder cannot be cleared away by a plain remove, so it stays in
    // the way.
    std::filesystem::create_directory(backup / "in the way");
    // Taken with the change pending but unsaved, so the failed save must leave exactly these
    // bytes.
    const std::string before = ReadBytes(path);
    EXPECT_NE(Store().SaveWork(), KES::eOk);
    EXPECT_NE(Store().GetLastError().find("copy of the store"), std::string::npos)
        << Store().GetLastError();
    EXPECT_TRUE(ReadBytes(path) == before);
    EXPECT_EQ(UserVersion(path), 1);
    // The obstacle has content, which takes remove_all; the same pending change can then be saved
    // without being set again.
    std::filesystem::remove_all(backup);
    ASSERT_EQ(Store().SaveWork(), KES::eOk) << "the changes stayed pending";
    EXPECT_EQ(UserVersion(path), 2);
    EXPECT_FALSE(std::filesystem::exists(backup));
}

TEST_F(StoreHistoryTest, ADocumentsHistoryIsCheckedBeforeAnythingChanges) {
    // No file is needed, since both the loads and the dumps compared go through the store in
    // memory.
    Store().OpenInMemory();
    ASSERT_EQ(Store().LoadDocument(kSmallDocument), KES::eOk);
    struct Wrong {
        const char* entry;
        const char* message;
    };
    // Each entry pairs a fault with a part of the message that must name its place. Several also
    // have an empty "what", and still the complaint has to be about the time, the action or the
    // extra member.
    const Wrong wrongs[] = {
        {R"({"revision": 0, "time": "2027-01-03T06:24:47Z", "who": "a", "action": "set",
             "guid": "g", "what": {"changes": [], "definition": "", "place": 0, "product": 0,
             "shape": 0, "image": 0, "values": []}})",
         "history[0].revision: expected a positive integer"},
        {R"({"revision": 1, "time": "yesterday", "who": "a", "action": "set", "guid": "g",
             "what": {}})",
         "history[0].time"},
        {R"({"revision": 1, "time": "2027-01-03T06:24:47Z", "who": "a", "action": "rename",
             "guid": "g", "what": {}})",
         "history[0].action: unknown action \"rename\""},
        {R"({"revision": 1, "time": "2027-01-03T06:24:47Z", "who": "a", "action": "set",
             "guid": "g", "what": {"changes": 3}})",
         "history[0].what"},
        {R"({"revision": 1, "time": "2027-01-03T06:24:47Z", "who": "a", "action": "set",
             "guid": "g", "what": {}, "extra": 1})",
         "history[0]: unknown member \"extra\""},
    };
    // The state after the good load, against which every refused load is measured.
    const std::string dump = Store().DumpDocument();
    for (const Wrong& wrong : wrongs) {
        std::string document = kSmallDocument;
        // The last closing brace ends the whole document, so the text lands after "libraries" as a
        // further top-level member.
        document.insert(document.rfind('}'), ", \"history\": [" + std::string(wrong.entry) + "]");
        EXPECT_EQ(Store().LoadDocument(document), KES::eBadDocument) << wrong.message;
        EXPECT_NE(Store().GetLastError().find(wrong.message), std::string::npos)
            << Store().GetLastError();
        // Checked in each round, as the next case starts from the same store and would inherit a
        // partly applied load.
        EXPECT_EQ(Store().DumpDocument(), dump);
    }
}

// The server's own part of it: a save refused for another program's save of the same
// material leaves no entry.
TEST_F(StoreHistoryTest, StoreServerASaveRefusedForAnotherProgramsRecordsNothing) {
    if (!TestServer::Available()) GTEST_SKIP() << "no test server (run through ctest)";
    // A name of its own keeps this store apart from others on the same server.
    const std::string uri = TestServer::StoreUri(TestServer::UniqueName("history"));
    std::string document = kSmallDocument;
    // The first search finds the GUID of record 1001. That one is then gone, so the same search on
    // the next line finds 1003's, and the two no longer share one. Record 1002 stays without a
    // GUID.
    document.replace(document.find("\"a1\""), 4, "\"11111111-2222-3333-4444-555555555555\"");
    document.replace(document.find("\"a1\""), 4, "\"11111111-2222-3333-4444-666666666666\"");
    ASSERT_EQ(Store().Create(uri), KES::eOk);
    ASSERT_EQ(Store().LoadDocument(document), KES::eOk);
    ASSERT_EQ(Store().SaveWork(), KES::eOk) << Store().GetLastError();
    // The store is still open from the save above, so the other program's save comes in between
    // this change and its own.
    Serials(FindDpd(u"System", u"风管管材"))[1]->SetValue(u"2900", 3);
    ASSERT_EQ(RunAsOtherProgram(ChangeTheSecondRecord, uri), 0);
    EXPECT_EQ(Store().SaveWork(), KES::eConflict);
    const auto entries = ValueEntries();
    // One entry with changes, the other program's 2800; a second would mean the refused 2900 had
    // been recorded.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].changes[0].newValue, CString(u"2800"));
}

}  // namespace
}  // namespace storetest
