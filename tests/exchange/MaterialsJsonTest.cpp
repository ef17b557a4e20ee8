// The materials file: what it looks like, that it reads back as written, and that a
// malformed one is refused with the place of the fault.

#include <gtest/gtest.h>

#include "kesmaterial/exchange/MaterialsJson.h"

namespace {

using namespace kesmaterial::exchange;

// Checks the JSON form of a materials file in both directions and the error texts that go with it.
// A small sample is written, compared byte for byte, read back and written again. Malformed texts
// are then read through both overloads of the reader, one giving a line of text and the other a
// refusal in parts, which have to agree. The place at the head of such a line is finally taken
// apart by ReadPlace, which also handles the row and column places of a spreadsheet.
MaterialsFile Sample() {
    MaterialsFile file;
    TypeEntry duct{u"风管管材", {}, {}};
    duct.materials.push_back(
        {u"g-1", {{u"名称", u"钢板,\"甲\"\n第二行", {}}, {u"密度", u"7850", {}}}, {}, {}});
    duct.materials.push_back({u"", {}, {}, {}});
    file.types.push_back(std::move(duct));
    file.types.push_back({u"保温材料", {}, {}});
    return file;
}

TEST(MaterialsJsonTest, WritesAFixedFormThatReadsBack) {
    const std::string text = WriteMaterialsJson(Sample());
    // In the raw string the backslashes belong to the file: the quotes and the line feed inside
    // the name must be written as JSON escapes. Empty lists and objects stay on one line, and the
    // text ends in a line feed.
    EXPECT_EQ(text, R"({
  "format": "kesmaterial-materials",
  "version": 1,
  "types": [
    {
      "type": "风管管材",
      "materials": [
        {
          "guid": "g-1",
          "values": {
            "名称": "钢板,\"甲\"\n第二行",
            "密度": "7850"
          }
        },
        {
          "guid": "",
          "values": {}
        }
      ]
    },
    {
      "type": "保温材料",
      "materials": []
    }
  ]
}
)");
    MaterialsFile back;
    std::string error;
    ASSERT_TRUE(ReadMaterialsJson(text, back, error)) << error;
    ASSERT_EQ(back.types.size(), 2u);
    EXPECT_EQ(back.types[0].strTypeName, CString(u"风管管材"));
    // The sample left its places empty; the reader fills them in, with indexes from 0.
    EXPECT_EQ(back.types[0].place, "types[0]");
    ASSERT_EQ(back.types[0].materials.size(), 2u);
    const MaterialEntry& first = back.types[0].materials[0];
    EXPECT_EQ(first.place, "types[0].materials[0]");
    // The values have to come back in the order in which they were written, as the checks below go
    // by index.
    ASSERT_EQ(first.values.size(), 2u);
    EXPECT_EQ(first.values[0].strProp, CString(u"名称"));
    EXPECT_EQ(first.values[0].strValue, CString(u"钢板,\"甲\"\n第二行"));
    // The name of the property is part of the place, so a fault can be traced to one value of one
    // material.
    EXPECT_EQ(first.values[1].place, "types[0].materials[0].values.密度");
    // The entries now carry places, yet the text is the same: a place tells where an entry was
    // read and is not written.
    EXPECT_EQ(WriteMaterialsJson(back), text);
}

