#pragma once
// A store made from a store document, and a catalogue over it: what most catalogue, exchange
// and dialog tests start from. The store is one per process, so each test closes it again.

#include <string>

#include <gtest/gtest.h>

#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/CMaterialManage.h"

namespace kes::testing {

// Loads the document into the open store, or into a new store in memory when none is open,
// and saves it, so that only what the test changes afterwards is a change (in memory the
// save writes nothing); then attaches the store probe (StoreProbe.h) and resets it. A
// refused document fails the test.
void LoadStoreDocument(const std::string& document);
// The same into a fresh store in memory: a store open before is closed first.
void OpenStoreDocument(const std::string& document);
// Starts the catalogue over the open store and resets the probe, so that it counts the
// test's own work from here. Fails the test when the catalogue cannot start.
void StartCatalogue(CMaterialManage& manage);

class CatalogueStoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Closes the store; the probe forgets its failures and counts.
    void TearDown() override;

    static CKesDPMManager* Store() { return CKesDPMManager::GetKesDPMManager(); }

    CMaterialManage m_manage;
};

}  // namespace kes::testing
