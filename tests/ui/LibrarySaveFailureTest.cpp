// OK in the library dialog when the store cannot take the save, each cause made for real: a
// file made read-only, removed, replaced or locked by another program, a full disk; on a
// server of the test's own, a session the server ended, a server restarted, a role that may
// only read. The dialog says the cause in Chinese, stays open with the work, and where the
// cause has gone the next OK saves.

#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "GuiTesting.h"
#include "LibraryTestSupport.h"
#include "kes/StandardCatalogue.h"
#include "kes/testing/OwnServer.h"
#include "kes/testing/TestServer.h"
#include "kes/testing/UserTexts.h"
#include "kes/testing/TempFolder.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/ui/CDlgPipeLibManage.h"
#include "kesmaterial/ui/CManageMaterialTool.h"
#include "kes/ui/GlobalWinTypes.h"

using namespace librarytest;
using kes::testing::MessageBoxes;
using kes::testing::PressButton;

namespace {

CKesDPMManager& Store() { return *CKesDPMManager::GetKesDPMManager(); }

bool Shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// What makes a save fail, and what lifts it again (nothing for a cause that stays).
struct Cause {
    std::function<void()> lift;
    std::string skip;  // why this machine cannot make it
};

// Another program's write lock on the file, held until the object goes.
class HeldLock {
public:
    explicit HeldLock(const std::filesystem::path& file) {
        if (sqlite3_open_v2(file.c_str(), &m_pDb, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
            sqlite3_exec(m_pDb, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "could not lock " << file << ": " << sqlite3_errmsg(m_pDb);
        }
    }
    ~HeldLock() { sqlite3_close_v2(m_pDb); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    sqlite3* m_pDb = nullptr;
};

class LibrarySaveFailureTest : public kes::testing::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        m_folder = kes::testing::TempFolder("kes-save-failure");
        ASSERT_TRUE(m_folder.IsMade());
        m_dir = m_folder.Path();
    }
    void TearDown() override {
        Store().Close();
        if (m_bMounted) Shell("umount -l '" + (m_dir / "small").string() + "'");
        GuiTest::TearDown();
    }

    // A store with the standard catalogue and the three user materials, open in the process.
    void MakeStore(const std::string& location) {
        ASSERT_EQ(Store().Create(location), KES::eOk) << Store().GetLastError();
        ASSERT_EQ(Store().LoadDocument(std::string(StandardCatalogueDocument())), KES::eOk);
        ASSERT_EQ(Store().SaveWork(), KES::eOk) << Store().GetLastError();
        AddTheUserMaterials();
    }

    // The dialog: the steel deleted, the cause made, OK; the one message it shows; then OK
    // again once the cause is lifted (Cancel when it stays). Whether the store, read again,
    // holds the steel afterwards.
    void RunDialog(const std::function<Cause()>& makeCause, const char16_t* expected,
                   bool bSavesAfter) {
        bool bSkipped = false;
        kes::testing::ClearMessageBoxes();
        kes::testing::DriveNextModal([&](CDialog& d) {
            auto& dlg = dynamic_cast<CDlgPipeLibManage&>(d);
            ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, kSteelName}));
            ASSERT_TRUE(ClickButton(dlg, CDlgPipeLibManage::kMsgDeleteMaterial));
            const Cause cause = makeCause();
            if (!cause.skip.empty()) {
                std::cout << "[ skipped  ] " << cause.skip << "\n";
                bSkipped = true;
                EXPECT_TRUE(PressButton(dlg, IDCANCEL));
                return;
            }
            kes::testing::AnswerNextMessageBox(IDOK);
            EXPECT_TRUE(PressButton(dlg, IDOK));
            EXPECT_FALSE(dlg.HasEnded()) << "the work stays in the open dialog";
            ASSERT_EQ(MessageBoxes().size(), 1U);
            EXPECT_EQ(MessageBoxes()[0].text, CString(expected))
                << MessageBoxes()[0].text.ToUtf8() << "\n(store: " << Store().GetLastError() << ")";
            EXPECT_EQ(FindNode(dlg.GetTree(), {kUserRoot, kDuct, kSteelName}), nullptr);
            if (cause.lift) cause.lift();
            if (bSavesAfter) {
                EXPECT_TRUE(PressButton(dlg, IDOK));
                EXPECT_TRUE(dlg.HasEnded()) << Store().GetLastError();
                EXPECT_EQ(MessageBoxes().size(), 1U) << "the next OK saved";
            }
            if (!dlg.HasEnded()) {
                EXPECT_TRUE(PressButton(dlg, IDCANCEL));
            }
        });
        CManageMaterialTool tool;
        EXPECT_EQ(tool.ManageMaterial(nullptr, true), bSavesAfter && !bSkipped);
        if (bSkipped || !bSavesAfter) return;
        ASSERT_EQ(Store().Reload(), KES::eOk) << Store().GetLastError();
        CMaterialManage manage;
        ASSERT_TRUE(manage.Init());
        EXPECT_EQ(UserMaterial(manage, kDuct, kSteelName), nullptr) << "the delete was saved";
        EXPECT_NE(UserMaterial(manage, kDuct, kAluminiumName), nullptr);
    }

    kes::testing::TempFolder m_folder;
    std::filesystem::path m_dir;
    bool m_bMounted = false;
};

