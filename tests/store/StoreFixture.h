#pragma once
// Shared set-up of the store tests: a clean store and probe for each test, a temporary
// folder, and the small documents the tests build their stores from.

#include "kes/testing/FileBytes.h"
#include "kes/testing/StoreSql.h"
#include "kes/testing/TempFolder.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kesdpm/CKesDPMDPD.h"
#include "kesdpm/CKesDPMLibraryManager.h"
#include "kesdpm/CKesDPMManager.h"
#include "kes/testing/StoreProbe.h"

namespace storetest {

// Two libraries as the catalogue expects them: "User" with its DPC naming "System", and
// "System" with one definition of three records.
extern const char* const kSmallDocument;
// kSmallDocument with a GUID of its own for every record, as the server keeps them.
std::string SmallDocumentWithUniqueGuids();

using kes::testing::ReadBytes;
using kes::testing::RunSql;
using kes::testing::WriteBytes;

CKesDPMDPD* FindDpd(const char16_t* library, const char16_t* dpd);
std::vector<CKesDPM_DPD_Serial*> Serials(CKesDPMDPD* dpd);

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    CKesDPMManager& Store() { return *CKesDPMManager::GetKesDPMManager(); }
    std::filesystem::path TempPath(const std::string& name) const { return m_dir / name; }
    // A store file holding kSmallDocument, closed again.
    std::filesystem::path MakeSmallStoreFile(const std::string& name = "store.db");
    // A store holding SmallDocumentWithUniqueGuids at `location`, a file or a server's
    // address, closed again.
    void MakeSmallStore(const std::string& location);

private:
    kes::testing::TempFolder m_folder;
    std::filesystem::path m_dir;
};

}  // namespace storetest
