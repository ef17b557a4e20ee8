// Four threads asking the read-only lookups at once over one open store, as a host's
// drop-down lists and calculations do: every answer is the one a single thread gets, and a
// ThreadSanitizer build (scripts/test) reports no race.

#include <chrono>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kes/StandardCatalogue.h"
#include "kes/testing/OtherSaves.h"
#include "kes/testing/StoreSql.h"
#include "kes/testing/TempFolder.h"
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

// Another program's save taken in while four threads build catalogues over a store file:
// every thread comes to see it, and the take-in (which replaces the objects the others read)
// races with none of them.
TEST(LookupThreads, FourThreadsOfLookupsTakeInAnotherProgramsSave) {
    const kes::testing::TempFolder folder("kes-lookup-threads");
    ASSERT_FALSE(folder.Path().empty());
    const std::string path = (folder.Path() / "store.db").string();
    ASSERT_EQ(Store().Create(path), KES::eOk) << Store().GetLastError();
    ASSERT_EQ(Store().LoadDocument(std::string(StandardCatalogueDocument())), KES::eOk);
    ASSERT_EQ(Store().SaveWork(), KES::eOk) << Store().GetLastError();
    {
        CMaterialManage manage;
        ASSERT_TRUE(manage.Init());
        CMaterialLibItem* pItem = nullptr;
        manage.GetDuctWindSet()->New(pItem);
        ASSERT_NE(pItem, nullptr);
        manage.GetDuctWindSet()->Add(pItem);
        ASSERT_TRUE(manage.Save());
    }
    Store().Close();
    ASSERT_EQ(Store().Open(path), KES::eOk) << Store().GetLastError();
    const kes::testing::OtherSavesAtEveryLook everyLook;
    const std::size_t before = Ask().names[0].size();
    const std::uint64_t taken = Store().GetOtherSavesTaken();

    constexpr int kThreads = 4;
    std::latch start(kThreads + 1);
    std::vector<int> seen(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (std::chrono::steady_clock::now() < end) {
                if (Ask().names[0].size() == before + 1) {
                    seen[static_cast<std::size_t>(t)] = 1;
                    break;
                }
            }
        });
    }
    start.arrive_and_wait();
    // The other program: a copy of the user material under another id, in one transaction
    // with its save counter.
    EXPECT_EQ(kes::testing::RunSql(
                  path,
                  "BEGIN IMMEDIATE; INSERT INTO serials(id, dpd, pos, guid, product, shape, "
                  "image, vals) SELECT (SELECT max(id) FROM serials) + 1, dpd, pos + 1, "
                  "'theirs', product, shape, image, vals FROM serials WHERE id = (SELECT "
                  "max(s.id) FROM serials s JOIN dpds d ON s.dpd = d.key JOIN libraries l ON "
                  "d.library = l.key WHERE l.name = 'User'); UPDATE meta SET value = value + 1 "
                  "WHERE key = 'generation'; COMMIT;"),
              "");
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(seen[static_cast<std::size_t>(t)], 1) << "thread " << t;
    EXPECT_EQ(Store().GetOtherSavesTaken(), taken + 1) << "taken in once, by one of them";
    Store().Close();
}

}  // namespace
