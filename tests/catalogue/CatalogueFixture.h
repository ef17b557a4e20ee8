#pragma once
// Each test builds its own store in memory (or in a file) from a document; the store is one
// per process, so it is closed after every test.

#include <string>

#include <gtest/gtest.h>

#include "StoreDocument.h"
#include "kes/testing/CatalogueStore.h"
#include "kes/testing/Printers.h"
#include "kes/testing/StoreProbe.h"
#include "kes/testing/TestStores.h"
#include "kesdpm/CKesDPMDPD.h"
#include "kesdpm/CKesDPMLibraryManager.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/CMaterialManage.h"

namespace catalogue_test {

using kes::testing::StoreProbe;
using kes::testing::TestStores;

class CatalogueFixture : public kes::testing::CatalogueStoreTest {
protected:
    // The document in the open store, or in a new one in memory; the probe counts from here.
    void LoadStore(const json& document) { kes::testing::LoadStoreDocument(document.dump()); }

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
};

}  // namespace catalogue_test
