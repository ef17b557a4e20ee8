// The export of a catalogue's user materials as a materials file, written as the catalogue is
// read: the same bytes as the file built whole, for every choice of types.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "ExchangeFixture.h"
#include "kesmaterial/exchange/MaterialsExport.h"
#include "kesmaterial/exchange/MaterialsJson.h"

namespace exchange_test {
namespace {

using namespace kesmaterial::exchange;
using Json = nlohmann::ordered_json;

class MaterialsExportTest : public ExchangeFixture {};

TEST_F(MaterialsExportTest, TheWrittenFileIsTheFileBuiltWhole) {
    Load(FixtureDocument());
    CMaterialTypeItem* pEmpty = nullptr;  // a type without user materials
    CMaterialTypeItem* pOther = nullptr;  // another with some, beside the duct type
    for (int i = 0; i < m_manage.GetCount(); ++i) {
        CMaterialTypeItem* pType = m_manage.GetItem(i);
        if (pType->GetCountUser() == 0 && pEmpty == nullptr) pEmpty = pType;
        if (pType->GetCountUser() > 0 && pType != Duct() && pOther == nullptr) pOther = pType;
    }
    ASSERT_NE(pEmpty, nullptr);
    ASSERT_NE(pOther, nullptr);
    ASSERT_GT(Duct()->GetCountUser(), 1);
    const struct {
        const char* what;
        std::vector<CMaterialTypeItem*> types;
    } cases[] = {
        {"every type with user materials", {}},
        {"one type", {Duct()}},
        {"two types in the order given", {pOther, Duct()}},
        {"a type without user materials", {pEmpty}},
        {"an empty type among others", {Duct(), pEmpty, pOther}},
    };
    for (const auto& c : cases) {
        const MaterialsFile whole = ExportMaterials(m_manage, c.types);
        const std::string expected = WriteMaterialsJson(whole);
        std::ostringstream streamed;
        WriteMaterialsJson(m_manage, c.types, streamed);
        EXPECT_EQ(streamed.str(), expected) << c.what;
        EXPECT_EQ(expected, Json::parse(expected).dump(2) + "\n") << c.what;
        MaterialsFile back;
        std::string error;
        ASSERT_TRUE(ReadMaterialsJson(streamed.str(), back, error)) << c.what << ": " << error;
        ASSERT_EQ(back.types.size(), whole.types.size()) << c.what;
        for (std::size_t t = 0; t < back.types.size(); ++t) {
            EXPECT_EQ(back.types[t].strTypeName, whole.types[t].strTypeName) << c.what;
            EXPECT_EQ(back.types[t].materials.size(), whole.types[t].materials.size()) << c.what;
        }
    }
}

// A file without types still reads as one.
TEST_F(MaterialsExportTest, AFileWithoutTypesIsWrittenWhole) {
    const std::string text = WriteMaterialsJson(MaterialsFile{});
    EXPECT_EQ(text,
              "{\n  \"format\": \"kesmaterial-materials\",\n  \"version\": 1,\n"
              "  \"types\": []\n}\n");
    MaterialsFile back;
    std::string error;
    EXPECT_TRUE(ReadMaterialsJson(text, back, error)) << error;
}

}  // namespace
}  // namespace exchange_test
