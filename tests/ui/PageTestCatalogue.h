#pragma once
// The catalogue behind the property page and edit dialog tests: the standard catalogue in a
// store in memory, with two user materials of the air-duct type, the module's resources
// current, and a few helpers to reach the grid's rows.

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GuiTesting.h"
#include "kes/StandardCatalogue.h"
#include "kes/testing/CatalogueStore.h"
#include "kes/testing/Printers.h"
#include "kes/resources/ModuleResources.h"
#include "kes/ui/Afx.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialLibPropVal.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/CMaterialTypeProp.h"
#include "kesmaterial/ui/CPagePipeLibProp.h"

namespace page_test {

using nlohmann::json;

inline const CString kUserSteel = u"自定义钢板";
inline const CString kUserAluminium = u"自定义铝板";

// The standard catalogue with two user air-duct materials, whose records follow the
// system definition's columns: 11 name, 12 abbreviation, 13 density, 14 conductivity,
// 15 roughness.
inline json StandardWithUserMaterials(json document = json::parse(StandardCatalogueDocument())) {
    json* userLib = nullptr;
    json* systemDuct = nullptr;
    for (json& lib : document["libraries"]) {
        if (lib["name"] == "User") userLib = &lib;
        for (json& dpd : lib["dpds"])
            if (dpd["name"] == "风管管材") systemDuct = &dpd;
    }
    if (userLib == nullptr || systemDuct == nullptr) return document;
    // A user definition holds records only; their columns are the system properties' ids.
    json userDuct = {{"name", (*systemDuct)["name"]},
                     {"properties", json::array()},
                     {"products", json::array()}};
    auto record = [](const std::string& guid, const std::string& name, const std::string& abbr,
                     const std::string& density) {
        return json{{"guid", guid},
                    {"product", 1},
                    {"shape", 1},
                    {"image", 1},
                    {"values",
                     {{"11", name}, {"12", abbr}, {"13", density}, {"14", "45"}, {"15", "0.15"}}}};
    };
    userDuct["serials"] = json::array(
        {record("6f1c0a52-8d0e-4d8e-9c1b-0a7e1f1c2b01", kUserSteel.ToUtf8(), "ZG", "7800"),
         record("6f1c0a52-8d0e-4d8e-9c1b-0a7e1f1c2b02", kUserAluminium.ToUtf8(), "ZL", "2700")});
    userLib->at("dpds").push_back(userDuct);
    return document;
}

class CatalogueGuiTest : public kes::testing::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        LoadCatalogue(StandardWithUserMaterials());
    }

    void TearDown() override {
        m_pManage.reset();
        CKesDPMManager::GetKesDPMManager()->Close();
        GuiTest::TearDown();
    }

    void LoadCatalogue(const json& document) {
        m_pManage.reset();
        kes::testing::OpenStoreDocument(document.dump());
        m_pManage = std::make_unique<CMaterialManage>();
        kes::testing::StartCatalogue(*m_pManage);
    }

    CMaterialTypeItem* Duct() { return m_pManage->GetItemSetByType(u"风管管材"); }
    // The user material of that name; a test failure and an empty stand-in when there is
    // none, so that callers need no null checks.
    CMaterialLibItem* UserMaterial(const CString& name) {
        CMaterialTypeItem* type = Duct();
        for (int i = 0; i < type->GetCountUser(); ++i)
            if (type->GetItemUser(i)->GetMaterialName() == name) return type->GetItemUser(i);
        ADD_FAILURE() << "no user material " << name.ToUtf8();
        static CMaterialLibItem missing;
        return &missing;
    }

    CScopedResourceHandle m_resources{&kes::resources::ModuleResources()};
    std::unique_ptr<CMaterialManage> m_pManage;
};

// The page's category and its rows. The category is there once the page has a window.
inline CXTPPropertyGridItem* Category(CPagePipeLibProp& page) {
    return page.GetGrid().GetCategories()->GetAt(0);
}
inline int RowCount(CPagePipeLibProp& page) { return Category(page)->GetChilds()->GetCount(); }
// A row of the page; a test failure and a stand-in row outside any grid (which the user
// cannot change) when there is no such row.
inline CXTPPropertyGridItem* MissingRow(const std::string& what) {
    ADD_FAILURE() << "no row " << what;
    static CXTPPropertyGridItem missing(u"(missing)");
    return &missing;
}
inline CXTPPropertyGridItem* Row(CPagePipeLibProp& page, int i) {
    if (i < 0 || i >= RowCount(page)) return MissingRow(std::to_string(i));
    return Category(page)->GetChilds()->GetAt(i);
}
// The row captioned exactly `caption`.
inline CXTPPropertyGridItem* Row(CPagePipeLibProp& page, const CString& caption) {
    for (int i = 0; i < RowCount(page); ++i)
        if (Row(page, i)->GetCaption() == caption) return Row(page, i);
    return MissingRow(caption.ToUtf8());
}

// The texts of a material's values, in its order.
inline std::vector<CString> ValueTexts(CMaterialLibItem* material) {
    std::vector<CString> texts;
    for (int i = 0; i < material->GetCount(); ++i)
        texts.push_back(material->GetItem(i)->GetPropVal());
    return texts;
}

inline bool AnyValueModified(CMaterialLibItem* material) {
    for (int i = 0; i < material->GetCount(); ++i)
        if (material->GetItem(i)->IsModified()) return true;
    return false;
}

}  // namespace page_test
