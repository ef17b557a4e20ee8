/*
 * Gives the store tests their data, their look-ups and their stores. The tests work on the manager
 * that GetKesDPMManager returns, so SetUp and TearDown both close it and reset the probe to keep
 * one test's state out of the next. The two Make functions create a store, load a document, save
 * and close it, which leaves the test to open it itself. FindDpd and Serials then lead from names
 * to records, giving null or an empty list when something is not found.
 */
#include "StoreFixture.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>

namespace storetest {

// Records 1001 and 1003 share the GUID "a1", 1002 has none, and 1003 holds a value for column 8,
// which the definition does not list.
const char* const kSmallDocument = R"json({
  "format": "kesdpm",
  "version": 1,
  "units": [ { "unit": "kg/m3", "symbol": "kg/m³" } ],
  "templates": [ "风管管材" ],
  "libraries": [
    { "name": "User", "dpcs": [ { "name": "材质", "includes": [ "System" ] } ], "dpds": [] },
    {
      "name": "System",
      "dpcs": [],
      "dpds": [
        {
          "name": "风管管材",
          "properties": [
            { "id": 2, "alias": "名称", "param": "Name", "unit": "", "default": "" },
            { "id": 3, "alias": "密度", "param": "Density", "unit": "kg/m3", "default": "7850" }
          ],
          "products": [ { "id": 1 } ],
          "serials": [
            { "id": 1001, "guid": "a1", "product": 1, "shape": 1, "image": 1,
              "values": { "2": "镀锌钢板", "3": "7850" } },
            { "id": 1002, "guid": "", "product": 1, "values": { "3": "2700", "2": "铝板" } },
            { "id": 1003, "guid": "a1", "product": 1, "shape": 2, "image": 3,
              "values": { "2": "不锈钢板", "8": "1" } }
          ]
        }
      ]
    }
  ]
})json";

std::string SmallDocumentWithUniqueGuids() {
    std::string document = kSmallDocument;
    // The last "a1", quotes included, is that of record 1003; 1001 keeps its own and 1002 stays
    // without one.
    document.replace(document.rfind("\"a1\""), 4, "\"a3\"");
    return document;
}

CKesDPMDPD* FindDpd(const char16_t* library, const char16_t* dpd) {
    CKesDPMLibraryManager* lib = nullptr;
    if (CKesDPMManager::GetKesDPMManager()->GetLibrary(library, lib) != KES::eOk) return nullptr;
    CKesDPMDPD* found = nullptr;
    return lib->GetDPD(dpd, found) == KES::eOk ? found : nullptr;
}

std::vector<CKesDPM_DPD_Serial*> Serials(CKesDPMDPD* dpd) {
    CStoreList<CKesDPM_DPD_Serial*> list;
    std::vector<CKesDPM_DPD_Serial*> out;
    if (dpd == nullptr || dpd->GetAllSerial(list, 0) != KES::eOk) return out;
    for (int i = 0; i < list.GetCount(); ++i) out.push_back(list.GetAt(i));
    return out;
}

void StoreTest::SetUp() {
    Store().Close();
    kes::testing::StoreProbe::Reset();
    m_folder = kes::testing::TempFolder("kes-store");
    ASSERT_TRUE(m_folder.IsMade());
    m_dir = m_folder.Path();
}

void StoreTest::TearDown() {
    Store().Close();
    kes::testing::StoreProbe::Reset();
}

std::filesystem::path StoreTest::MakeSmallStoreFile(const std::string& name) {
    const std::filesystem::path path = TempPath(name);
    // EXPECT, since gtest's ASSERT macros return without a value and do not compile in a function
    // that returns a path.
    EXPECT_EQ(Store().Create(path), KES::eOk) << Store().GetLastError();
    EXPECT_EQ(Store().LoadDocument(kSmallDocument), KES::eOk) << Store().GetLastError();
    EXPECT_EQ(Store().SaveWork(), KES::eOk) << Store().GetLastError();
    Store().Close();
    return path;
}

void StoreTest::MakeSmallStore(const std::string& location) {
    ASSERT_EQ(Store().Create(location), KES::eOk) << Store().GetLastError();
    ASSERT_EQ(Store().LoadDocument(SmallDocumentWithUniqueGuids()), KES::eOk);
    ASSERT_EQ(Store().SaveWork(), KES::eOk) << Store().GetLastError();
    Store().Close();
}

}  // namespace storetest
