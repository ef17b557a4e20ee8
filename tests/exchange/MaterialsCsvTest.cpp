// One type as a spreadsheet: the captions of the editor as the header, and every fault
// named by its row and column, the value checks' included.

#include "ExchangeFixture.h"
#include "kesmaterial/exchange/MaterialsCsv.h"
#include "kesmaterial/exchange/MaterialsExport.h"
#include "kesmaterial/exchange/MaterialsMerge.h"
#include "kes/testing/UserTexts.h"

namespace exchange_test {
namespace {

const std::string kBom = "\xEF\xBB\xBF";
const std::string kHeader = "名称,缩写,密度(kg/m³),导热系数(W/(m·K)),粗糙度(mm),GUID\r\n";

class MaterialsCsvTest : public ExchangeFixture {};

TEST_F(MaterialsCsvTest, ExportsTheUserMaterialsUnderTheEditorsCaptions) {
    Load(FixtureDocument());
    EXPECT_EQ(WriteMaterialsCsv(*Duct(), ExportType(*Duct())),
              kBom + kHeader + "甲板,JA,7900,50,0.09," + kGuidA + "\r\n" + "乙板,JA,2700,50,0.09," +
                  kGuidB + "\r\n");
}

TEST_F(MaterialsCsvTest, ReadsAnyColumnsInAnyOrderAndRowsWithoutGuidAreNew) {
    Load(FixtureDocument());
    const std::string csv =
        "密度(kg/m³);GUID;名称\n8000;" + std::string(kGuidA) + ";甲板\n;;\n100;;新板\n";
    TypeEntry entry;
    std::string error;
    ASSERT_TRUE(ReadMaterialsCsv(csv, *Duct(), entry, error)) << error;
    ASSERT_EQ(entry.materials.size(), 2u);  // the empty row is no material
    EXPECT_EQ(entry.materials[0].strGuid, CString::FromUtf8(kGuidA));
    EXPECT_TRUE(entry.materials[1].strGuid.IsEmpty());
    EXPECT_EQ(entry.materials[1].place, "row 4");
    ASSERT_EQ(entry.materials[1].values.size(), 2u);
    EXPECT_EQ(entry.materials[1].values[0].strProp, CString(u"密度"));
    EXPECT_EQ(entry.materials[1].values[0].place, "row 4, column 1 (密度(kg/m³))");
    EXPECT_EQ(entry.materials[1].values[1].strProp, CString(u"名称"));

    MaterialsFile file;
    file.types.push_back(entry);
    const MergeReport report = MergeMaterials(m_manage, file, ConflictPolicy::Replace, false);
    EXPECT_EQ(report.summary.Line(), "added 1, replaced 1, renamed 0, unchanged 0, skipped 0");
    EXPECT_EQ(UserNames(Duct()), (std::vector<std::string>{"甲板", "乙板", "新板"}));
}

TEST_F(MaterialsCsvTest, FaultsAreNamedByRowAndColumn) {
    Load(FixtureDocument());
    struct Case {
        std::string csv;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"", "row 1: no header (expected the captions of 风管管材 and a GUID column)"},
        {"名称,密度\n",
         "row 1, column 2: material type '风管管材' has no property captioned '密度'"},
        {"名称,GUID,名称\n", "row 1, column 3: caption '名称' is also column 1"},
        {"名称,GUID\na,b\nc\n", "row 3: 1 fields, where the header has 2"},
        {"名称,GUID\na,b\nc,\xff\n", "row 3, column 2: the text is not valid UTF-8"},
        {"名称,GUID\na,\"b\"c\n", "row 2, column 2: broken quoting"},
    };
    for (const Case& c : cases) {
        TypeEntry entry;
        std::string error;
        EXPECT_FALSE(ReadMaterialsCsv(c.csv, *Duct(), entry, error)) << c.csv;
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.csv;
    }

    // A value the editor refuses is named by its cell too.
    TypeEntry entry;
    std::string error;
    ASSERT_TRUE(ReadMaterialsCsv("名称,密度(kg/m³)\n丙板,7850\n丁板,0\n", *Duct(), entry, error));
    MaterialsFile file;
    file.types.push_back(entry);
    const MergeReport report = MergeMaterials(m_manage, file, ConflictPolicy::Fail, false);
    ASSERT_EQ(report.refusals.size(), 1u);
    EXPECT_EQ(report.refusals[0],
              std::string("row 3, column 2 (密度(kg/m³)): ") + kes::testing::kOutOfRangeText);
    EXPECT_FALSE(report.bApplied);
}

}  // namespace
}  // namespace exchange_test
