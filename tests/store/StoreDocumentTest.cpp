// The store document: round trips, and refusals that name the place and change nothing.

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <nlohmann/json.hpp>

#include "StoreFixture.h"

namespace storetest {
namespace {

using Json = nlohmann::ordered_json;

// Each test here loads a JSON document into the store and then looks at the status, the last
// error, the dump or the objects the load made. SetUp gives every test an open store held in
// memory, so a load has somewhere to go without a store file. The refusal tests load the small
// document first and keep its dump, because a refused load has to leave exactly that behind. The
// table of bad documents serves twice: once for texts in memory and once, with the same edits, for
// documents read through a file descriptor.
class StoreDocumentTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        Store().OpenInMemory();
    }
};

TEST_F(StoreDocumentTest, LoadDumpLoadGivesTheSameDocument) {
    ASSERT_EQ(Store().LoadDocument(kSmallDocument), KES::eOk) << Store().GetLastError();
    const std::string first = Store().DumpDocument();
    ASSERT_EQ(Store().LoadDocument(first), KES::eOk) << Store().GetLastError();
    // A second dump equal to the first is not enough: a loader that dropped a member on the first
    // load would also dump the same text twice. The comparison with the source tree below closes
    // that gap.
    EXPECT_EQ(Store().DumpDocument(), first);

    // The dump is the document with its defaults written out, orders and texts as given.
    Json expected = Json::parse(kSmallDocument);
    auto& serials = expected["libraries"][1]["dpds"][0]["serials"];
    // An absent shape or image is dumped as 0, so the source tree gets those two members before it
    // is compared.
    serials[1]["shape"] = 0;
    serials[1]["image"] = 0;
    Json dumped = Json::parse(first);
    // Member order within a record follows the dump's own layout.
    for (auto& serial : serials) {
        Json ordered;
        // Indexing a record that lacks one of these keys would add it as null, and the comparison
        // would then fail. Only shape and image may therefore be left out of the small document's
        // records, and only where they are filled in above.
        for (const char* key : {"id", "guid", "product", "shape", "image", "values"}) {
            ordered[key] = serial[key];
        }
        serial = ordered;
    }
    // An ordered_json object compares its members in sequence, so this checks the order of members
    // at every level as well as their values.
    EXPECT_EQ(dumped, expected);
    // Non-ASCII text is written as it is, pretty printed.
    EXPECT_NE(first.find("\"镀锌钢板\""), std::string::npos);
    // A line break and two blanks before a top-level member show an indent of two per level.
    EXPECT_NE(first.find("\n  \"version\": 1"), std::string::npos);
    // Value order is the record's own: "3" before "2" as loaded.
    EXPECT_LT(first.find("\"2700\""), first.find("\"铝板\""));
}

TEST_F(StoreDocumentTest, RecordsWithoutIdOrGuidGetNewOnes) {
    Json document = Json::parse(kSmallDocument);
    auto& serials = document["libraries"][1]["dpds"][0]["serials"];
    // This record has neither id nor guid; the next has a guid that is present but empty. The two
    // must come out differently.
    serials.push_back({{"product", 1}, {"values", Json::object()}});
    serials.push_back({{"product", 1}, {"guid", ""}, {"values", {{"2", "x"}}}});
    ASSERT_EQ(Store().LoadDocument(document.dump()), KES::eOk) << Store().GetLastError();
    const auto records = Serials(FindDpd(u"System", u"风管管材"));
    ASSERT_EQ(records.size(), 5u);
    // Ids go on from the largest in the document: the small document ends at 1003, so the two
    // added records get 1004 and 1005 in list order.
    EXPECT_EQ(records[3]->GetObjectId(), 1004);
    EXPECT_EQ(records[4]->GetObjectId(), 1005);
    // The text of a new GUID cannot be known beforehand, so only its length is checked.
    EXPECT_EQ(records[3]->GetGuid().GetLength(), 36);
    // An empty guid is a value of its own and is kept; only a missing one is replaced.
    EXPECT_EQ(records[4]->GetGuid(), CString());
}

