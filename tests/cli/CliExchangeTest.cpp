// kesmaterial export and import: round trips of the materials file and of CSV through a
// second store, the merge's refusals leaving the store file byte for byte as it was, and
// the options.

#include <sstream>

#include "CliRunner.h"
#include "kes/testing/UserTexts.h"

namespace clitest {
namespace {

// Runs the kesmaterial command through RunOn, with a store path, arguments and optional standard
// input, then checks the exit code, the exact output and the bytes of the store. MakeSource fills
// a first store through the new command; the text that export prints or writes is then handed to
// import on a second store, whose own export must give the same bytes. The refusal and dry-run
// tests take StoreSnapshot before the command and compare it afterwards, so the snapshot has to
// come after the last step that is meant to change the store. NewStore only names a path, and a
// command that needs the store makes it; MadeStore is used where a snapshot is wanted before the
// first command.
const std::string kBom = "\xEF\xBB\xBF";
// A GUID that belongs to the catalogue and not to the user: an import that names it is refused
// even with --on-conflict replace.
const char* const kSystemGuid = "2df04d65-1d87-4aef-b8ae-a75168ebc739";  // 镀锌钢板

class CliExchangeTest : public CliTest {
protected:
    // A store with user materials whose names a file must carry whole: a comma, Chinese; in
    // two types. Returns the GUIDs.
    std::vector<std::string> MakeSource(const std::filesystem::path& store) {
        // Kept in the order of the list below, which callers rely on: index 0 is the 风管管材
        // material, index 1 the 保温材料 one.
        std::vector<std::string> guids;
        const std::vector<std::vector<std::string>> news = {
            {"风管管材", "名称=钢板,甲型", "缩写=GA,B", "密度=7900"},
            {"保温材料", "名称=岩棉板（中文）", "导热系数=0.04"},
        };
        // Taken by value because the command word is put in front of the arguments and the list
        // itself is const.
        for (std::vector<std::string> args : news) {
            args.insert(args.begin(), "new");
            const CliResult made = RunOn(store, args);
            // EXPECT and not ASSERT: the ASSERT macros return without a value, which does not
            // compile in a function that returns a vector.
            EXPECT_EQ(made.exitCode, 0) << made.err;
            // The command prints the GUID and a line break; the last character is cut off. On
            // empty output the size wraps around and substr gives an empty string, so a failed run
            // still takes its place and the indexes stay right.
            guids.push_back(made.out.substr(0, made.out.size() - 1));
        }
        return guids;
    }
};

TEST_F(CliExchangeTest, AMaterialsFileTravelsToAnotherStoreAndBackUnchanged) {
    const auto source = NewStore("source.db");
    const std::vector<std::string> guids = MakeSource(source);
    const CliResult exported = RunOn(source, {"export", Temp("a.json").string()});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_EQ(exported.out, "");
    // Read as raw bytes, because this text is later compared with what the second store writes to
    // standard output.
    const std::string file = ReadBytes(Temp("a.json"));
    EXPECT_NE(file.find("\"format\": \"kesmaterial-materials\""), std::string::npos);
    // The comma needs no escape in JSON, so the name stands in the file exactly as it was given.
    EXPECT_NE(file.find("\"名称\": \"钢板,甲型\""), std::string::npos) << file;

    const auto target = NewStore("target.db");
    const CliResult imported = RunOn(target, {"import", Temp("a.json").string()});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_EQ(imported.out, "added 2, replaced 0, renamed 0, unchanged 0, skipped 0\n");
    // One comparison covers GUIDs, values, types and their order: a value dropped or rewritten by
    // the import would show up here.
    EXPECT_EQ(RunOn(target, {"export"}).out, file);  // standard output, the same bytes
    // The GUID is the material's identity in the other store too.
    const CliResult shown = RunOn(target, {"show", guids[0]});
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_NE(shown.out.find("名称\t钢板,甲型\n"), std::string::npos) << shown.out;

    // Again: every material is there with the same values, and the store file stays as it is.
    const std::string before = StoreSnapshot(target);
    // The dash makes import read standard input, which is the third argument of RunOn. No conflict
    // policy is given, so this passes only if equal materials do not count as conflicts.
    const CliResult again = RunOn(target, {"import", "-"}, file);
    EXPECT_EQ(again.out, "added 0, replaced 0, renamed 0, unchanged 2, skipped 0\n");
    EXPECT_EQ(StoreSnapshot(target), before);

    // Only the types asked for, in the order asked for.
    const CliResult one = RunOn(source, {"export", "--type", "保温材料", "--type=风管管材", "-"});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    // MakeSource made the two types in the opposite order, so the order seen here comes from the
    // options. The call also mixes the two spellings, --type NAME and --type=NAME.
    EXPECT_LT(one.out.find("\"type\": \"保温材料\""), one.out.find("\"type\": \"风管管材\""));
}

TEST_F(CliExchangeTest, CsvTravelsToAnotherStoreAndBackUnchanged) {
    const auto source = NewStore("source.db");
    MakeSource(source);
    const CliResult exported = RunOn(source, {"export", "--csv", "--type", "风管管材"});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    const std::string& csv = exported.out;
    // rfind with position 0 matches only at the start of the text, so the byte order mark must be
    // the very first bytes, followed by the header with its units and a CRLF.
    EXPECT_EQ(csv.rfind(kBom + "名称,缩写,密度(kg/m³),导热系数(W/(m·K)),粗糙度(mm),GUID\r\n", 0),
              0u)
        << csv;
    // Fields that hold the separator are quoted and the plain number is not. The leading CRLF ties
    // the match to the start of a row.
    EXPECT_NE(csv.find("\r\n\"钢板,甲型\",\"GA,B\",7900,"), std::string::npos) << csv;

    const auto target = NewStore("target.db");
    // The exported text goes in as it is, byte order mark and CRLF included, so the reader has to
    // take what the writer makes.
    const CliResult imported = RunOn(target, {"import", "--csv", "--type", "风管管材", "-"}, csv);
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_EQ(imported.out, "added 1, replaced 0, renamed 0, unchanged 0, skipped 0\n");
    // The GUID column is part of the comparison, so the material must have kept its identity and
    // not been added under a new one.
    EXPECT_EQ(RunOn(target, {"export", "--csv", "--type", "风管管材"}).out, csv);
}

// An older store may hold a name with a line break, which no writer takes now: the files
// carry it out whole, and an import refuses it, naming the character.
TEST_F(CliExchangeTest, ALineBreakInAnOlderStoreTravelsOutWholeAndIsRefusedOnTheWayIn) {
    const auto source = NewStore("source.db");
    // Both the name and the abbreviation hold a break, so the CSV below needs quoting in two
    // neighbouring fields of one row.
    NewUnchecked(source, "风管管材", {"名称=两行\n名称", "缩写=第二\n行"});
    const CliResult json = RunOn(source, {"export", "--type", "风管管材"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    // In JSON the break is written as the two characters backslash and n, so the string stays on
    // one line of the file.
    EXPECT_NE(json.out.find("\"名称\": \"两行\\n名称\""), std::string::npos) << json.out;
    const CliResult csv = RunOn(source, {"export", "--csv", "--type", "风管管材"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    // In CSV the break stays a bare line feed inside the quotes, while the row itself starts after
    // a CRLF; a reader that split at line breaks before looking at quotes would tear this row
    // apart.
    EXPECT_NE(csv.out.find("\r\n\"两行\n名称\",\"第二\n行\","), std::string::npos) << csv.out;

    // Made beforehand, so that there is a store file to compare with when the very first import is
    // refused.
    const auto target = MadeStore("target.db");
    const std::string before = StoreSnapshot(target);
    // The expected text joins the shared lead with the name and code of the character found, so a
    // refusal that blamed some other character would fail.
    const std::string refusal =
        std::string(kes::testing::kInvisibleCharLeadText) + "换行符 U+000A）";
    // The first entry spells out its pair type so that the loop can deduce the type of the list;
    // the second entry's braces then convert to it.
    for (const auto& [args, input] :
         {std::pair<std::vector<std::string>, std::string>{{"import", "-"}, json.out},
          {{"import", "--csv", "--type", "风管管材", "-"}, csv.out}}) {
        const CliResult refused = RunOn(target, args, input);
        EXPECT_EQ(refused.exitCode, 2) << refused.err;
        EXPECT_NE(refused.err.find(refusal), std::string::npos) << refused.err;
        EXPECT_EQ(StoreSnapshot(target), before);
    }
}

TEST_F(CliExchangeTest, CsvFromASpreadsheetWithSemicolonsAndNoMarkAddsNewRows) {
    const auto store = NewStore("store.db");
    // Differs from the tool's own CSV in several ways at once: semicolons, bare line feeds, no
    // byte order mark and only some of the columns. The first name holds a quoted semicolon, and
    // the empty GUID fields ask for new materials.
    const std::string csv = "名称;密度(kg/m³);GUID\n\"新板;甲\";7800;\n乙板;1200;\n";
    const CliResult imported = RunOn(store, {"import", "--csv", "--type=风管管材", "-"}, csv);
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_EQ(imported.out, "added 2, replaced 0, renamed 0, unchanged 0, skipped 0\n");
    const CliResult list = RunOn(store, {"list", "风管管材"});
    // The tabs on both sides make this a match of the whole name field, so a name cut at its
    // semicolon or left in its quotes would not pass.
    EXPECT_NE(list.out.find("\t新板;甲\t"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("\t乙板\t"), std::string::npos) << list.out;
}

// What a Chinese desktop's spreadsheet saves as plain "CSV": GB18030, semicolons and decimal
// commas where the locale has them; the summary says how the file was read.
TEST_F(CliExchangeTest, ALegacyCodePageCsvIsReadAndSaidSo) {
    const auto store = NewStore("store.db");
    // "名称;密度(kg/m³)\r\n钢板;7,85\r\n" in GB18030.
    const std::string csv =
        "\xc3\xfb\xb3\xc6;\xc3\xdc\xb6\xc8(kg/m\x81\x30\x85\x36)\r\n"
        "\xb8\xd6\xb0\xe5;7,85\r\n";
    // With semicolons between the fields, the comma in 7,85 can only belong to the number; the
    // value is checked as 7.85 at the end.
    const CliResult imported = RunOn(store, {"import", "--csv", "--type", "风管管材", "-"}, csv);
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_EQ(imported.out,
              "added 1, replaced 0, renamed 0, unchanged 0, skipped 0 (read as GB18030)\n");
    // The search also matches names that merely contain the text, such as the system's 镀锌钢板, so
    // the user's own line has to be picked out of the result.
    const CliResult found = RunOn(store, {"find", "钢板"});
    ASSERT_EQ(found.exitCode, 0) << found.err;
    // 风管管材, user, its place, its GUID, its name, the fire flag.
    std::istringstream line(found.out.substr(found.out.rfind("风管管材\tuser")));
    std::string guid;
    // Each pass overwrites the same string: type name, user, place, then GUID. After the fourth
    // read the GUID is what remains.
    for (int field = 0; field < 4; ++field) std::getline(line, guid, '\t');
    EXPECT_NE(RunOn(store, {"show", guid}).out.find("密度(kg/m³)\t7.85\n"), std::string::npos);
}

// A file's GUID in upper case or braces is the material it names, and a new material takes
// it in the store's form; a text that is no GUID is refused with its place.
TEST_F(CliExchangeTest, GuidsOfFilesAreBroughtToTheStoresFormOrRefused) {
    const auto store = NewStore("store.db");
    const std::string guid = MakeSource(store).front();  // 钢板,甲型
    const std::string upper = UpperCase(guid);
    // Wraps the given materials in a complete file with a single type, so error places in this
    // test begin with types[0].materials.
    const auto json = [](const std::string& materials) {
        return R"({"format": "kesmaterial-materials", "version": 1, "types": [)"
               R"({"type": "风管管材", "materials": [)" +
               materials + "]}]}";
    };
    // The same material, in two spellings: nothing to do.
    const CliResult same =
        RunOn(store, {"import", "-"},
              json(R"({"guid": ")" + upper + R"(", "values": {"名称": "钢板,甲型"}})"));
    ASSERT_EQ(same.exitCode, 0) << same.err;
    // The file gives only the name, while the stored material also has an abbreviation and a
    // density. A property absent from the file is therefore no difference, and the material counts
    // as unchanged.
    EXPECT_EQ(same.out, "added 0, replaced 0, renamed 0, unchanged 1, skipped 0\n");
    const CliResult csv = RunOn(store, {"import", "--csv", "--type", "风管管材", "-"},
                                "名称,GUID\n新板,{AAAAAAAA-1111-4111-8111-111111111111}\n");
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    // Asked for in lower case without braces, although the file had upper case in braces: the
    // lookup succeeds because the import converted the GUID before storing it.
    EXPECT_EQ(RunOn(store, {"show", "aaaaaaaa-1111-4111-8111-111111111111"}).exitCode, 0);
    EXPECT_NE(RunOn(store, {"list", "风管管材"}).out.find("aaaaaaaa-1111-4111-8111-111111111111"),
              std::string::npos);

    // Taken only now, since the CSV import above added a material; the cases below must leave the
    // store in this later state.
    const std::string before = StoreSnapshot(store);
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string error;
    };
    // JSON places count from 0, CSV rows and columns from 1 with the header as row 1, so the first
    // data row is row 2. Columns follow the file's own order: with GUID first, the error names
    // column 1. A single space is refused although an empty GUID asks for a new material, and
    // control characters in the refused text are printed as escapes.
    const std::vector<Case> cases = {
        {{"import", "-"},
         json(R"({"guid": "x", "values": {}})"),
         "types[0].materials[0].guid: 'x' is not a GUID (8-4-4-4-12 hexadecimal digits)"},
        {{"import", "-"}, json(R"({"guid": " ", "values": {}})"), "materials[0].guid: ' ' is not"},
        {{"import", "-"},
         json(R"({"guid": "a\tb\n", "values": {}})"),
         "materials[0].guid: 'a\\tb\\n' is not a GUID"},
        {{"import", "--csv", "--type", "风管管材", "-"},
         "名称,GUID\n新板,not-a-guid\n",
         "row 2, column 2 (GUID): 'not-a-guid' is not a GUID"},
        {{"import", "--csv", "--type", "风管管材", "-"},
         "GUID;名称\n{1111};新板\n",
         "row 2, column 1 (GUID): '{1111}' is not a GUID"},
    };
    for (const Case& c : cases) {
        const CliResult result = RunOn(store, c.args, c.input);
        EXPECT_EQ(result.exitCode, 2) << c.error << "\n" << result.err;
        EXPECT_NE(result.err.find(c.error), std::string::npos) << c.error << "\n" << result.err;
        EXPECT_EQ(StoreSnapshot(store), before) << c.error;
    }
}

TEST_F(CliExchangeTest, ARefusedImportLeavesTheStoreFileByteIdentical) {
    const auto store = NewStore("store.db");
    const std::string guid = MakeSource(store).front();
    const std::string head = R"({"format": "kesmaterial-materials", "version": 1, "types": [)";
    // Unlike the helper of the test before, this one also takes the type name, so that a case can
    // name a type that does not exist.
    const auto file = [&](const std::string& type, const std::string& materials) {
        return head + R"({"type": ")" + type + R"(", "materials": [)" + materials + "]}]}";
    };
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string error;  // a part of the error lines
    };
    // The first two cases are conflicts and need no option to be refused: a stored GUID with
    // another density (7900 in the store, 1 in the file), and a new GUID with a name already
    // taken. The cases that pass replace or skip show that a policy settles conflicts only, and
    // does not excuse a system material or an unknown type. For a GUID given twice, the error
    // stands at the second place and points back to the first.
    const std::vector<Case> cases = {
        {{"import", "-"},
         file("风管管材", R"({"guid": ")" + guid + R"(", "values": {"密度": "1"}})"),
         "conflict: types[0].materials[0]: '钢板,甲型' (GUID " + guid + ") of '风管管材' differs"},
        {{"import", "-"},
         file(
             "风管管材",
             R"({"guid": "e0000000-0000-4000-8000-000000000001", "values": {"名称": "钢板,甲型"}})"),
         "conflict: types[0].materials[0]: the name '钢板,甲型' is taken in '风管管材'"},
        {{"import", "-", "--on-conflict", "replace"},
         file("风管管材", std::string(R"({"guid": ")") + kSystemGuid + R"(", "values": {}})"),
         "types[0].materials[0]: GUID " + std::string(kSystemGuid) +
             " is the system material '镀锌钢板'"},
        {{"import", "-", "--on-conflict=skip"},
         file("风", R"({"guid": "e0000000-0000-4000-8000-000000000001", "values": {}})"),
         "types[0].type: no material type is called '风'"},
        {{"import", "-"},
         file("风管管材",
              R"({"guid": "e0000000-0000-4000-8000-000000000001", "values": {"颜色": "红"}})"),
         "types[0].materials[0].values.颜色: material type '风管管材' has no property '颜色'"},
        {{"import", "-"},
         file(
             "风管管材",
             R"({"guid": "e0000000-0000-4000-8000-000000000001", "values": {"名称": "两行\n名称"}})"),
         std::string("types[0].materials[0].values.名称: ") + kes::testing::kInvisibleCharLeadText},
        {{"import", "--csv", "--type", "风管管材", "-"},
         "名称,密度(kg/m³)\n\"新\t板\",7800\n",
         std::string("row 2, column 1 (名称): ") + kes::testing::kInvisibleCharLeadText},
        {{"import", "-"},
         file("风管管材",
              R"({"guid": "e0000000-0000-4000-8000-000000000001", "values": {"密度": "0"}})"),
         std::string("types[0].materials[0].values.密度: ") + kes::testing::kOutOfRangeText},
        {{"import", "-"},
         file(
             "风管管材",
             R"({"guid": "e0000000-0000-4000-8000-000000000001", "values": {"名称": "x1"}}, {"guid": "e0000000-0000-4000-8000-000000000001", "values": {"名称": "x2"}})"),
         "types[0].materials[1]: GUID e0000000-0000-4000-8000-000000000001 appears twice in the "
         "file (also at "
         "types[0].materials[0])"},
        {{"import", "-"},
         "{\"format\": \"kesmaterial-materials\"",
         "cannot import standard input: file: not valid JSON"},
        {{"import", "--csv", "--type", "风管管材", "-"},
         "名称,GUID\n新板,\"n1\"x\n",
         "cannot import standard input: row 2, column 2: broken quoting"},
        {{"import", "--csv", "--type", "风管管材", "-"},
         "名称,密度(kg/m³)\n新板,-5\n",
         std::string("row 2, column 2 (密度(kg/m³)): ") + kes::testing::kOutOfRangeText},
        {{"import", "--csv", "--type", "水", "-"},
         "名称\n新板\n",
         "no material type is called '水'"},
    };
    // One snapshot serves the whole loop: as no case may change the store, a case that did would
    // also make those after it fail.
    const std::string before = StoreSnapshot(store);
    for (const Case& c : cases) {
        const CliResult result = RunOn(store, c.args, c.input);
        EXPECT_EQ(result.exitCode, 2) << c.error << "\n" << result.err;
        // With the program name joined on, the place of the error must come directly after it and
        // not somewhere later in the line.
        EXPECT_NE(result.err.find("kesmaterial: " + c.error), std::string::npos) << c.error << "\n"
                                                                                 << result.err;
        // A refused import prints no summary, so a script that reads standard output cannot take
        // it for a finished one.
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(StoreSnapshot(store), before) << c.error;
    }
}

// The dry run lists every material it would add, rename, replace or skip, each value that
// would change after it (old → new), then the summary.
TEST_F(CliExchangeTest, ADryRunListsWhatItWouldDoAndChangesNothing) {
    const auto store = NewStore("store.db");
    // The input built from this GUID has three entries: the stored material with another density,
    // a new one whose name is taken, and a new one with a free name. Under rename they give two
    // renamed and one added.
    const std::string guid = MakeSource(store).front();
    const std::string input = R"({"format": "kesmaterial-materials", "version": 1, "types": [
        {"type": "风管管材", "materials": [
          {"guid": ")" + guid +
                              R"(", "values": {"密度": "1"}},
          {"guid": "", "values": {"名称": "钢板,甲型"}},
          {"guid": "", "values": {"名称": "新的"}} ]}]})";
    const std::string before = StoreSnapshot(store);
    const CliResult dry =
        RunOn(store, {"import", "--dry-run", "-", "--on-conflict", "rename"}, input);
    ASSERT_EQ(dry.exitCode, 0) << dry.err;
    const std::string summary = "added 1, replaced 0, renamed 2, unchanged 0, skipped 0\n";
    // The first entry takes the suffix -2, so the second must get -3: the plan counts names it has
    // handed out itself, not only those in the store. An entry without a GUID leaves that field
    // empty between two tabs. The value lines show just what the file gives, with nothing before
    // the arrow, and the name line shows the file's name, not the suffixed one.
    EXPECT_EQ(dry.out, "rename\t风管管材\t钢板,甲型\t" + guid +
                           "\t钢板,甲型-2\n"
                           "\t密度(kg/m³)\t → 1\n"
                           "rename\t风管管材\t钢板,甲型\t\t钢板,甲型-3\n"
                           "\t名称\t → 钢板,甲型\n"
                           "add\t风管管材\t新的\t\n"
                           "\t名称\t → 新的\n" +
                           summary);
    EXPECT_EQ(dry.err, "");
    EXPECT_EQ(StoreSnapshot(store), before);

    // Replaced values show what they were; a skipped material has no values.
    const std::string changing = R"({"format": "kesmaterial-materials", "version": 1, "types": [
        {"type": "风管管材", "materials": [
          {"guid": ")" + guid + R"(", "values": {"密度": "1", "缩写": "GA,B"}},
          {"guid": "", "values": {"名称": "新的"}} ]}]})";
    // The file repeats the stored abbreviation GA,B and changes the density. Under replace only
    // the density is listed, 7900 → 1, as equal values are left out. Under skip the material gets
    // a single line, while the free name is still added.
    const struct {
        const char* policy;
        std::string listing;
    } policies[] = {
        {"replace", "replace\t风管管材\t钢板,甲型\t" + guid +
                        "\n\t密度(kg/m³)\t7900 → 1\n"
                        "add\t风管管材\t新的\t\n\t名称\t → 新的\n"
                        "added 1, replaced 1, renamed 0, unchanged 0, skipped 0\n"},
        {"skip", "skip\t风管管材\t钢板,甲型\t" + guid +
                     "\n"
                     "add\t风管管材\t新的\t\n\t名称\t → 新的\n"
                     "added 1, replaced 0, renamed 0, unchanged 0, skipped 1\n"},
    };
    for (const auto& c : policies) {
        const CliResult listed =
            RunOn(store, {"import", "--dry-run", "-", "--on-conflict", c.policy}, changing);
        ASSERT_EQ(listed.exitCode, 0) << c.policy << ": " << listed.err;
        EXPECT_EQ(listed.out, c.listing) << c.policy;
        // Both policies and the real import below start from the same store, which holds only as
        // long as no dry run writes to it.
        EXPECT_EQ(StoreSnapshot(store), before) << c.policy;
    }

