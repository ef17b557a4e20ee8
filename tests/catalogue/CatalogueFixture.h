#pragma once
// Each test builds its own store in memory (or in a file) from a document; the store is one
// per process, so it is closed after every test.

#include <string>

#include <gtest/gtest.h>

#include "StoreDocument.h"
#include "kesdpm/CKesDPMDPD.h"
#include "kesdpm/CKesDPMLibraryManager.h"
#include "kesdpm/CKesDPMManager.h"
#include "kes/testing/StoreProbe.h"
#include "kes/testing/TestStores.h"
#include "kesmaterial/CMaterialManage.h"

namespace catalogue_test {

using kes::testing::StoreProbe;
using kes::testing::TestStores;

class CatalogueFixture : public ::testing::Test {
protected:
    void SetUp() override { StoreProbe::Reset(); }

    void TearDown() override {
        Store()->Close();
        StoreProbe::Reset();
    }

    static CKesDPMManager* Store() { return CKesDPMManager::GetKesDPMManager(); }

    // Opens an in-memory store (unless one is open) holding the document; the probe counts
    // from here.
    void LoadStore(const json& document) {
        if (!Store()->IsOpen()) Store()->OpenInMemory();
        ASSERT_EQ(Store()->LoadDocument(document.dump()), KES::eOk) << Store()->GetLastError();
        ASSERT_EQ(Store()->SaveWork(), KES::eOk);  // in memory: only what is saved is no change
        ASSERT_TRUE(StoreProbe::Attach());
        StoreProbe::Reset();
    }

    CKesDPMDPD* StoreDefinition(const CString& library, const CString& name) {
        CKesDPMLibraryManager* pLib = nullptr;
        if (Store()->GetLibrary(library, pLib) != KES::eOk) return nullptr;
        CKesDPMDPD* pDPD = nullptr;
        if (pLib->GetDPD(name, pDPD) != KES::eOk) return nullptr;
        return pDPD;
    }

    // The GUIDs of a definition's records, in the store's order.
    std::vector<CString> RecordGuids(const CString& library, const CString& name) {
        std::vector<CString> guids;
        CKesDPMDPD* pDPD = StoreDefinition(library, name);
        if (pDPD == nullptr) return guids;
        CStoreList<CKesDPM_DPD_Serial*> serials;
        pDPD->GetAllSerial(serials, 0);
        for (int i = 0; i < serials.GetCount(); ++i) guids.push_back(serials.GetAt(i)->GetGuid());
        return guids;
    }

    static std::vector<CString> UserGuids(CMaterialTypeItem* pType) {
        std::vector<CString> guids;
        for (int i = 0; i < pType->GetCountUser(); ++i)
            guids.push_back(pType->GetItemUser(i)->GetGUID());
        return guids;
    }

    static std::vector<CString> SysNames(CMaterialTypeItem* pType) {
        std::vector<CString> names;
        for (int i = 0; i < pType->GetCountSys(); ++i)
            names.push_back(pType->GetItemSys(i)->GetMaterialName());
        return names;
    }

    static std::vector<CString> UserNames(CMaterialTypeItem* pType) {
        std::vector<CString> names;
        for (int i = 0; i < pType->GetCountUser(); ++i)
            names.push_back(pType->GetItemUser(i)->GetMaterialName());
        return names;
    }

    CMaterialManage m_manage;
};

}  // namespace catalogue_test

// Readable failures for the catalogue's strings.
inline void PrintTo(const CString& text, std::ostream* os) { *os << '"' << text.ToUtf8() << '"'; }
