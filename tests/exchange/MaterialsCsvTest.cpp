// One type as a spreadsheet: the captions of the editor as the header, and every fault
// named by its row and column, the value checks' included.

#include "ExchangeFixture.h"
#include "kesmaterial/exchange/MaterialsCsv.h"
#include "kesmaterial/exchange/MaterialsExport.h"
#include "kesmaterial/exchange/MaterialsMerge.h"
#include "kes/testing/UserTexts.h"

namespace exchange_test {
namespace {

// Reads and writes the materials of one type as CSV text and carries what was read on into the
// merge. Writing goes from the store through the export to bytes. Reading turns bytes into a type
// entry whose materials and values carry their row and column as places, which the merge later
// puts in front of its own refusals. The catalogue has to be loaded first, because the type's
// properties decide which captions are known and which columns hold numbers.
const std::string kBom = "\xEF\xBB\xBF";
// Rows end in CR and LF when written, while the reading tests also use a bare line feed.
const std::string kHeader = "名称,缩写,密度(kg/m³),导热系数(W/(m·K)),粗糙度(mm),GUID\r\n";

class MaterialsCsvTest : public ExchangeFixture {};

TEST_F(MaterialsCsvTest, ExportsTheUserMaterialsUnderTheEditorsCaptions) {
    Load(FixtureDocument());
    // Both rows show JA, 50 and 0.09 because DuctRecord gives these to each record; only the name,
    // the density and the GUID differ.
    EXPECT_EQ(WriteMaterialsCsv(*Duct(), ExportType(*Duct())),
              kBom + kHeader + "甲板,JA,7900,50,0.09," + kGuidA + "\r\n" + "乙板,JA,2700,50,0.09," +
                  kGuidB + "\r\n");
}

TEST_F(MaterialsCsvTest, ReadsAnyColumnsInAnyOrderAndRowsWithoutGuidAreNew) {
    Load(FixtureDocument());
    // The header is row 1 and the empty line still counts as row 3, so 新板 is in row 4 although it
    // is the second material read.
    const std::string csv =
        "密度(kg/m³);GUID;名称\n8000;" + std::string(kGuidA) + ";甲板\n;;\n100;;新板\n";
    TypeEntry entry;
    std::string error;
    ASSERT_TRUE(ReadMaterialsCsv(csv, *Duct(), entry, error)) << error;
    ASSERT_EQ(entry.materials.size(), 2u);  // the empty row is no material
    EXPECT_EQ(entry.materials[0].strGuid, CString::FromUtf8(kGuidA));
    EXPECT_TRUE(entry.materials[1].strGuid.IsEmpty());
    EXPECT_EQ(entry.materials[1].place, "row 4");
    // Density and name only: the GUID column fills strGuid and is not a value of the material. The
    // values follow the file's columns, not the order of the type's properties.
    ASSERT_EQ(entry.materials[1].values.size(), 2u);
    EXPECT_EQ(entry.materials[1].values[0].strProp, CString(u"密度"));
    EXPECT_EQ(entry.materials[1].values[0].place, "row 4, column 1 (密度(kg/m³))");
    EXPECT_EQ(entry.materials[1].values[1].strProp, CString(u"名称"));

    MaterialsFile file;
    file.types.push_back(entry);
    const MergeReport report = MergeMaterials(m_manage, file, ConflictPolicy::Replace, false);
    // 甲板 is found by its GUID and its density goes from 7900 to 8000, so it counts as replaced and
    // keeps its position; 新板 is appended.
    EXPECT_EQ(report.summary.Line(), "added 1, replaced 1, renamed 0, unchanged 0, skipped 0");
    EXPECT_EQ(UserNames(Duct()), (std::vector<std::string>{"甲板", "乙板", "新板"}));
}

std::string FromHex(const std::string& hex) {
    std::string bytes;
    // Two digits and one separator make a step of three, so "c3 fb" is read at 0 and 3. A text
    // split over several literals needs the blank at the end of a piece, or the digits after it
    // are read out of step.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 3)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// UTF-16 with its byte-order mark, as "Unicode text" saves it.
std::string Utf16(const std::u16string& text, bool bLittleEndian) {
    std::string bytes = bLittleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t c : text) {
        // Splits one code unit, not one character, so a surrogate pair would pass through as two
        // units in their order. For 0x540D the low byte is 0x0D and the high byte 0x54.
        const char low = static_cast<char>(c & 0xFF);
        const char high = static_cast<char>(c >> 8);
        // Braces make a string of these two characters; with parentheses the first would be taken
        // as a count.
        bytes += bLittleEndian ? std::string{low, high} : std::string{high, low};
    }
    return bytes;
}

// What spreadsheets write when asked for CSV, in the encodings and with the separators and
// number forms of their locales: each read gives the same material.
TEST_F(MaterialsCsvTest, SpreadsheetDialectsAndEncodingsAreRead) {
    Load(FixtureDocument());
    struct Case {
        const char* what;
        std::string csv;
        std::string density;   // as the material gets it
        std::string encoding;  // as reported
    };
    const std::string header = "名称,密度(kg/m³)\n";
    // The separator decides what a comma in a number means. In a file split by semicolons or tabs
    // 7,85 becomes 7.85, while a quoted "7,85" in a comma file stays as written. Blanks between
    // digits are dropped and exponents written out, so 7.85E+03 gives 7850.
    const std::vector<Case> cases = {
        {"UTF-8, comma, point", header + "甲板,7.85\n", "7.85", "UTF-8"},
        {"UTF-8 with its mark", kBom + header + "甲板,7850\n", "7850", "UTF-8"},
        {"semicolon, decimal comma", "名称;密度(kg/m³)\n甲板;7,85\n", "7.85", "UTF-8"},
        {"tab, decimal comma", "名称\t密度(kg/m³)\n甲板\t7,85\n", "7.85", "UTF-8"},
        {"tab, point", "名称\t密度(kg/m³)\n甲板\t7.85\n", "7.85", "UTF-8"},
        {"a blank between thousands", "名称;密度(kg/m³)\n甲板;7 850\n", "7850", "UTF-8"},
        {"a no-break space", "名称;密度(kg/m³)\n甲板;7\u00a0850,5\n", "7850.5", "UTF-8"},
        {"a narrow no-break space", header + "甲板,7\u202f850\n", "7850", "UTF-8"},
        {"a thin space", header + "甲板,1\u2009234\u2009567\n", "1234567", "UTF-8"},
        {"a leading plus", header + "甲板,+7850\n", "7850", "UTF-8"},
        {"an exponent", header + "甲板,7.85E+03\n", "7850", "UTF-8"},
        {"a small exponent", header + "甲板,1.2e-3\n", "0.0012", "UTF-8"},
        {"an exponent and a decimal comma", "名称;密度(kg/m³)\n甲板;7,85E+03\n", "7850", "UTF-8"},
        {"a negative number", header + "甲板,-5\n", "-5", "UTF-8"},
        // What is still no number stays as it is, for the check to refuse.
        {"a decimal comma in a comma file", header + "甲板,\"7,85\"\n", "7,85", "UTF-8"},
        {"a unit after the number", header + "甲板,7850 kg\n", "7850 kg", "UTF-8"},
        {"a blank in front", header + "甲板, 7850\n", " 7850", "UTF-8"},
        {"two points", header + "甲板,1.2.3\n", "1.2.3", "UTF-8"},
        {"GB18030",
         FromHex("c3 fb b3 c6 2c c3 dc b6 c8 28 6b 67 2f 6d 81 30 85 36 29 0a bc d7 b0 e5 2c 37 38 "
                 "35 30 0a"),
         "7850", "GB18030"},
        {"UTF-16LE", Utf16(u"名称;密度(kg/m³)\r\n甲板;7,85\r\n", true), "7.85", "UTF-16LE"},
        {"UTF-16BE", Utf16(u"名称\t密度(kg/m³)\n甲板\t7850\n", false), "7850", "UTF-16BE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TypeEntry entry;
        std::string error;
        std::string encoding;
        ASSERT_TRUE(ReadMaterialsCsv(c.csv, *Duct(), entry, error, &encoding)) << error;
        EXPECT_EQ(encoding, c.encoding);
        ASSERT_EQ(entry.materials.size(), 1u);
        // One value for each of the two columns, in column order: the name is at 0 and the density
        // at 1.
        ASSERT_EQ(entry.materials[0].values.size(), 2u);
        EXPECT_EQ(entry.materials[0].values[0].strValue, CString(u"甲板"));
        EXPECT_EQ(entry.materials[0].values[1].strValue.ToUtf8(), c.density);
    }
    // A name column keeps its text, numbers and all.
    TypeEntry entry;
    std::string error;
    // Here 7,85 is in the name column of a semicolon file, where the same text under the density
    // caption would have become 7.85.
    ASSERT_TRUE(ReadMaterialsCsv("名称;密度(kg/m³)\n7,85;1\n", *Duct(), entry, error)) << error;
    EXPECT_EQ(entry.materials[0].values[0].strValue, CString(u"7,85"));
}

TEST_F(MaterialsCsvTest, FaultsAreNamedByRowAndColumn) {
    Load(FixtureDocument());
    struct Case {
        std::string csv;
        std::string error;
    };
    // Rows and columns count from 1 with the header as row 1. The file with a byte-order mark gets
    // the short message, as its encoding is already declared and no other needs to be suggested.
    const std::vector<Case> cases = {
        {"", "row 1: no header (expected the captions of 风管管材 and a GUID column)"},
        {"名称,密度\n",
         "row 1, column 2: material type '风管管材' has no property captioned '密度'"},
        {"名称,GUID,名称\n", "row 1, column 3: caption '名称' is also column 1"},
        {"名称,GUID\na,b\nc\n", "row 3: 1 fields, where the header has 2"},
        {"名称,GUID\na,b\nc,\xff\n",
         "row 3, column 2: the text is not valid UTF-8, and the file is "
         "neither UTF-8, UTF-16 with a byte-order mark nor GB18030: "
         "save it from the spreadsheet program as \"CSV UTF-8\""},
        {kBom + "名称,GUID\na,\xc3\xfb\n", "row 2, column 2: the text is not valid UTF-8"},
        // UTF-16 cut in a character.
        {"\xff\xfe\x0d", "row 1, column 1: the text is not valid UTF-8, and the file is neither"},
        {"名称,GUID\na,\"b\"c\n", "row 2, column 2: broken quoting"},
    };
    for (const Case& c : cases) {
        TypeEntry entry;
        std::string error;
        EXPECT_FALSE(ReadMaterialsCsv(c.csv, *Duct(), entry, error)) << c.csv;
        // Compares only as much of the message as the case gives, so a case may hold just its
        // beginning. A message shorter than that still fails.
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.csv;
    }

    // A value the editor refuses is named by its cell too.
    TypeEntry entry;
    std::string error;
    // Reading succeeds although a density of 0 is out of range: the range is checked by the merge,
    // not by the reader.
    ASSERT_TRUE(ReadMaterialsCsv("名称,密度(kg/m³)\n丙板,7850\n丁板,0\n", *Duct(), entry, error));
    MaterialsFile file;
    file.types.push_back(entry);
    const MergeReport report = MergeMaterials(m_manage, file, ConflictPolicy::Fail, false);
    ASSERT_EQ(report.refusals.size(), 1u);
    // The place comes from the reader and the text from the value check. 丁板 is in row 3, since the
    // header is row 1 and 丙板 row 2.
    EXPECT_EQ(report.refusals[0],
              std::string("row 3, column 2 (密度(kg/m³)): ") + kes::testing::kOutOfRangeText);
    // The valid row of 丙板 is not applied either; one refusal holds back the whole file.
    EXPECT_FALSE(report.bApplied);
}

}  // namespace
}  // namespace exchange_test