TEST(MaterialsJsonTest, RefusesAMalformedFileNamingThePlace) {
    // Left open after the comma, so that each case adds the remaining members and the closing
    // brace. Cases about the format or the version write out their own head.
    const std::string head = R"({"format": "kesmaterial-materials", "version": 1, )";
    struct Case {
        std::string text;
        std::string error;
    };
    // A place goes as deep as the fault. A missing or unknown member is reported at the object
    // around it, as in types[0] for a missing type, and a wrong kind of value at the value itself.
    // A member given twice is reported at the file, however deep it lies.
    const std::vector<Case> cases = {
        {"[]", "file: expected an object"},
        {R"({"format": "kesdpm", "version": 1, "types": []})",
         "format: expected \"kesmaterial-materials\""},
        {R"({"format": "kesmaterial-materials", "version": 2, "types": []})",
         "version: unknown version 2 (this program reads 1)"},
        {R"({"format": "kesmaterial-materials", "version": 1})", "file: missing member \"types\""},
        {head + R"("types": [], "extra": 1})", "file: unknown member \"extra\""},
        {head + R"("types": {}})", "types: expected an array"},
        {head + R"("types": [{"materials": []}]})", "types[0]: missing member \"type\""},
        {head + R"("types": [{"type": 3, "materials": []}]})", "types[0].type: expected a string"},
        {head + R"("types": [{"type": "a", "materials": [{"values": {}}]}]})",
         "types[0].materials[0]: missing member \"guid\""},
        {head +
             R"("types": [{"type": "a", "materials": [{"guid": "g", "values": {"密度": 7850}}]}]})",
         "types[0].materials[0].values.密度: expected a string"},
        {head + R"("types": [{"type": "a", "materials": [{"guid": "g", "values": {}, "id": 1}]}]})",
         "types[0].materials[0]: unknown member \"id\""},
        {head + R"("types": [{"type": "a", "materials": [{"guid": "g", "values": []}]}]})",
         "types[0].materials[0].values: expected an object"},
        {head + R"("types": [{"type": "a", "materials": [7]}]})",
         "types[0].materials[0]: expected an object"},
        {R"({"format": "kesmaterial-materials", "version": "1", "types": []})",
         "version: expected an integer, not \"1\""},
        {R"({"types": [], "format": "kesmaterial-materials"})", "file: missing member \"version\""},
        {head +
             R"("types": [{"type": "a", "materials": [{"guid": "g", "values": {"密度": "1", "密度": "2"}}]}]})",
         "file: member \"密度\" appears twice in one object"},
    };
    for (const Case& c : cases) {
        MaterialsFile file;
        std::string error;
        EXPECT_FALSE(ReadMaterialsJson(c.text, file, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        // Nothing half read may be left behind, even when the fault is deep inside the first type.
        EXPECT_TRUE(file.types.empty());
        // The same fault in parts: its line, its place at the line's head, a kind of its own.
        Refusal refusal;
        EXPECT_FALSE(ReadMaterialsJson(c.text, file, refusal));
        EXPECT_EQ(refusal.strLine, c.error);
        // A search from the end limited to position 0 tests for a beginning. With the place
        // types[0].type the line has to start with "types[0].type: ".
        EXPECT_EQ(refusal.strLine.rfind(refusal.place + ": ", 0), 0U) << refusal.place;
        // Other would leave a caller nothing but the English line to go by.
        EXPECT_NE(refusal.eKind, Refusal::Kind::Other) << c.text;
    }
}

// Every place a refusal names reads back into its parts; a text of another form is left as
// it is.
TEST(RefusalTest, PlacesReadBackIntoTheirParts) {
    // An empty place is valid and has no parts. Everything after "values." is the property,
    // further dots included, so 密度(kg/m³).x stays whole. Of a caption only the outer parentheses
    // are removed. The last three texts are refused: an index or row that is no number, and values
    // directly under a type.
    const struct {
        const char* place;
        // Indexes count from 0, so -1 and not 0 stands for a part that the place does not have.
        int nType, nMaterial;
        const char* member;
        const char* value;
        // Rows and columns are those of the CSV reader, which count from 1; -1 again means none.
        int nRow, nColumn;
        const char* caption;
        bool bFile, bRead;
    } cases[] = {
        {"", -1, -1, "", "", -1, -1, "", false, true},
        {"file", -1, -1, "", "", -1, -1, "", true, true},
        {"version", -1, -1, "version", "", -1, -1, "", false, true},
        {"types[0]", 0, -1, "", "", -1, -1, "", false, true},
        {"types[3].type", 3, -1, "type", "", -1, -1, "", false, true},
        {"types[0].materials[12]", 0, 12, "", "", -1, -1, "", false, true},
        {"types[1].materials[2].guid", 1, 2, "guid", "", -1, -1, "", false, true},
        {"types[0].materials[1].values.密度(kg/m³).x", 0, 1, "", "密度(kg/m³).x", -1, -1, "", false,
         true},
        {"row 3", -1, -1, "", "", 3, -1, "", false, true},
        {"row 3, column 2", -1, -1, "", "", 3, 2, "", false, true},
        {"row 10, column 4 (密度(kg/m³))", -1, -1, "", "", 10, 4, "密度(kg/m³)", false, true},
        {"row x", -1, -1, "", "", -1, -1, "", false, false},
        {"types[a]", -1, -1, "", "", -1, -1, "", false, false},
        {"types[0].values.x", -1, -1, "", "", -1, -1, "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        const PlaceParts parts = ReadPlace(c.place);
        EXPECT_EQ(parts.bRead, c.bRead);
        // For a text that was not understood only the flag is checked, so the other columns of
        // those cases have no effect.
        if (!c.bRead) continue;
        EXPECT_EQ(parts.nType, c.nType);
        EXPECT_EQ(parts.nMaterial, c.nMaterial);
        EXPECT_EQ(parts.strMember, c.member);
        EXPECT_EQ(parts.strValue, c.value);
        EXPECT_EQ(parts.nRow, c.nRow);
        EXPECT_EQ(parts.nColumn, c.nColumn);
        EXPECT_EQ(parts.strCaption, c.caption);
        EXPECT_EQ(parts.bFile, c.bFile);
    }
}

TEST(MaterialsJsonTest, TextThatIsNoJsonIsOneLineOfUtf8) {
    // A NUL byte ends the text for the parser; what follows it must not slip through.
    const std::string afterNul =
        std::string(R"({"format": "kesmaterial-materials", "version": 1, "types": []})") +
        std::string(1, '\0') + "\xff";
    // The four texts are one cut short, one with a byte that is not UTF-8, one with a bare line
    // feed in an unfinished string, and a complete file followed by a NUL and a stray byte.
    for (const std::string& text : {std::string("{"), std::string("{\"format\": \"\xff\"}"),
                                    std::string("\"a\nb"), afterNul}) {
        MaterialsFile file;
        std::string error;
        EXPECT_FALSE(ReadMaterialsJson(text, file, error));
        // The wording after this prefix is left open, so a change in the parser's own messages
        // does not break the test.
        EXPECT_EQ(error.rfind("file: not valid JSON: ", 0), 0u) << error;
        // The third text has a line feed of its own, which must not get into the message if the
        // input is quoted there.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        CString ignored;
        // The input holds the byte 0xFF in two of the texts; the message must still be valid UTF-8
        // to be shown as a CString.
        EXPECT_TRUE(CString::TryFromUtf8(error, ignored)) << error;
    }
}

}  // namespace