// One way to spoil a document and the refusal it must bring. Because `edit` is a plain function
// pointer, an entry's lambda cannot capture anything. `text` is read only when `edit` is null, so
// an entry fills in one of the two.
struct BadDocument {
    const char* name;
    // Applied to the small document; null `edit` uses `text` as the whole document.
    void (*edit)(Json&);
    const char* text;
    const char* message;  // the whole one-line error
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay beside the
// struct. Without it a failing case would be shown as raw bytes.
void PrintTo(const BadDocument& d, std::ostream* os) {
    *os << d.name << " (refused with \"" << d.message << "\")";
}

// The definition that most of the edits change, returned by reference so that they alter the
// document in place. Its path is the libraries[1].dpds[0] that the expected messages begin with.
Json& Dpd(Json& d) { return d["libraries"][1]["dpds"][0]; }

// The places count from 0, while the parser's lines and columns count from 1: the text of NotJson
// is 12 characters long, so its end is met at column 13. Properties, products and records share
// one set of ids, and a duplicate is reported at its second place with the first in brackets.
// DuplicateDefinition copies a whole definition, ids included, yet expects the name to be refused,
// so the name must be checked before the ids inside. 4294967296 is 2 to the power 32, one more
// than 32 bits can hold.
const BadDocument kBadDocuments[] = {
    {"NotJson", nullptr,
     "{ \"format\": ", "document: not valid JSON: parse error at line 1, column 13"},
    {"NotAnObject", nullptr, "[1]", "document: expected an object"},
    {"WrongFormat", [](Json& d) { d["format"] = "kesdpm2"; }, nullptr,
     "format: expected \"kesdpm\""},
    {"NewerVersion", [](Json& d) { d["version"] = 2; }, nullptr,
     "version: unsupported version 2 (this program reads version 1)"},
    {"MissingLibraries", [](Json& d) { d.erase("libraries"); }, nullptr,
     "document: missing member \"libraries\""},
    {"UnknownMember", [](Json& d) { Dpd(d)["serial"] = Json::array(); }, nullptr,
     "libraries[1].dpds[0]: unknown member \"serial\""},
    {"StringForInteger", [](Json& d) { Dpd(d)["serials"][2]["product"] = "1"; }, nullptr,
     "libraries[1].dpds[0].serials[2].product: expected an integer"},
    {"FractionForInteger", [](Json& d) { Dpd(d)["serials"][0]["shape"] = 1.5; }, nullptr,
     "libraries[1].dpds[0].serials[0].shape: expected an integer"},
    {"IntegerOutOfRange", [](Json& d) { Dpd(d)["serials"][0]["image"] = 4294967296LL; }, nullptr,
     "libraries[1].dpds[0].serials[0].image: integer out of range"},
    {"DuplicateRecordId", [](Json& d) { Dpd(d)["serials"][2]["id"] = 1001; }, nullptr,
     "libraries[1].dpds[0].serials[2].id: duplicate object id 1001 (also at "
     "libraries[1].dpds[0].serials[0].id)"},
    {"IdOfAPropertyReused", [](Json& d) { Dpd(d)["products"][0]["id"] = 3; }, nullptr,
     "libraries[1].dpds[0].products[0].id: duplicate object id 3 (also at "
     "libraries[1].dpds[0].properties[1].id)"},
    {"IncludesNotAList", [](Json& d) { d["libraries"][0]["dpcs"][0]["includes"] = "System"; },
     nullptr, "libraries[0].dpcs[0].includes: expected an array"},
    {"IncludesNotNames", [](Json& d) { d["libraries"][0]["dpcs"][0]["includes"] = {1}; }, nullptr,
     "libraries[0].dpcs[0].includes[0]: expected a string"},
    {"ValuesNotAnObject", [](Json& d) { Dpd(d)["serials"][1]["values"] = {"a"}; }, nullptr,
     "libraries[1].dpds[0].serials[1].values: expected an object"},
    {"ValueNotText", [](Json& d) { Dpd(d)["serials"][1]["values"]["3"] = 2700; }, nullptr,
     "libraries[1].dpds[0].serials[1].values[\"3\"]: expected a string"},
    {"ColumnNotANumber", [](Json& d) { Dpd(d)["serials"][1]["values"]["x"] = ""; }, nullptr,
     "libraries[1].dpds[0].serials[1].values[\"x\"]: a column key must be a decimal integer"},
    {"ColumnWithLeadingZero", [](Json& d) { Dpd(d)["serials"][1]["values"]["02"] = ""; }, nullptr,
     "libraries[1].dpds[0].serials[1].values[\"02\"]: a column key must be a decimal integer"},
    {"DuplicateDefinition", [](Json& d) { d["libraries"][1]["dpds"].push_back(Dpd(d)); }, nullptr,
     "libraries[1].dpds[1].name: duplicate definition name \"风管管材\""},
    {"DuplicateLibrary", [](Json& d) { d["libraries"][1]["name"] = "User"; }, nullptr,
     "libraries[1].name: duplicate library name \"User\""},
    {"PropertyWithoutDefault", [](Json& d) { Dpd(d)["properties"][0].erase("default"); }, nullptr,
     "libraries[1].dpds[0].properties[0]: missing member \"default\""},
};

class StoreDocumentRefusal : public StoreDocumentTest,
                             public ::testing::WithParamInterface<BadDocument> {};

TEST_P(StoreDocumentRefusal, NamesThePlaceAndLeavesTheStoreUnchanged) {
    ASSERT_EQ(Store().LoadDocument(kSmallDocument), KES::eOk);
    // An equal dump could also come from a store that was emptied and built again. Keeping the
    // pointer lets the last check tell that apart from a store that was never touched.
    CKesDPMDPD* before = FindDpd(u"System", u"风管管材");
    const std::string dumpBefore = Store().DumpDocument();
    const BadDocument& bad = GetParam();
    std::string text;
    if (bad.edit != nullptr) {
        Json document = Json::parse(kSmallDocument);
        bad.edit(document);
        text = document.dump();
    } else {
        text = bad.text;
    }
    // Faults of syntax, type, range and uniqueness all share this status, so only the error text
    // tells them apart.
    EXPECT_EQ(Store().LoadDocument(text), KES::eBadDocument);
    const std::string& error = Store().GetLastError();
    // Only the start is compared, which lets the parser add its own explanation after the line and
    // column.
    EXPECT_EQ(error.substr(0, std::string(bad.message).size()), bad.message) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_EQ(Store().DumpDocument(), dumpBefore);
    EXPECT_EQ(FindDpd(u"System", u"风管管材"), before);  // the same objects, still valid
}

// GoogleTest builds the test names from this, so each entry's name must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Documents, StoreDocumentRefusal, ::testing::ValuesIn(kBadDocuments),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(StoreDocumentTest, InvalidUtf8IsRefused) {
    std::string text = kSmallDocument;
    // The first character of the text is the three bytes E9 93 9D. Putting back only the first two
    // leaves a sequence cut short, since the byte that follows starts the next character and
    // cannot continue this one.
    text.replace(text.find("铝板"), 3, "\xE9\x93");
    EXPECT_EQ(Store().LoadDocument(text), KES::eBadDocument);
    EXPECT_NE(Store().GetLastError().find("not valid JSON"), std::string::npos);
}

