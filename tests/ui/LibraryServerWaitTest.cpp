// The library dialog on a server while another session holds the save counter's row (an
// engineer's psql left in `BEGIN; SELECT ... FOR UPDATE`): OK's save waits, and meanwhile the
// dialog shows the busy cursor, keeps painting and taking input with every control but
// Cancel disabled, and Cancel (the button or Escape) gives the wait up. Nothing reaches the
// server; the work stays in the dialog, which the next OK saves once the lock is gone, or the
// next Cancel drops.

#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "GuiTesting.h"
#include "LibraryTestSupport.h"
#include "kes/StandardCatalogue.h"
#include "kes/testing/RunProgram.h"
#include "kes/testing/TestServer.h"
#include "kes/testing/TempFolder.h"
#include "kes/ui/Afx.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/ui/CDlgPipeLibManage.h"
#include "kesmaterial/ui/CDlgPipeLibPropEdit.h"
#include "kesmaterial/ui/CManageMaterialTool.h"
#include "kes/ui/GlobalWinTypes.h"

using namespace librarytest;
using kes::testing::PressButton;
using kes::testing::TestServer;

namespace {

// A lock wait far longer than any test: only Cancel can end the save's wait.
constexpr const char* kLongLockLimit = "lock_timeout=60s";

enum class WayOut { CancelButton, EscapeKey };
enum class Then { OkSaves, CancelDrops };

struct WaitCase {
    const char* name;
    WayOut way;
    Then then;
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

// What the dialog looked like while its save waited.
struct SeenWhileWaiting {
    bool waited = false;  // the server showed the save waiting for the holder
    bool busyCursor = false;
    bool okEnabled = true;
    bool treeEnabled = true;
    bool cancelEnabled = false;
};

class LibraryServerWaitTest : public kes::testing::GuiTest,
                              public ::testing::WithParamInterface<WaitCase> {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (!TestServer::Available()) GTEST_SKIP() << "no test server (run through ctest)";
        ::setenv("KESMATERIAL_PG_TIMEOUTS", kLongLockLimit, 1);
        m_folder = kes::testing::TempFolder("kes-wait");
        ASSERT_TRUE(m_folder.IsMade());
        m_dir = m_folder.Path();
        m_schema = TestServer::UniqueName("dialog_wait");
        m_store = TestServer::StoreUri(m_schema);
        CKesDPMManager* store = CKesDPMManager::GetKesDPMManager();
        ASSERT_EQ(store->Create(m_store), KES::eOk) << store->GetLastError();
        ASSERT_EQ(store->LoadDocument(std::string(StandardCatalogueDocument())), KES::eOk);
        ASSERT_EQ(store->SaveWork(), KES::eOk) << store->GetLastError();
        AddTheUserMaterials();
    }
    void TearDown() override {
        Release();
        CKesDPMManager::GetKesDPMManager()->Close();
        ::unsetenv("KESMATERIAL_PG_TIMEOUTS");
        GuiTest::TearDown();
    }

    // As psql left open would; the holder gives up by itself after a minute.
    void HoldTheSaveCounter() {
        m_holder.reset(PQconnectdb(TestServer::AdminUri().c_str()));
        ASSERT_EQ(PQstatus(m_holder.get()), CONNECTION_OK);
        const std::string sql =
            "SET idle_in_transaction_session_timeout = '60s'; BEGIN; "
            "SELECT value FROM " +
            m_schema + ".meta WHERE key = 'generation' FOR UPDATE";
        PQclear(PQexec(m_holder.get(), sql.c_str()));
        ASSERT_EQ(PQtransactionStatus(m_holder.get()), PQTRANS_INTRANS);
    }
    void Release() {
        if (m_holder) PQclear(PQexec(m_holder.get(), "COMMIT"));
        m_holder.reset();
    }
    bool SomeoneWaitsForTheHolder() const {
        return TestServer::Value("SELECT count(*) FROM pg_stat_activity WHERE " +
                                 std::to_string(PQbackendPID(m_holder.get())) +
                                 " = ANY(pg_blocking_pids(pid))") != "0";
    }
    std::string ServerRecords() const {
        return TestServer::Value("SELECT string_agg(id || ':' || version, ',' ORDER BY id) FROM " +
                                 m_schema + ".serials");
    }
    // The duct materials as another program reads them from the server.
    std::string StoredDucts() {
        const kes::testing::ProgramRun list = kes::testing::RunProgram(
            {KESMATERIAL_PATH, "--store", m_store, "list", "风管管材"}, m_dir);
        EXPECT_EQ(list.exitCode, 0) << list.err;
        return list.out;
    }

