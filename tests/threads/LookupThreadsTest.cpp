// Four threads asking the read-only lookups at once over one open store, as a host's
// drop-down lists and calculations do: every answer is the one a single thread gets, and a
// ThreadSanitizer build (scripts/test) reports no race.

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kes/StandardCatalogue.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/MaterialTool.h"

namespace {

CKesDPMManager& Store() { return *CKesDPMManager::GetKesDPMManager(); }

struct Answers {
    std::vector<std::vector<CString>> names;  // one list per kind
    std::vector<double> densities;
    std::vector<CString> shorts;
    int types = 0;

    bool operator==(const Answers&) const = default;
};

const char16_t* const kKinds[] = {u"管材", u"保温层", u"防火包覆"};

Answers Ask() {
    Answers answers;
    for (const char16_t* kind : kKinds) {
        CStringArray list;
        MaterialTool::GetMaterialName(kind, list, false);
        answers.names.emplace_back(list.begin(), list.end());
    }
    CMaterialManage manage;
    if (!manage.Init()) return answers;
    answers.types = manage.GetCount();
    // Every duct name the drop-down list shows, system and user.
    for (const CString& name : answers.names[0]) {
        answers.densities.push_back(manage.GetDuctMaterialDensity(name));
        answers.shorts.push_back(manage.GetDuctMaterialShort(name));
    }
    return answers;
}

TEST(LookupThreads, FourThreadsOfLookupsAnswerAsOneDoes) {
    Store().OpenInMemory();
    ASSERT_EQ(Store().LoadDocument(std::string(StandardCatalogueDocument())), KES::eOk);
    {
        // A few user materials, so that both kinds of names are asked.
        CMaterialManage manage;
        ASSERT_TRUE(manage.Init());
        for (int i = 0; i < 3; ++i) {
            CMaterialLibItem* pItem = nullptr;
            manage.GetDuctWindSet()->New(pItem);
            ASSERT_NE(pItem, nullptr);
            manage.GetDuctWindSet()->Add(pItem);
        }
        ASSERT_TRUE(manage.Save());
    }
    const Answers expected = Ask();
    ASSERT_GT(expected.types, 0);
    ASSERT_FALSE(expected.names[0].empty());

    constexpr int kThreads = 4;
    constexpr int kRounds = 20;
    std::latch start(kThreads);
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int round = 0; round < kRounds; ++round) {
                if (!(Ask() == expected)) ++mismatches[static_cast<std::size_t>(t)];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(mismatches[static_cast<std::size_t>(t)], 0) << "thread " << t;
    Store().Close();
}

}  // namespace