// Only blanks may follow the document: the parser stops at a NUL byte as at the end of its
// input, so that bytes after one (not UTF-8, even) would otherwise pass unread.
TEST_F(StoreDocumentTest, AnythingButBlanksAfterTheDocumentIsRefused) {
    ASSERT_EQ(Store().LoadDocument(kSmallDocument), KES::eOk);
    const std::string dumpBefore = Store().DumpDocument();
    struct Case {
        std::string after;
        std::string error;  // the start of it; empty: accepted
    };
    // The lengths are spelled out because a string built from a bare literal would end at its
    // first NUL. The last case holds the four blanks that JSON allows, and is the one that must be
    // accepted.
    const std::vector<Case> cases = {
        {std::string("\0", 1), "document: not valid JSON: a NUL byte at line "},
        {std::string("\0\xff\xfe junk", 6), "document: not valid JSON: a NUL byte at line "},
        {std::string("\n\n\0", 3), "document: not valid JSON: a NUL byte at line "},
        {"x", "document: not valid JSON: parse error"},
        {" {}", "document: not valid JSON: parse error"},
        {" \t\r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.after));
        const KES::ErrorStatus status = Store().LoadDocument(std::string(kSmallDocument) + c.after);
        if (c.error.empty()) {
            EXPECT_EQ(status, KES::eOk) << Store().GetLastError();
            continue;
        }
        EXPECT_EQ(status, KES::eBadDocument);
        // Searching backwards from position 0 can match only at position 0, so this tests how the
        // error begins.
        EXPECT_EQ(Store().GetLastError().rfind(c.error, 0), 0u) << Store().GetLastError();
        EXPECT_EQ(Store().DumpDocument(), dumpBefore);
    }
    // The place is where the NUL stands.
    std::string inside = kSmallDocument;
    inside.insert(inside.find('\n') + 3, 1, '\0');
    EXPECT_EQ(Store().LoadDocument(inside), KES::eBadDocument);
    EXPECT_EQ(Store().GetLastError(), "document: not valid JSON: a NUL byte at line 2, column 3");
}

// JSON leaves a member name given twice to the reader; a loader that must not guess refuses
// it, naming the object as the other refusals name places.
TEST_F(StoreDocumentTest, AMemberGivenTwiceCountsWithItsLastValueOrIsRefused) {
    // A Json tree cannot hold one name twice, so the duplicates are written into the text. The
    // text is the compact dump, without blanks, which is why the patterns have none either. Only
    // the first match is replaced.
    const auto withText = [](const std::string& from, const std::string& to) {
        std::string text = Json::parse(kSmallDocument).dump();
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // Twenty columns, the first of them again at the end: past what a scan of a few keys covers.
    Json wide = Json::parse(kSmallDocument);
    Json& values = wide["libraries"][1]["dpds"][0]["serials"][2]["values"];
    for (int column = 100; column < 120; ++column) values[std::to_string(column)] = "v";
    std::string wideText = wide.dump();
    // Column 119 is the last one added, so the second "100" lands at the very end of the object,
    // with the other added columns between it and the first.
    const std::string lastColumn = "\"119\":\"v\"";
    wideText.replace(wideText.find(lastColumn), lastColumn.size(),
                     lastColumn + ",\"100\":\"last\"");
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    // The message names the object that holds the duplicate, not the member's own place. The order
    // matters at the end: the check of column 100 after the loop reads what the last case left
    // loaded, so "among many values" has to stay last.
    const std::vector<Case> cases = {
        {"in the document", withText("{", "{\"version\":1,"),
         "document: duplicate member \"version\""},
        {"in a library", withText("\"name\":\"System\"", "\"name\":\"System\",\"name\":\"X\""),
         "libraries[1]: duplicate member \"name\""},
        {"in a record", withText("\"product\":1", "\"product\":1,\"product\":1"),
         "libraries[1].dpds[0].serials[0]: duplicate member \"product\""},
        {"among many values", wideText,
         "libraries[1].dpds[0].serials[2].values: duplicate member \"100\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous round ended with an accepted load, so the small document is put back before
        // a refusal is tried against it.
        ASSERT_EQ(Store().LoadDocument(kSmallDocument), KES::eOk);
        const std::string before = Store().DumpDocument();
        EXPECT_EQ(Store().LoadDocument(c.text, CKesDPMManager::DuplicateKeys::Refused),
                  KES::eBadDocument);
        EXPECT_EQ(Store().GetLastError(), c.message);
        EXPECT_EQ(Store().DumpDocument(), before);
        // Without the second argument the same text is accepted, so it is the duplicate alone that
        // was refused above.
        EXPECT_EQ(Store().LoadDocument(c.text), KES::eOk) << Store().GetLastError();
    }
    // Column 100 was given as "v" and then as "last"; the later value is the one kept.
    EXPECT_EQ(Serials(FindDpd(u"System", u"风管管材"))[2]->GetValue(100), CString(u"last"));
    // Text that is not JSON is refused as before, whatever the rule for names.
    EXPECT_EQ(Store().LoadDocument("{ \"format\": ", CKesDPMManager::DuplicateKeys::Refused),
              KES::eBadDocument);
    EXPECT_EQ(Store().GetLastError().rfind("document: not valid JSON: parse error at line 1", 0),
              0u);
}

// The document is written a record at a time; its bytes must still be the pretty print of the
// whole tree, empty lists and objects, history and text that needs escapes included.
TEST_F(StoreDocumentTest, TheWrittenDocumentIsThePrettyPrintOfItsWholeTree) {
    Json sparse = Json::parse(kSmallDocument);
    sparse["units"] = Json::array();
    sparse["templates"] = Json::array();
    sparse["libraries"][1]["dpds"][0]["serials"][0]["values"] = Json::object();
    // The quotation mark, the backslash and the line break each need an escape, while the Chinese
    // text around them must stay as it is.
    sparse["libraries"][1]["dpds"][0]["serials"][1]["values"]["2"] = "引号\"、反斜杠\\、换行\n";
    // The pretty print writes an empty list as [] on one line, with no break inside, so a writer
    // that goes record by record has to treat empty lists apart from filled ones.
    sparse["libraries"][1]["dpds"].push_back({{"name", "空"},
                                              {"properties", Json::array()},
                                              {"products", Json::array()},
                                              {"serials", Json::array()}});
    Json withHistory = Json::parse(kSmallDocument);
    // The members of each entry stand in the order in which the dump writes them, because the
    // comparison of the histories below heeds order.
    withHistory["history"] = Json::array(
        {{{"revision", 1},
          {"time", "2027-01-03T06:24:47Z"},
          {"who", "甲@host"},
          {"action", "new"},
          {"guid", "a1"},
          {"what", Json::parse(R"({"changes": [["名称", "", "镀锌钢板"]], "definition": "风管管材",
                                 "image": 1, "place": 0, "product": 1, "shape": 1,
                                 "values": [[2, "镀锌钢板"]]})")}},
         {{"revision", 2},
          {"time", "2027-01-03T06:25:00Z"},
          {"who", "乙@host"},
          {"action", "delete"},
          {"guid", "a1"},
          {"what", Json::parse(R"({"changes": [], "definition": "风管管材", "image": 1,
                                 "place": 0, "product": 1, "shape": 1, "values": []})")}}});
    Json noHistory = Json::parse(kSmallDocument);
    noHistory["history"] = Json::array();
    Json noLibraries = Json::parse(kSmallDocument);
    noLibraries["libraries"] = Json::array();
    const struct {
        const char* what;
        std::string document;
        bool bWithHistory;
    } cases[] = {
        {"the small document", kSmallDocument, false},
        {"empty lists and values, escapes", sparse.dump(), false},
        {"no libraries", noLibraries.dump(), false},
        {"history entries", withHistory.dump(), true},
        {"an empty history", noHistory.dump(), true},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Store().LoadDocument(c.document), KES::eOk)
            << c.what << ": " << Store().GetLastError();
        std::string text = Store().DumpDocument();
        if (c.bWithHistory) {
            ASSERT_EQ(Store().DumpDocumentWithHistory(text), KES::eOk) << c.what;
        }
        // The library's own pretty print of the same data is the measure, so a stray blank, a
        // wrong indent or a different escape shows up. It cannot show lost data, since both sides
        // come from the written text; the checks against the source document are there for that.
        EXPECT_EQ(text, Json::parse(text).dump(2)) << c.what;
        // The stream overloads must give the same bytes as the string ones.
        std::ostringstream streamed;
        if (c.bWithHistory) {
            ASSERT_EQ(Store().DumpDocumentWithHistory(streamed), KES::eOk) << c.what;
        } else {
            Store().DumpDocument(streamed);
        }
        EXPECT_EQ(streamed.str(), text) << c.what;
        // What was loaded is what was written: nothing left out on the way.
        Json expected = Json::parse(c.document);
        const Json written = Json::parse(text);
        EXPECT_EQ(written["units"], expected["units"]) << c.what;
        EXPECT_EQ(written["libraries"].size(), expected["libraries"].size()) << c.what;
        if (c.bWithHistory) {
            // An empty history must still be written as a member with an empty list.
            EXPECT_EQ(written["history"], expected["history"]) << c.what;
        }
    }
    // A store without a document is written whole too.
    Store().OpenInMemory();
    const std::string empty = Store().DumpDocument();
    EXPECT_EQ(empty, Json::parse(empty).dump(2));
}

// Records and history entries are checked as the parser completes them, the rest after;
// a document with several faults is still refused for the one met first in the reader's
// order (the document's members, then each library's, then its records, then the history),
// whatever their order in the text.
TEST_F(StoreDocumentTest, OfSeveralFaultsTheFirstInTheReadersOrderIsNamed) {
    // This takes a std::function because some of the changes below capture badSerial, which the
    // plain pointers of the bad document table could not do.
    const auto with = [](const std::function<void(Json&)>& change) {
        Json document = Json::parse(kSmallDocument);
        change(document);
        return document.dump();
    };
    const auto badSerial = [](Json& d) { d["libraries"][1]["dpds"][0]["serials"][1]["id"] = "x"; };
    const std::string badEntry =
        R"([{"revision": 0, "time": "2027-01-03T06:24:47Z", "who": "a", "action": "new",
             "guid": "a1", "what": {}}])";
    // The history first in the text, a record's fault after it.
    std::string historyFirst = with(badSerial);
    // Replacing zero characters inserts the history in front of the first member, so the parser
    // meets the bad entry well before the bad record.
    historyFirst.replace(historyFirst.find("\"format\""), 0, "\"history\": " + badEntry + ", ");
    // A definition's records before its name.
    std::string recordsFirst =
        R"({"format": "kesdpm", "version": 1, "units": [], "templates": [], "libraries": [
             {"name": "S", "dpcs": [], "dpds": [{"serials": [{"product": "p", "values": {}}],
              "products": [], "properties": [], "name": 5}]}]})";
    // Each text holds a record's fault together with another fault, and the message shows which
    // one wins. The last case makes the rule strictest: a syntax error after the end of the
    // document outranks a record already found faulty, so no record's fault can be final until the
    // whole text has been parsed.
    const struct {
        const char* what;
        std::string document;
        std::string message;
    } cases[] = {
        {"an unknown member after the libraries", with([&](Json& d) {
             badSerial(d);
             d["extra"] = 1;
         }),
         "document: unknown member \"extra\""},
        {"a wrong version after the libraries", with([&](Json& d) {
             badSerial(d);
             // Assigning to an existing member would leave it where it is. Erasing it first makes
             // the new one go to the end, behind the libraries.
             d.erase("version");
             d["version"] = 2;
         }),
         "version: unsupported version 2 (this program reads version 1)"},
        {"the record's fault before the history's", historyFirst,
         "libraries[1].dpds[0].serials[1].id: expected an integer"},
        {"the definition's name before its records", recordsFirst,
         "libraries[0].dpds[0].name: expected a string"},
        {"the first faulty record of a list", with([](Json& d) {
             auto& serials = d["libraries"][1]["dpds"][0]["serials"];
             // The third record is spoiled before the second, but the order of the edits does not
             // matter; the place in the list decides, so the second is named.
             serials[2]["product"] = "later";
             serials[1]["values"] = 3;
         }),
         "libraries[1].dpds[0].serials[1].values: expected an object"},
        {"text that is no JSON after a faulty record", with(badSerial) + " ,",
         "document: not valid JSON: parse error at line 1, column "},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Store().LoadDocument(c.document), KES::eBadDocument) << c.what;
        EXPECT_EQ(Store().GetLastError().substr(0, c.message.size()), c.message) << c.what;
    }
    // Of a record list given twice, the last counts, as for any member.
    std::string twice =
        with([](Json& d) { d["libraries"][1]["dpds"][0]["serials"][0]["product"] = "bad"; });
    const std::string serials = "\"serials\":";
    // The inserted list comes first and is faulty itself, but the one after it replaces it. The
    // error must therefore be about the later list's product and not about the values of the
    // discarded one.
    twice.replace(twice.find(serials), 0, serials + "[{\"values\": 1}],");
    ASSERT_EQ(Store().LoadDocument(twice), KES::eBadDocument);
    EXPECT_EQ(Store().GetLastError(),
              "libraries[1].dpds[0].serials[0].product: expected an integer");
    std::string good = kSmallDocument;
    good.replace(good.find("\"serials\""), 0, "\"serials\": [{\"values\": 1}], ");
    ASSERT_EQ(Store().LoadDocument(good), KES::eOk) << Store().GetLastError();
    // The three records are the later list's own; nothing of the discarded list was added to them.
    EXPECT_EQ(Serials(FindDpd(u"System", u"风管管材")).size(), 3u);
}

