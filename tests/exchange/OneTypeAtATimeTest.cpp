// The export's catalogue built one type at a time: the same types, materials and bytes as a
// whole catalogue gives, for the materials file and for CSV, and every type from one state of
// the store while another program saves.

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ExchangeFixture.h"
#include "kes/testing/OtherSaves.h"
#include "kes/testing/StoreProbe.h"
#include "kes/testing/TempFolder.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialLibPropVal.h"
#include "kesmaterial/exchange/MaterialsCsv.h"
#include "kesmaterial/exchange/MaterialsExport.h"
#include "kesmaterial/exchange/MaterialsJson.h"
#include "kesmaterial/exchange/OneTypeAtATime.h"

namespace exchange_test {
namespace {

using Json = nlohmann::ordered_json;

// A property's id is the key that ties it to a record's value: Prop(3, "密度", ...) is the column
// that {"3", "7850"} fills in a record's values.
Json Prop(int id, const std::string& alias, const std::string& param,
          const std::string& unit = "") {
    return {{"id", id}, {"alias", alias}, {"param", param}, {"unit", unit}, {"default", ""}};
}

// The product joins a record to one of the product ids its type lists; the keys of values are
// property ids written as text, so a mistyped id names no property and shows up only as a missing
// value.
Json Record(int product, const std::string& guid, const Json& values) {
    return {{"guid", guid}, {"product", product}, {"shape", 1}, {"image", 1}, {"values", values}};
}

Json Dpd(const std::string& name, const Json& props, const std::vector<int>& products,
         const Json& serials) {
    // Starts as an array so that a type without products is written as [] and not as null.
    Json jProducts = Json::array();
    for (const int id : products) jProducts.push_back({{"id", id}});
    return {{"name", name}, {"properties", props}, {"products", jProducts}, {"serials", serials}};
}

// What makes an export go wrong: a second property of an earlier one's name, a type of two
// products whose user records interleave (one of no product), a type named by no system
// record (its name is empty) with user materials, a type without user materials between
// them, texts that JSON and CSV must quote or escape, a column a record does not hold, and
// more than one piece of CSV (64 KiB) in one type.
std::string AwkwardDocument(int manyMaterials) {
    // Properties 2 and 5 share the alias 名称, so only the id tells them apart.
    const Json ductProps = Json::array(
        {Prop(2, "名称", "Name"), Prop(3, "密度", "Density", "kg/m3"), Prop(4, "缩写", "Short"),
         Prop(5, "名称", "Other"), Prop(8, "防火", "IsFire")});
    // The products run 6, 1, 9, 6, 1, and 9 is not among the type's products {1, 6}. Record u-6b
    // holds neither property 3 nor 8, and the last record has an empty guid as well as an empty
    // name.
    Json ductUsers = Json::array(
        {Record(6, "u-6a", {{"2", "逗,号"}, {"3", "7850"}, {"4", "\"引\"号"}, {"5", "不导出"}}),
         Record(1, "u-1a", {{"2", "换\r\n行"}, {"3", " 7 "}, {"4", "tab\there"}, {"8", "1"}}),
         Record(9, "u-none", {{"2", "无产品"}}),
         Record(6, "u-6b", {{"2", "反\\斜杠"}, {"4", "\x01\x1f"}}), Record(1, "", {{"2", ""}})});
    // Each added name has a comma and each short text has quotes, so no such row can go into CSV
    // unquoted. For i = 0 the values are 材料,第0号, 1000, "M0" with its quotes, and 0.
    for (int i = 0; i < manyMaterials; ++i) {
        ductUsers.push_back(Record(1, "many-" + std::to_string(i),
                                   {{"2", "材料,第" + std::to_string(i) + "号"},
                                    {"3", std::to_string(1000 + i)},
                                    {"4", "\"M" + std::to_string(i) + "\""},
                                    {"8", i % 2 == 0 ? "0" : "1"}}));
    }
    // The order of the types here is the order of positions the tests count on: 保温材料 is 0, 空 is 1
    // and 风管管材 is 2.
    const Json system = {
        {"name", "System"},
        {"dpcs", Json::array()},
        {"dpds",
         Json::array({Dpd("保温材料", Json::array({Prop(12, "名称", "Name")}), {11},
                          Json::array({Record(11, "s-wool", {{"12", "岩棉"}})})),
                      Dpd("空", Json::array({Prop(40, "名称", "Name")}), {41}, Json::array()),
                      Dpd("风管管材", ductProps, {1, 6},
                          Json::array({Record(6, "s-duct6", {{"2", "镀锌钢板"}}),
                                       Record(1, "s-duct1", {{"2", "不锈钢"}})}))})}};
    // The user's types carry no properties or products of their own; their records use the ids of
    // the system types of the same name, as u-empty does with product 41 and property 40.
    const Json user = {
        {"name", "User"},
        {"dpcs", Json::array({{{"name", "材质"}, {"includes", Json::array({"System"})}}})},
        {"dpds", Json::array({Dpd("空", Json::array(), {},
                                  Json::array({Record(41, "u-empty", {{"40", "空甲"}})})),
                              Dpd("风管管材", Json::array(), {}, ductUsers)})}};
    // The user library comes first, so libraries[0] is the one that holds the 材质 DPC. The test
    // without a catalogue empties it by that index; keep the order.
    return Json{{"format", "kesdpm"},
                {"version", 1},
                {"units", Json::array({{{"unit", "kg/m3"}, {"symbol", "kg/m³"}}})},
                {"templates", Json::array()},
                {"libraries", Json::array({user, system})}}
        .dump();
}

class OneTypeAtATimeTest : public ExchangeFixture {
protected:
    // The position of a type in the whole catalogue m_manage.
    int PositionOf(CMaterialTypeItem* pType) {
        // Compares addresses, not names: a type built by another catalogue gives -1 even when its
        // name is the same. Null gives -1 too, which lets a failed lookup be compared directly
        // with the -1 of Find.
        for (int i = 0; i < m_manage.GetCount(); ++i) {
            if (m_manage.GetItem(i) == pType) return i;
        }
        return -1;
    }
};

TEST_F(OneTypeAtATimeTest, TheMaterialsFileIsTheOneOfTheWholeCatalogue) {
    for (const std::string& document : {FixtureDocument(), AwkwardDocument(20)}) {
        Load(document);
        std::vector<CMaterialTypeItem*> all;
        for (int i = 0; i < m_manage.GetCount(); ++i) all.push_back(m_manage.GetItem(i));
        // The cases below take all[1], all[0] and the last type, and with three types the one at
        // position 1 truly lies between two others.
        ASSERT_GE(all.size(), 3u);
        const struct {
            const char* what;
            std::vector<CMaterialTypeItem*> types;
        } cases[] = {
            {"every type with user materials", {}},
            {"every type, in reverse order", {all.rbegin(), all.rend()}},
            {"the last type", {all.back()}},
            {"a type between others", {all[1], all[0]}},
        };
        // Each case goes both ways: the whole catalogue gets pointers, the walk gets the positions
        // of the same types in the same order. The empty list is passed on as empty, so both sides
        // must take it to mean every type with user materials.
        for (const auto& c : cases) {
            const std::string expected = WriteMaterialsJson(ExportMaterials(m_manage, c.types));
            std::vector<int> positions;
            for (CMaterialTypeItem* pType : c.types) positions.push_back(PositionOf(pType));
            // A new catalogue for each case, so the count checked at the end is left by this walk
            // alone.
            CMaterialManage walked;
            OneTypeAtATime types(walked);
            std::ostringstream out;
            EXPECT_TRUE(WriteMaterialsJson(types, positions, out)) << c.what;
            EXPECT_EQ(out.str(), expected) << c.what;
            EXPECT_LE(walked.GetCount(), 1) << c.what << ": one type at a time";
        }
    }
}

TEST_F(OneTypeAtATimeTest, TheCsvOfEachTypeIsTheOneOfTheWholeCatalogue) {
    Load(AwkwardDocument(3000));
    ASSERT_EQ(m_manage.GetCount(), 3);
    CMaterialManage walked;
    OneTypeAtATime types(walked);
    // One walker serves all three types in turn, so what it built for one type must not leak into
    // the CSV of the next.
    for (int i = 0; i < m_manage.GetCount(); ++i) {
        CMaterialTypeItem& type = *m_manage.GetItem(i);
        const std::string expected = WriteMaterialsCsv(type, ExportType(type));
        std::ostringstream out;
        EXPECT_TRUE(WriteMaterialsCsv(types, i, out)) << i;
        EXPECT_EQ(out.str(), expected) << i;
    }
    // Two pieces are 131072 bytes, about 44 for each of the 3000 added materials. If the rows get
    // shorter or fewer, this check tells that the test no longer crosses the border between
    // pieces.
    EXPECT_GT(WriteMaterialsCsv(*m_manage.GetItem(2), ExportType(*m_manage.GetItem(2))).size(),
              2u * 64 * 1024)
        << "the big type is written in several pieces";
    // Position 3 is one past the last type: the writer must report failure before it has put
    // anything into the stream, a heading included.
    std::ostringstream none;
    EXPECT_FALSE(WriteMaterialsCsv(types, 3, none));
    EXPECT_TRUE(none.str().empty());
}

TEST_F(OneTypeAtATimeTest, TypesAreFoundByTheirNamesAsTheCatalogueFindsThem) {
    Load(AwkwardDocument(0));
    CMaterialManage walked;
    OneTypeAtATime types(walked);
    // A name must match exactly, so a trailing space finds nothing. 保温材料 is asked for again at the
    // end, after lookups of other types, to show that Find can go back.
    const struct {
        const char16_t* name;
        int position;
    } cases[] = {
        {u"风管管材", 2}, {u"保温材料", 0},
        {u"", 1},  // the type of 空, which no system record names
        {u"空", -1},      {u"风管管材 ", -1},
        {u"保温材料", 0},
    };
    for (const auto& c : cases) {
        const CString name(c.name);
        EXPECT_EQ(types.Find(name), c.position) << name.ToUtf8();
        CMaterialTypeItem* pWhole = m_manage.GetItemSetByType(name);
        EXPECT_EQ(PositionOf(pWhole), c.position) << name.ToUtf8();
    }
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(types.At(i), nullptr) << i;
        EXPECT_EQ(types.At(i)->GetTypeName(), m_manage.GetItem(i)->GetTypeName()) << i;
    }
    // A position out of range gives null without counting as a failure; Failed tells this apart
    // from a catalogue that could not be built.
    EXPECT_EQ(types.At(3), nullptr);
    EXPECT_EQ(types.At(-1), nullptr);
    EXPECT_FALSE(types.Failed());
}

TEST_F(OneTypeAtATimeTest, AValueReadFromTheRecordIsTheMaterialsValue) {
    Load(AwkwardDocument(3));
    CMaterialManage fresh;
    ASSERT_TRUE(fresh.Init());
    for (int t = 0; t < fresh.GetCount(); ++t) {
        CMaterialTypeItem* pType = fresh.GetItem(t);
        for (const bool bSys : {true, false}) {
            for (int i = 0; i < pType->GetCount(bSys); ++i) {
                CMaterialLibItem* pItem = pType->GetItem(i, bSys);
                // Goes through the properties of the type and not the values of the record, so a
                // column the record lacks is compared as well.
                for (int p = 0; p < pType->GetCountProp(); ++p) {
                    CMaterialTypeProp* pProp = pType->GetItemProp(p);
                    // Looked up by id because the name 名称 would fit both property 2 and property
                    // 5.
                    CMaterialLibPropVal* pVal = pItem->GetPropW(pProp->GetPropId());
                    ASSERT_NE(pVal, nullptr);
                    EXPECT_EQ(OneTypeAtATime::ValueOf(*pItem, *pProp), pVal->GetPropVal())
                        << pItem->GetGUID().ToUtf8() << " " << pProp->GetPropId();
                }
            }
        }
    }
}

TEST_F(OneTypeAtATimeTest, WithoutACatalogueTheFirstBuildFailsAsInitFails) {
    Json document = Json::parse(AwkwardDocument(0));
    document["libraries"][0]["dpcs"] = Json::array();  // no 材质 DPC
    kes::testing::OpenStoreDocument(document.dump());
    CMaterialManage whole;
    ASSERT_FALSE(whole.Init());
    // Kept before the second attempt, which has to leave the same status in the store as Init did.
    const KES::ErrorStatus status = Store()->GetLastStatus();
    CMaterialManage walked;
    OneTypeAtATime types(walked);
    // The constructor reports nothing; the failure appears at the first request for a type. After
    // it the writer returns false even for an empty list, and Find gives -1 for a name the
    // document does hold.
    EXPECT_EQ(types.At(0), nullptr);
    EXPECT_TRUE(types.Failed());
    EXPECT_EQ(Store()->GetLastStatus(), status);
    std::ostringstream out;
    EXPECT_FALSE(WriteMaterialsJson(types, {}, out));
    EXPECT_EQ(types.Find(u"风管管材"), -1);
}

// Another program adds 别人的 to 风管管材 and saves.
int AddDuctMaterialAndSave(const std::string& path) {
    // The result names the step that stopped: 1 opening the store, 2 building the catalogue, 3
    // finding the type or making the material, 4 saving. The test expects 0.
    CKesDPMManager* store = CKesDPMManager::GetKesDPMManager();
    if (store->Open(path) != KES::eOk) return 1;
    CMaterialManage manage;
    if (!manage.Init()) return 2;
    CMaterialTypeItem* pDuct = manage.GetItemSetByType(u"风管管材");
    CMaterialLibItem* pItem = nullptr;
    if (pDuct == nullptr) return 3;
    pDuct->New(pItem);
    if (pItem == nullptr) return 3;
    pItem->GetPropW(CString(u"名称"))->SetPropVal(u"别人的");
    pDuct->Add(pItem);
    return manage.Save() ? 0 : 4;
}

bool HasUserNamed(CMaterialTypeItem* pType, const std::string& name) {
    // Null counts as not having the name, so a check that a name is absent passes on null; test
    // the pointer first, as the test below does.
    if (pType == nullptr) return false;
    const std::vector<std::string> names = UserNames(pType);
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST_F(OneTypeAtATimeTest, EveryTypeComesFromTheStateOfTheFirstBuild) {
    kes::testing::TempFolder folder("kes-one-type");
    ASSERT_TRUE(folder.IsMade());
    const std::string path = (folder.Path() / "store.kesdpm").string();
    ASSERT_EQ(Store()->Create(path), KES::eOk) << Store()->GetLastError();
    ASSERT_EQ(Store()->LoadDocument(FixtureDocument()), KES::eOk) << Store()->GetLastError();
    ASSERT_EQ(Store()->SaveWork(), KES::eOk) << Store()->GetLastError();
    // Closed and opened again by its path, so the test reads what was saved to the file, the same
    // file the other program will open.
    Store()->Close();
    ASSERT_EQ(Store()->Open(path), KES::eOk) << Store()->GetLastError();
    ASSERT_TRUE(m_manage.Init());
    const int duct = PositionOf(Duct());
    ASSERT_GE(duct, 0);
    const kes::testing::OtherSavesAtEveryLook everyLook;
    {
        CMaterialManage walked;
        OneTypeAtATime types(walked);
        // Builds some type other than the duct type, so the walk has its state before the other
        // program saves and the duct type is first built after it.
        ASSERT_NE(types.At(duct == 0 ? 1 : 0), nullptr);
        ASSERT_EQ(kes::testing::RunAsOtherProgram(AddDuctMaterialAndSave, path), 0);
        CMaterialTypeItem* pDuct = types.At(duct);
        ASSERT_NE(pDuct, nullptr);
        EXPECT_FALSE(HasUserNamed(pDuct, "别人的")) << "taken in between two types";
        // Finding the old material shows that the type was really read, and that 别人的 is not
        // missing merely because the list is empty.
        EXPECT_TRUE(HasUserNamed(pDuct, "甲板"));
    }
    // Built only after the block has ended the walk; inside it, the new material would not be
    // expected yet.
    CMaterialManage after;
    ASSERT_TRUE(after.Init());
    EXPECT_TRUE(HasUserNamed(after.GetItemSetByType(u"风管管材"), "别人的"))
        << "the store takes the save in once the export is done";
}

}  // namespace
}  // namespace exchange_test
