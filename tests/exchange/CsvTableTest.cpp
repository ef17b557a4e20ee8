// CSV as spreadsheets write it, through the library's reader and our writer.

#include <gtest/gtest.h>

#include "kesmaterial/exchange/CsvTable.h"

namespace {

using kesmaterial::exchange::CsvRow;
using kesmaterial::exchange::ReadCsv;
using kesmaterial::exchange::WriteCsv;

// Checks CSV in both directions: bytes become rows through ReadCsv, and rows become bytes through
// WriteCsv. The table-driven tests pair input bytes with the exact rows, or the start of the
// error, that must come out. Rows and error are made afresh for each case, so no case sees the
// output of another. The last test feeds the writer's output back through the reader, so the two
// must agree on mark, quoting and line ends.
const std::string kBom = "\xEF\xBB\xBF";

TEST(CsvTableTest, ReadsWhatSpreadsheetsWrite) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<CsvRow> rows;
    };
    // The separator follows from the header: after "a;b" the row "1,5;2" gives "1,5" and "2", and
    // a comma inside a quoted caption does not count.
    const std::vector<Case> cases = {
        {"comma, LF", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
        {"byte-order mark, CRLF", kBom + "a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
        {"semicolon, no last line end", "a;b\r\n1,5;2", {{"a", "b"}, {"1,5", "2"}}},
        {"semicolon after a quoted comma", "\"x,y\";b\n1;2\n", {{"x,y", "b"}, {"1", "2"}}},
        {"quoted separators, quotes and line breaks",
         "a,b\n\"1,\"\"2\"\"\",\"two\r\nlines\"\n",
         {{"a", "b"}, {"1,\"2\"", "two\r\nlines"}}},
        {"blanks are data", "a,b\n 1 ,\" 2\"\n", {{"a", "b"}, {" 1 ", " 2"}}},
        {"blank lines are no rows", "a\n\n1\n\r\n", {{"a"}, {"1"}}},
        {"empty fields", "a,b,c\n,,\n", {{"a", "b", "c"}, {"", "", ""}}},
        {"Chinese",
         kBom + "名称,密度(kg/m³)\n钢板,7850\n",
         {{"名称", "密度(kg/m³)"}, {"钢板", "7850"}}},
        {"nothing", "", {}},
        {"only the mark", kBom, {}},
    };
    for (const Case& c : cases) {
        std::vector<CsvRow> rows;
        std::string error;
        EXPECT_TRUE(ReadCsv(c.bytes, rows, error)) << c.name << ": " << error;
        EXPECT_EQ(rows, c.rows) << c.name;
    }
}

TEST(CsvTableTest, BrokenQuotingNamesItsRowAndColumn) {
    struct Case {
        std::string bytes;
        std::string where;
    };
    // Rows and columns count from 1 and the header is row 1, so the stray quote in the second
    // field of the second line is at row 2, column 2.
    const std::vector<Case> cases = {
        {"a,b\n1,x\"y\n", "row 2, column 2: "},
        {"a,b\n\"1\"x,2\n", "row 2, column 1: "},
        {"a,b\n1,2\n3,\"never closed\n", "row 3, column 2: "},
    };
    for (const Case& c : cases) {
        std::vector<CsvRow> rows;
        std::string error;
        EXPECT_FALSE(ReadCsv(c.bytes, rows, error)) << c.bytes;
        // A prefix test: rfind from position 0 can match only there, so the wording after the
        // place stays free.
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << error;
        // The sound rows before the fault are not handed out either.
        EXPECT_TRUE(rows.empty());
    }
}

TEST(CsvTableTest, WritesWithTheMarkCrlfAndQuotesOnlyWhereNeeded) {
    const std::vector<CsvRow> rows = {{"名称", "GUID"},
                                      {"a,b", "x"},
                                      {"say \"hi\"", ""},
                                      {"two\nlines", " pad"},
                                      {"1;2", "plain"}};
    // "1;2" is quoted although the writer separates by commas, and " pad" for its leading blank.
    // The bare LF inside a field is kept while rows end in CRLF.
    EXPECT_EQ(WriteCsv(rows), kBom +
                                  "名称,GUID\r\n"
                                  "\"a,b\",x\r\n"
                                  "\"say \"\"hi\"\"\",\r\n"
                                  "\"two\nlines\",\" pad\"\r\n"
                                  "\"1;2\",plain\r\n");
    std::vector<CsvRow> back;
    std::string error;
    ASSERT_TRUE(ReadCsv(WriteCsv(rows), back, error)) << error;
    EXPECT_EQ(back, rows);
}

}  // namespace