TEST_F(LibrarySaveFailureTest, EachCauseOnAFileGivesItsMessage) {
    const std::filesystem::path store = m_dir / "store.db";
    std::unique_ptr<HeldLock> lock;
    const struct {
        const char* name;
        std::function<Cause()> make;
        const char16_t* message;
        bool bSavesAfter;
    } cases[] = {
        {"read-only file (immutable)",
         [&] {
             if (!Shell("chattr +i '" + store.string() + "'"))
                 return Cause{{}, "no immutable flag here (chattr +i needs root)"};
             return Cause{[&] { Shell("chattr -i '" + store.string() + "'"); }, ""};
         },
         kes::testing::kSaveFailedText16, true},
        {"removed",
         [&] {
             std::filesystem::remove(store);
             return Cause{};
         },
         kes::testing::kRemovedText16, false},
        {"replaced by a text file",
         [&] {
             std::ofstream(m_dir / "notes.txt") << "not a store\n";
             std::filesystem::rename(m_dir / "notes.txt", store);
             return Cause{};
         },
         kes::testing::kRemovedText16, false},
        {"locked by another program",
         [&] {
             lock = std::make_unique<HeldLock>(store);
             return Cause{[&] { lock.reset(); }, ""};
         },
         kes::testing::kBusyText16, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(store);
        MakeStore(store.string());
        RunDialog(c.make, c.message, c.bSavesAfter);
        Store().Close();
    }
}

// A small tmpfs of its own, filled to the last byte while the dialog is open.
TEST_F(LibrarySaveFailureTest, AFullDiskGivesItsMessageAndOkSavesOnceThereIsRoom) {
    const std::filesystem::path small = m_dir / "small";
    std::filesystem::create_directory(small);
    m_bMounted = Shell("mount -t tmpfs -o size=4m kes-ui-full '" + small.string() + "'");
    if (!m_bMounted) GTEST_SKIP() << "cannot mount a tmpfs here (needs root and mount rights)";
    const std::filesystem::path store = small / "store.db";
    MakeStore(store.string());
    const std::filesystem::path filler = small / "filler";
    RunDialog(
        [&] {
            // Written until the disk refuses, a large block first and then ever smaller.
            std::FILE* out = std::fopen(filler.c_str(), "wb");
            const std::string block(64 * 1024, 'x');
            for (std::size_t size = block.size(); out != nullptr && size > 0; size /= 2) {
                while (std::fwrite(block.data(), 1, size, out) == size && std::fflush(out) == 0) {}
                std::clearerr(out);
            }
            if (out != nullptr) std::fclose(out);
            return Cause{[&] { std::filesystem::remove(filler); }, ""};
        },
        kes::testing::kNoSpaceText16, true);
}

// The server is the test's own: its sessions are ended and it is restarted.
TEST_F(LibrarySaveFailureTest, EachCauseOnAServerGivesItsMessageAndTheNextOkSaves) {
    kes::testing::OwnServer server;
    if (!server.Started()) GTEST_SKIP() << server.Error();
    const std::string kPassword = "Ui-Reader-5521";
    const struct {
        const char* name;
        bool bReader;
        std::function<Cause()> cause;
        const char16_t* message;
        bool bSavesAfter;
    } cases[] = {
        {"the session ended by the server (pg_terminate_backend)", false,
         [&] {
             EXPECT_EQ(server.EndSessions(), 1);
             return Cause{};
         },
         kes::testing::kConnectionLostText16, true},
        {"the server restarted", false,
         [&] {
             EXPECT_TRUE(server.Restart());
             return Cause{};
         },
         kes::testing::kServerRestartedText16, true},
        {"the server down until after the message", false,
         [&] {
             EXPECT_TRUE(server.Halt());
             return Cause{[&] { EXPECT_TRUE(server.Restart()); }, ""};
         },
         kes::testing::kConnectFailedText16, true},
        {"a role that may only read", true, [] { return Cause{}; }, kes::testing::kNoRightText16,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string schema = kes::testing::TestServer::UniqueName("ui_failure");
        MakeStore(server.StoreUri(schema));
        if (c.bReader) {
            const std::string role = kes::testing::TestServer::UniqueName("ui_reader");
            server.Exec("CREATE ROLE " + role + " LOGIN PASSWORD '" + kPassword +
                        "'; GRANT USAGE ON SCHEMA " + schema + " TO " + role +
                        "; GRANT SELECT ON ALL TABLES IN SCHEMA " + schema + " TO " + role);
            Store().Close();
            ASSERT_EQ(Store().Open(server.StoreUri(schema, role, kPassword)), KES::eOk)
                << Store().GetLastError();
        }
        RunDialog(c.cause, c.message, c.bSavesAfter);
        Store().Close();
    }
}

}  // namespace
