#pragma once
// A store in memory with the standard catalogue and a few user materials of 风管管材, and a
// catalogue over it; the store is one per process, so it is closed after every test.

#include <gtest/gtest.h>

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "kes/StandardCatalogue.h"
#include "kes/testing/CatalogueStore.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/exchange/MaterialsFile.h"

namespace exchange_test {

using nlohmann::json;
using namespace kesmaterial::exchange;

// GUIDs of the fixture's materials.
inline const char* const kGuidA = "aaaaaaaa-0000-4000-8000-000000000001";     // 甲板
inline const char* const kGuidB = "bbbbbbbb-0000-4000-8000-000000000002";     // 乙板
inline const char* const kGuidWool = "cccccccc-0000-4000-8000-000000000003";  // 保温材料 岩棉板
inline const char* const kSystemGuid = "2df04d65-1d87-4aef-b8ae-a75168ebc739";  // 镀锌钢板

// A user record of the standard 风管管材 (columns 11 名称, 12 缩写, 13 密度, 14, 15).
inline json DuctRecord(const std::string& guid, const std::string& name,
                       const std::string& density) {
    return {
        {"guid", guid},
        {"product", 1},
        {"shape", 1},
        {"image", 1},
        {"values", {{"11", name}, {"12", "JA"}, {"13", density}, {"14", "50"}, {"15", "0.09"}}}};
}

// The standard catalogue with user definitions holding the given records.
inline std::string StoreDocument(const std::vector<json>& ductRecords,
                                 const std::vector<json>& woolRecords = {}) {
    json document = json::parse(StandardCatalogueDocument());
    json& user = document["libraries"][0];
    if (!ductRecords.empty()) {
        user["dpds"].push_back({{"name", "风管管材"},
                                {"properties", json::array()},
                                {"products", json::array()},
                                {"serials", ductRecords}});
    }
    if (!woolRecords.empty()) {
        user["dpds"].push_back({{"name", "保温材料"},
                                {"properties", json::array()},
                                {"products", json::array()},
                                {"serials", woolRecords}});
    }
    return document.dump();
}

// 甲板 (A, 7900) and 乙板 (B, 2700) in 风管管材, 岩棉板 in 保温材料.
inline std::string FixtureDocument() {
    json wool = {{"guid", kGuidWool},
                 {"product", 2},
                 {"shape", 1},
                 {"image", 1},
                 {"values", {{"21", "岩棉板"}, {"22", "YM"}, {"23", "100"}, {"24", "0.04"}}}};
    return StoreDocument({DuctRecord(kGuidA, "甲板", "7900"), DuctRecord(kGuidB, "乙板", "2700")},
                         {wool});
}

using Values = std::vector<std::pair<std::string, std::string>>;

inline MaterialEntry Entry(const std::string& guid, const Values& values) {
    MaterialEntry entry;
    entry.strGuid = CString::FromUtf8(guid);
    for (const auto& [prop, text] : values) {
        entry.values.push_back({CString::FromUtf8(prop), CString::FromUtf8(text), "v:" + prop});
    }
    entry.place = "m:" + guid;
    return entry;
}

inline MaterialsFile File(const std::string& type, std::vector<MaterialEntry> materials) {
    MaterialsFile file;
    file.types.push_back({CString::FromUtf8(type), std::move(materials), "t:" + type});
    return file;
}

// The user names of a type, in list order.
inline std::vector<std::string> UserNames(CMaterialTypeItem* pType) {
    std::vector<std::string> names;
    for (int i = 0; i < pType->GetCountUser(); ++i) {
        names.push_back(pType->GetItemUser(i)->GetMaterialName().ToUtf8());
    }
    return names;
}

// The text of a material's value of that property name.
inline std::string Value(CMaterialLibItem* pItem, const char16_t* prop) {
    CMaterialLibPropVal* pVal = pItem->GetPropW(CString(prop));
    return pVal != nullptr ? pVal->GetPropVal().ToUtf8() : "<none>";
}

class ExchangeFixture : public kes::testing::CatalogueStoreTest {
protected:
    // A fresh store in memory holding `document`, and the catalogue over it.
    void Load(const std::string& document) {
        kes::testing::OpenStoreDocument(document);
        kes::testing::StartCatalogue(m_manage);
    }

    // The catalogue as a new start finds it after a save.
    void SaveAndRestart() {
        ASSERT_TRUE(m_manage.Save());
        ASSERT_EQ(Store()->SaveWork(), KES::eOk);
        ASSERT_TRUE(m_manage.Init());
    }

    CMaterialTypeItem* Duct() { return m_manage.GetItemSetByType(u"风管管材"); }
};

}  // namespace exchange_test
