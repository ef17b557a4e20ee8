// A host's random work on the standard catalogue through the catalogue's calls, right and
// wrong: whatever Save accepted, the store's dump is a document that `kesmaterial load`
// takes, and a refused Save left the store as it was.

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "kes/StandardCatalogue.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialLibPropVal.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/CMaterialTypeItem.h"

namespace clitest {
namespace {

CKesDPMManager& Store() { return *CKesDPMManager::GetKesDPMManager(); }

// Names and values a host might give, the editor's refusals among them.
const std::vector<CString> kNames = {u"甲",  u"乙", u"新建材料1", u"新建材料2",
                                     u"a/b", u"",   u" 丙",       u"丁"};
const std::vector<CString> kValues = {u"12", u"0", u"abc", u"-1", u"7850", u"", u"0.5", u"1.2.3"};

class HostOperations {
public:
    explicit HostOperations(unsigned seed) : m_random(seed) {}

    // One random call; a property that does not hold fails the test.
    void Step() {
        CMaterialTypeItem* pType = m_manage.GetItem(Pick(m_manage.GetCount()));
        ASSERT_NE(pType, nullptr);
        switch (Pick(9)) {
            case 0:
            case 1: {  // a new material, added, sometimes renamed first
                CMaterialLibItem* pItem = nullptr;
                pType->New(pItem);
                ASSERT_NE(pItem, nullptr);
                if (Pick(2) == 0) pItem->SetMaterialName(Any(kNames));
                ASSERT_TRUE(pType->Add(pItem));
                break;
            }
            case 2: {  // a new material kept waiting for a while, or given up
                CMaterialLibItem* pItem = nullptr;
                pType->New(pItem);
                ASSERT_NE(pItem, nullptr);
                m_waiting.push_back({pType, std::unique_ptr<CMaterialLibItem>(pItem)});
                break;
            }
            case 3: {  // a waiting one added to its own type, or another type refusing it
                if (m_waiting.empty()) break;
                Waiting waiting = std::move(m_waiting.back());
                m_waiting.pop_back();
                if (pType != waiting.pType) {
                    EXPECT_FALSE(pType->Add(waiting.pItem.get()));
                    EXPECT_EQ(Store().GetLastStatus(), KES::eInvalid);
                }
                if (Pick(3) == 0) break;  // given up: destroyed by its owner
                ASSERT_TRUE(waiting.pType->Add(waiting.pItem.release()));
                break;
            }
            case 4: {  // a user material renamed
                if (CMaterialLibItem* pItem = AnyUser(pType)) pItem->SetMaterialName(Any(kNames));
                break;
            }
            case 5: {  // a value set, as a host sets it without the editor's checks
                CMaterialLibItem* pItem = AnyUser(pType);
                if (pItem == nullptr || pType->GetCountProp() == 0) break;
                CMaterialTypeProp* pProp = pType->GetItemProp(Pick(pType->GetCountProp()));
                if (CMaterialLibPropVal* pVal = pItem->GetPropW(pProp->GetPropId()))
                    pVal->SetPropVal(Any(kValues));
                break;
            }
            case 6: {
                if (CMaterialLibItem* pItem = AnyUser(pType)) pType->Delete(pItem);
                break;
            }
            default:
                Save();
                break;
        }
    }

    void Save() {
        const std::string before = Store().DumpDocument();
        if (m_manage.Save()) {
            ++m_nSaved;
            return;
        }
        EXPECT_EQ(Store().GetLastStatus(), KES::eInvalid) << Store().GetLastError();
        EXPECT_EQ(Store().DumpDocument(), before) << "a refused Save changed the store";
        ++m_nRefused;
    }

    bool Start() { return m_manage.Init(); }
    int Saved() const { return m_nSaved; }
    int Refused() const { return m_nRefused; }

private:
    struct Waiting {
        CMaterialTypeItem* pType;
        std::unique_ptr<CMaterialLibItem> pItem;  // the caller's until Add takes it
    };

    int Pick(std::size_t count) {
        return count == 0 ? 0
                          : static_cast<int>(
                                std::uniform_int_distribution<std::size_t>(0, count - 1)(m_random));
    }
    int Pick(int count) { return Pick(static_cast<std::size_t>(count)); }
    const CString& Any(const std::vector<CString>& texts) {
        return texts[static_cast<std::size_t>(Pick(texts.size()))];
    }
    CMaterialLibItem* AnyUser(CMaterialTypeItem* pType) {
        return pType->GetCountUser() == 0 ? nullptr
                                          : pType->GetItemUser(Pick(pType->GetCountUser()));
    }

    std::mt19937 m_random;
    // Declared before the waiting materials: they go first, as their owner lets them go.
    CMaterialManage m_manage;
    std::vector<Waiting> m_waiting;
    int m_nSaved = 0;
    int m_nRefused = 0;
};

class CliHostOperations : public CliTest {};

TEST_F(CliHostOperations, WhatSaveWroteAlwaysLoadsAndARefusedSaveWritesNothing) {
    int nSaved = 0;
    int nRefused = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Store().OpenInMemory();
        ASSERT_EQ(Store().LoadDocument(std::string(StandardCatalogueDocument())), KES::eOk);
        ASSERT_EQ(Store().SaveWork(), KES::eOk);
        {
            HostOperations host(seed);
            ASSERT_TRUE(host.Start());
            for (int step = 0; step < 80 && !::testing::Test::HasFatalFailure(); ++step) {
                host.Step();
            }
            host.Save();
            nSaved += host.Saved();
            nRefused += host.Refused();
        }
        const std::string dump = Store().DumpDocument();
        Store().Close();
        const std::string store = Temp("loaded-" + std::to_string(seed) + ".db").string();
        const CliResult loaded = RunOn(store, {"load", "-"}, dump);
        EXPECT_EQ(loaded.exitCode, 0) << loaded.err;
    }
    // Both outcomes met, or the test proves less than it says.
    EXPECT_GT(nSaved, 0);
    EXPECT_GT(nRefused, 0);
}

}  // namespace
}  // namespace clitest