TEST_F(StoreDocumentTest, LibrariesAreListedInDocumentOrder) {
    ASSERT_EQ(Store().LoadDocument(kSmallDocument), KES::eOk);
    CStringArray names;
    ASSERT_NE(Store().GetAllLibraryName(names), 0);
    ASSERT_EQ(names.GetSize(), 2);
    // User before System is not alphabetical, so a sorted list would fail here.
    EXPECT_EQ(names[0], CString(u"User"));
    EXPECT_EQ(names[1], CString(u"System"));
}

TEST_F(StoreDocumentTest, ADpcMayNameALibraryThatDoesNotExist) {
    Json document = Json::parse(kSmallDocument);
    // The names in `includes` are checked for being strings but not looked up, so an unknown one
    // does not stop the load.
    document["libraries"][0]["dpcs"][0]["includes"] = {"Nowhere", "System"};
    ASSERT_EQ(Store().LoadDocument(document.dump()), KES::eOk) << Store().GetLastError();
}

// A document in a file is read in pieces, and more than once when member names are checked:
// each text must fare as the same text in memory does, whatever falls on a piece's edge.
TEST_F(StoreDocumentTest, ADocumentReadFromAFileIsTakenOrRefusedAsItsTextWouldBe) {
    // Blank lines longer than a piece put what follows them into a later one.
    const std::string blanks = "\n" + std::string(70000, ' ') + "\n" + std::string(70000, ' ');
    // The blanks come to 140002 bytes, which moves the interesting part far from the start of the
    // file. "a member twice" drops the opening brace of the small document and puts a second
    // version in front; it is the text that is accepted under one rule for names and refused under
    // the other.
    std::vector<std::pair<std::string, std::string>> texts = {
        {"small", kSmallDocument},
        {"after blanks", blanks + kSmallDocument},
        {"not JSON after blanks", blanks + "{ \"format\": "},
        {"NUL after blanks", blanks + "\n  " + std::string("\0", 1) + kSmallDocument},
        {"NUL at the end", kSmallDocument + std::string("\n\n\0", 3)},
        {"a member twice", "{\"version\":1," + std::string(kSmallDocument).substr(1)},
        {"empty", ""},
    };
    for (const BadDocument& bad : kBadDocuments) {
        if (bad.edit == nullptr) {
            texts.emplace_back(bad.name, bad.text);
            continue;
        }
        Json document = Json::parse(kSmallDocument);
        bad.edit(document);
        texts.emplace_back(bad.name, blanks + document.dump());
    }
    const std::filesystem::path file = TempPath("document.json");
    for (const auto& [name, text] : texts) {
        for (const auto keys :
             {CKesDPMManager::DuplicateKeys::LastWins, CKesDPMManager::DuplicateKeys::Refused}) {
            SCOPED_TRACE(name +
                         (keys == CKesDPMManager::DuplicateKeys::Refused ? ", refused" : ""));
            ASSERT_EQ(Store().LoadDocument(kSmallDocument), KES::eOk);
            const KES::ErrorStatus fromText = Store().LoadDocument(text, keys);
            const std::string textError = Store().GetLastError();
            const std::string textDump = Store().DumpDocument();

            // The small document goes back in before the file is tried. Otherwise the store would
            // still hold the result of the text load, and a file load that did nothing would pass
            // the comparison of dumps.
            ASSERT_EQ(Store().LoadDocument(kSmallDocument), KES::eOk);
            // What comes before the file's offset is not the document's, as for a read.
            const std::string before = "{\"not\": \"this\"}\n";
            {
                // The stream lives in its own block, so it is closed and its buffer written out
                // before the file is opened for reading.
                std::ofstream out(file, std::ios::binary | std::ios::trunc);
                out << before << text;
            }
            const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            const auto offset = static_cast<off_t>(before.size());
            ASSERT_EQ(lseek(fd, offset, SEEK_SET), offset);
            EXPECT_EQ(Store().LoadDocumentFile(fd, keys), fromText);
            // Lines and columns must be counted from the offset: the prefix ends with a line
            // break, and counting it would put every position one line too far.
            EXPECT_EQ(Store().GetLastError(), textError);
            EXPECT_EQ(Store().DumpDocument(), textDump);
            // The prefix is 16 bytes long, so reading starts at 16 and the offset must be 16 again
            // afterwards, however often the file was gone through.
            EXPECT_EQ(lseek(fd, 0, SEEK_CUR), offset);
            // The descriptor stays the caller's: it is still usable after the load, and it is
            // closed here.
            close(fd);
        }
    }
}

TEST_F(StoreDocumentTest, AFileThatCannotBeReadIsRefusedAndChangesNothing) {
    ASSERT_EQ(Store().LoadDocument(kSmallDocument), KES::eOk);
    const std::string before = Store().DumpDocument();
    std::filesystem::create_directory(TempPath("folder"));
    // Opening a directory for reading succeeds and only reading from it fails, so the error arises
    // inside the load. Unlike a file without permissions, this works for root as well.
    const int fd = open(TempPath("folder").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Store().LoadDocumentFile(fd), KES::eBadDocument);
    EXPECT_EQ(Store().GetLastError(), "document: cannot be read: it is a directory");
    // The check for duplicate names reads the file in a pass of its own, so the failure is tried
    // under that rule too.
    EXPECT_EQ(Store().LoadDocumentFile(fd, CKesDPMManager::DuplicateKeys::Refused),
              KES::eBadDocument);
    EXPECT_EQ(Store().GetLastError(), "document: cannot be read: it is a directory");
    close(fd);
    EXPECT_EQ(Store().DumpDocument(), before);
}

}  // namespace
}  // namespace storetest