    // The same without --dry-run does what the dry run said, and prints the summary.
    const CliResult real = RunOn(store, {"import", "-", "--on-conflict", "rename"}, input);
    ASSERT_EQ(real.exitCode, 0) << real.err;
    // Must equal the last line of the dry run with the same input and policy, so planning and
    // doing cannot drift apart unnoticed.
    EXPECT_EQ(real.out, summary);
    const CliResult list = RunOn(store, {"list", "风管管材"});
    EXPECT_NE(list.out.find("\t钢板,甲型-2\t"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("\t钢板,甲型-3\t"), std::string::npos) << list.out;
}

TEST_F(CliExchangeTest, OptionsAndFilesAreChecked) {
    // Only a path so far: the test later checks that none of the wrong calls brings the store into
    // being.
    const auto store = NewStore("store.db");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string error;
    };
    // Exit code 1 is for a wrong command line, 2 for input that cannot be taken, such as the
    // missing file. A name ending in .csv, in either case, gives 1 without --csv: the name alone
    // decides, before it matters whether the file exists.
    const std::vector<Case> cases = {
        {{"export", "--csv"}, 1, "give exactly one --type"},
        {{"export", "--csv", "--type", "风管管材", "--type", "保温材料"},
         1,
         "give exactly one --type"},
        {{"export", "a.json", "b.json"}, 1, "more than one FILE"},
        {{"export", "--dry-run"}, 1, "unknown option '--dry-run'"},
        {{"export", "--type"}, 1, "--type needs a value"},
        {{"import"}, 1, "usage: kesmaterial [--store PATH] import"},
        {{"import", "--csv", "x.csv"}, 1, "--csv reads one type: give it with one --type"},
        {{"import", "--csv", "--type", "风管管材", "--type", "保温材料", "x.csv"},
         1,
         "--csv reads one type"},
        {{"import", "x.json", "--on-conflict", "merge"},
         1,
         "--on-conflict takes fail, skip, replace or rename, not 'merge'"},
        {{"import", Temp("missing.json").string()}, 2, "missing.json"},
        {{"import", "materials.csv"}, 1, "'materials.csv' looks like CSV: read it with --csv"},
        {{"import", "BOOK1.CSV", "--dry-run"}, 1, "'BOOK1.CSV' looks like CSV"},
    };
    for (const Case& c : cases) {
        const CliResult result = RunOn(store, c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.error << ": " << result.err;
        EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
        // The first line break must also be the last character, so the error is exactly one line.
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    }
    // None of them made the store.
    EXPECT_FALSE(StoreExists(store));

    // Made only after the check above, which would otherwise find this store.
    ASSERT_EQ(RunOn(store, {"init"}).exitCode, 0);
    const CliResult unknown = RunOn(store, {"export", "--type", "风"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("no material type is called '风'"), std::string::npos);
    // The folders in this path are not created first, so opening the file fails; a failed write
    // has its own exit code, 3.
    const CliResult unwritable = RunOn(store, {"export", Temp("no/such/folder.json").string()});
    EXPECT_EQ(unwritable.exitCode, 3);
    EXPECT_NE(unwritable.err.find("cannot write"), std::string::npos) << unwritable.err;
}

// --type picks the types of a materials file that come in; the others are left out whole.
TEST_F(CliExchangeTest, ImportOfAMaterialsFileTakesOnlyTheTypesGiven) {
    const auto source = MadeStore("source.db");
    const std::vector<std::string> guids = MakeSource(source);
    const CliResult exported = RunOn(source, {"export"});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    // Standard output is saved to a file, so the runs below read the same export by path.
    WriteBytes(Temp("all.json"), exported.out);

    const auto target = MadeStore("target.db");
    const std::string before = StoreSnapshot(target);
    const CliResult unknown =
        RunOn(target, {"import", "--type", "保温", Temp("all.json").string()});
    // 保温 is the beginning of 保温材料, so this also shows that a type name has to match whole.
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("no material type is called '保温'"), std::string::npos)
        << unknown.err;
    EXPECT_EQ(StoreSnapshot(target), before);

    const CliResult dry =
        RunOn(target, {"import", "--dry-run", "--type", "保温材料", Temp("all.json").string()});
    ASSERT_EQ(dry.exitCode, 0) << dry.err;
    // The line must open the output and end with the source's GUID: the material is to be added
    // under the identity it already has.
    EXPECT_EQ(dry.out.rfind("add\t保温材料\t岩棉板（中文）\t" + guids[1] + "\n", 0), 0u) << dry.out;
    EXPECT_EQ(dry.out.find("风管管材"), std::string::npos) << dry.out;

    const CliResult one =
        RunOn(target, {"import", "--type", "保温材料", Temp("all.json").string()});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(one.out, "added 1, replaced 0, renamed 0, unchanged 0, skipped 0\n");
    EXPECT_NE(RunOn(target, {"list", "保温材料"}).out.find(guids[1]), std::string::npos);
    // Lines of the user's materials begin with the word user; the line break in front keeps the
    // match to the start of a line.
    EXPECT_EQ(RunOn(target, {"list", "风管管材"}).out.find("\nuser"), std::string::npos);
    // The material left out is unknown to this store by its GUID too, not just missing from the
    // list.
    EXPECT_EQ(RunOn(target, {"show", guids[0]}).exitCode, 2);

    // Both types given: both come in.
    const auto both = MadeStore("both.db");
    // Runs on a third store, since the target already holds the 保温材料 material and would count it
    // as unchanged instead of added.
    const CliResult two = RunOn(
        both, {"import", "--type", "风管管材", "--type", "保温材料", Temp("all.json").string()});
    ASSERT_EQ(two.exitCode, 0) << two.err;
    EXPECT_EQ(two.out, "added 2, replaced 0, renamed 0, unchanged 0, skipped 0\n");
}

}  // namespace
}  // namespace clitest