    kes::testing::TempFolder m_folder;
    std::filesystem::path m_dir;  // the other program's output
    std::string m_schema;
    std::string m_store;
    std::unique_ptr<PGconn, decltype(&PQfinish)> m_holder{nullptr, &PQfinish};
};

TEST_P(LibraryServerWaitTest, OkWaitsResponsivelyAndCancelGivesTheWaitUp) {
    HoldTheSaveCounter();
    const std::string before = ServerRecords();
    SeenWhileWaiting seen;
    kes::testing::DriveNextModal([&](CDialog& d) {
        auto& dlg = dynamic_cast<CDlgPipeLibManage&>(d);
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, kSteelName}));
        DriveEditDialog([](CDlgPipeLibPropEdit& edit) {
            EXPECT_TRUE(ChangeRow(edit, u"名称", u"等待中的钢板"));
            EXPECT_TRUE(PressButton(edit, IDOK));
        });
        ASSERT_TRUE(ClickButton(dlg, CDlgPipeLibManage::kMsgEditMaterial));

        // Runs only when the dialog takes events during the save; once the server shows the
        // save waiting, it looks at the dialog and takes the way out as a user would.
        wxTimer look;
        look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (seen.waited || !SomeoneWaitsForTheHolder()) return;
            seen.waited = true;
            seen.busyCursor = wxIsBusy();
            seen.okEnabled = dlg.GetDlgItem(IDOK)->IsWindowEnabled() != FALSE;
            seen.treeEnabled = dlg.GetTree().IsWindowEnabled() != FALSE;
            seen.cancelEnabled = dlg.GetDlgItem(IDCANCEL)->IsWindowEnabled() != FALSE;
            // Undo changes nothing while the save writes: the edit stays (below).
            kes::testing::PressKey(dlg, 'Z', true);
            dlg.SendMessage(CDlgPipeLibManage::kMsgUndo);
            if (GetParam().way == WayOut::CancelButton)
                EXPECT_TRUE(PressButton(dlg, IDCANCEL));
            else
                kes::testing::PressEscape(dlg);
        });
        look.Start(50);
        EXPECT_TRUE(PressButton(dlg, IDOK));
        look.Stop();

        EXPECT_EQ(CKesDPMManager::GetKesDPMManager()->GetLastStatus(), KES::eCancelled)
            << CKesDPMManager::GetKesDPMManager()->GetLastError();
        EXPECT_FALSE(dlg.HasEnded()) << "the wait's Cancel closed the dialog";
        EXPECT_EQ(ServerRecords(), before) << "the cancelled save reached the server";
        EXPECT_FALSE(wxIsBusy());
        EXPECT_TRUE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());
        EXPECT_TRUE(dlg.GetTree().IsWindowEnabled());
        EXPECT_NE(FindNode(dlg.GetTree(), {kUserRoot, kDuct, u"等待中的钢板"}), nullptr)
            << "the work left the dialog";
        EXPECT_TRUE(kes::testing::MessageBoxes().empty());

        Release();
        if (GetParam().then == Then::OkSaves) {
            EXPECT_TRUE(PressButton(dlg, IDOK));
        } else {
            EXPECT_TRUE(PressButton(dlg, IDCANCEL));
        }
        EXPECT_TRUE(dlg.HasEnded());
    });
    CManageMaterialTool tool;
    EXPECT_EQ(tool.ManageMaterial(nullptr, true), GetParam().then == Then::OkSaves);

    EXPECT_TRUE(seen.waited) << "the dialog took no event while its save waited";
    EXPECT_TRUE(seen.busyCursor);
    EXPECT_FALSE(seen.okEnabled);
    EXPECT_FALSE(seen.treeEnabled);
    EXPECT_TRUE(seen.cancelEnabled);
    const std::string stored = StoredDucts();
    if (GetParam().then == Then::OkSaves) {
        EXPECT_NE(stored.find("等待中的钢板"), std::string::npos) << stored;
    } else {
        EXPECT_EQ(stored.find("等待中的钢板"), std::string::npos) << stored;
        EXPECT_EQ(ServerRecords(), before);
        EXPECT_EQ(CKesDPMManager::GetKesDPMManager()->SaveWork(), KES::eOk);
        EXPECT_EQ(ServerRecords(), before) << "the dropped work was still pending in the store";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LibraryServerWaitTest,
    ::testing::Values(WaitCase{"CancelButtonThenOk", WayOut::CancelButton, Then::OkSaves},
                      WaitCase{"EscapeThenCancel", WayOut::EscapeKey, Then::CancelDrops}),
    [](const ::testing::TestParamInfo<WaitCase>& test) { return std::string(test.param.name); });

}  // namespace
