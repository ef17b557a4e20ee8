// A host keeps its store open while other programs save: its lookups show their saves by
// themselves while it holds no unsaved work; with unsaved work it keeps its view, and its
// save lands beside theirs unless they changed the same material. The other program is
// kesmaterial, run beside the test; the host is this process. On a server the notifications
// tell of a save; through a transaction pooler (pooler.* runs) the save counter is asked.

#include <chrono>
#include <memory>

#include "BothBackendsFixture.h"
#include "kes/testing/OtherSaves.h"
#include "kes/testing/TestServer.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialLibPropVal.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/MaterialTool.h"

namespace reliability {
namespace {

using kes::testing::OtherSavesAtEveryLook;
using kes::testing::PollFor;
using kes::testing::TestServer;

// A limit for the waits, far above the figures bench/ measures (under a second), so that a
// loaded machine does not fail the test.
constexpr std::chrono::seconds kWaitLimit{10};

CKesDPMManager& Store() { return *CKesDPMManager::GetKesDPMManager(); }

class LiveStoreTest : public BothBackendsTest {
protected:
    LiveStoreTest() : BothBackendsTest("live") {}

    void SetUp() override {
        BothBackendsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_mine = New({"名称=我的", "密度=100"});
        m_theirs = New({"名称=他们的", "密度=100"});
        ASSERT_EQ(Store().Open(m_store), KES::eOk) << Store().GetLastError();
    }
    // Another program: kesmaterial, to its end.
    void Other(const std::vector<std::string>& args) {
        const RunResult run = Kesmaterial(m_store, args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    // A new air-duct material.
    std::string New(const std::vector<std::string>& values) {
        return BothBackendsTest::New("风管管材", values);
    }
    // What the host's drop-down list shows now, as a host asks it.
    static bool Listed(const char16_t* name) {
        CStringArray names;
        MaterialTool::GetMaterialName(u"管材", names, false);
        for (const CString& shown : names) {
            if (shown == CString(name) + u"(用户)") return true;
        }
        return false;
    }
    static CMaterialLibItem* Find(CMaterialManage& manage, const std::string& guid) {
        return manage.GetDuctWindSet()->GetItem(CString::FromUtf8(guid));
    }
    static CString Density(CMaterialManage& manage, const std::string& guid) {
        return Find(manage, guid)->GetPropW(CString(u"密度"))->GetPropVal();
    }
    // The file or schema as another program reads it: the density of a material.
    std::string StoredDensity(const std::string& guid) {
        const RunResult shown = Kesmaterial(m_store, {"show", guid});
        EXPECT_EQ(shown.exitCode, 0) << shown.err;
        const std::string key = "密度(kg/m³)\t";
        const std::size_t at = shown.out.find(key);
        if (at == std::string::npos) return "";
        return shown.out.substr(at + key.size(), shown.out.find('\n', at) - at - key.size());
    }

    std::string m_mine;
    std::string m_theirs;
};

KES_BOTH_BACKENDS(LiveStoreTest);

// With the store's own interval between looks: the host only asks its drop-down list.
TEST_P(LiveStoreTest, ALookupShowsAMaterialAnotherProgramSavedWithNoCallOfTheHosts) {
    ASSERT_FALSE(Listed(u"同事的"));
    const std::uint64_t taken = Store().GetOtherSavesTaken();
    New({"名称=同事的"});
    EXPECT_TRUE(PollFor([] { return Listed(u"同事的"); }, kWaitLimit));
    EXPECT_EQ(Store().GetOtherSavesTaken(), taken + 1);
    EXPECT_FALSE(Store().HasOtherSavesPending());
}

// A catalogue built before another program's save stays as it was: stale, answering from
// what it holds; one built afterwards answers from the save.
TEST_P(LiveStoreTest, ACatalogueBuiltBeforeStaysStaleAndAnswersFromWhatItHolds) {
    const OtherSavesAtEveryLook everyLook;
    CMaterialManage before;
    ASSERT_TRUE(before.Init());
    Other({"set", m_theirs, "密度=222"});
    ASSERT_TRUE(PollFor(
        [this] {
            CMaterialManage now;
            return now.Init() && Density(now, m_theirs) == CString(u"222");
        },
        kWaitLimit));
    EXPECT_TRUE(before.IsStale());
    EXPECT_EQ(Density(before, m_theirs), CString(u"100"));
    EXPECT_EQ(before.GetDuctMaterialDensity(u"他们的"), 100.0);
    CMaterialManage after;
    ASSERT_TRUE(after.Init());
    EXPECT_EQ(after.GetDuctMaterialDensity(u"他们的"), 222.0);
    // The stale one refuses to save, and nothing of it reaches the store.
    Find(before, m_mine)->GetPropW(CString(u"密度"))->SetPropVal(u"333");
    EXPECT_FALSE(before.Save());
    EXPECT_EQ(Store().GetLastStatus(), KES::eStale);
    EXPECT_EQ(StoredDensity(m_mine), "100");
}

// Unsaved work in a catalogue: the store looks, sees the other save and keeps its view;
// the host's save of another material lands beside it; then, with no work left, the store
// takes the other save in.
TEST_P(LiveStoreTest, WithUnsavedWorkTheHostKeepsItsViewAndBothSavesLand) {
    const OtherSavesAtEveryLook everyLook;
    CMaterialManage editing;
    ASSERT_TRUE(editing.Init());
    Find(editing, m_mine)->GetPropW(CString(u"密度"))->SetPropVal(u"111");
    const std::uint64_t taken = Store().GetOtherSavesTaken();
    Other({"set", m_theirs, "密度=222"});
    New({"名称=同事的"});

    EXPECT_TRUE(PollFor(
        [] {
            Store().CheckOtherSaves();
            return Store().HasOtherSavesPending();
        },
        kWaitLimit));
    EXPECT_FALSE(Listed(u"同事的")) << "no reload while the host has unsaved work";
    EXPECT_EQ(Store().GetOtherSavesTaken(), taken);
    EXPECT_FALSE(editing.IsStale());
    EXPECT_EQ(Density(editing, m_theirs), CString(u"100"));

    ASSERT_TRUE(editing.Save()) << Store().GetLastError();
    EXPECT_EQ(StoredDensity(m_mine), "111");
    EXPECT_EQ(StoredDensity(m_theirs), "222");
    EXPECT_TRUE(PollFor([] { return Listed(u"同事的"); }, kWaitLimit));
    EXPECT_EQ(Store().GetOtherSavesTaken(), taken + 1);
    CMaterialManage now;
    ASSERT_TRUE(now.Init());
    EXPECT_EQ(Density(now, m_mine), CString(u"111"));
    EXPECT_EQ(Density(now, m_theirs), CString(u"222"));
}

// The same material changed by both: the host's save is refused and the other's value
// stays; the host's next catalogue, once its own is gone, shows the other's.
TEST_P(LiveStoreTest, WithUnsavedWorkAChangeOfTheSameMaterialIsRefused) {
    const OtherSavesAtEveryLook everyLook;
    auto editing = std::make_unique<CMaterialManage>();
    ASSERT_TRUE(editing->Init());
    Find(*editing, m_mine)->GetPropW(CString(u"密度"))->SetPropVal(u"111");
    Other({"set", m_mine, "密度=222"});
    EXPECT_FALSE(editing->Save());
    EXPECT_EQ(Store().GetLastStatus(), KES::eConflict) << Store().GetLastError();
    EXPECT_NE(Store().GetLastError().find("(GUID " + m_mine + ")"), std::string::npos)
        << Store().GetLastError();
    EXPECT_EQ(StoredDensity(m_mine), "222");

    editing.reset();  // the host gives its work up
    EXPECT_TRUE(PollFor(
        [this] {
            CMaterialManage now;
            return now.Init() && Density(now, m_mine) == CString(u"222");
        },
        kWaitLimit));
}

}  // namespace
}  // namespace reliability
