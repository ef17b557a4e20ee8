#include "kes/testing/CatalogueStore.h"

#include "kes/testing/StoreProbe.h"

namespace kes::testing {

void LoadStoreDocument(const std::string& document) {
    CKesDPMManager* store = CKesDPMManager::GetKesDPMManager();
    if (!store->IsOpen()) store->OpenInMemory();
    ASSERT_EQ(store->LoadDocument(document), KES::eOk) << store->GetLastError();
    ASSERT_EQ(store->SaveWork(), KES::eOk);
    ASSERT_TRUE(StoreProbe::Attach());
    StoreProbe::Reset();
}

void OpenStoreDocument(const std::string& document) {
    CKesDPMManager::GetKesDPMManager()->Close();
    LoadStoreDocument(document);
}

void StartCatalogue(CMaterialManage& manage) {
    ASSERT_TRUE(manage.Init());
    StoreProbe::Reset();
}

void CatalogueStoreTest::SetUp() { StoreProbe::Reset(); }

void CatalogueStoreTest::TearDown() {
    Store()->Close();
    StoreProbe::Reset();
}

}  // namespace kes::testing
