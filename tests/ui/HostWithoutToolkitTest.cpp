// The dialogs' entry points in a host that never started the toolkit: each call starts it
// for itself on the display and ends it again, or says why it could not. A program of its
// own, without the GUI tests' main, so that nothing has started the toolkit before.

#include <csignal>
#include <cstdlib>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "kes/StandardCatalogue.h"
#include "kes/ui/Dialog.h"
#include "kes/ui/ToolkitSession.h"
#include "kes/ui/UiHooks.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/ui/CManageMaterialTool.h"
#include "kes/ui/GlobalWinTypes.h"

namespace {

CKesDPMManager& Store() { return *CKesDPMManager::GetKesDPMManager(); }

void OpenStandardStore() {
    Store().OpenInMemory();
    ASSERT_EQ(Store().LoadDocument(std::string(StandardCatalogueDocument())), KES::eOk);
}

bool HasDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

TEST(HostWithoutToolkit, WithoutADisplayTheEntryPointsSaySoAndShowNothing) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    OpenStandardStore();
    CManageMaterialTool tool;
    EXPECT_FALSE(tool.ManageMaterial(nullptr, true));
    EXPECT_EQ(Store().GetLastStatus(), KES::eNoDisplay);
    EXPECT_FALSE(Store().GetLastError().empty());
    CMaterialLibItem* pItem = nullptr;
    EXPECT_FALSE(tool.ManageMaterialGUID(pItem, CString(), false));
    EXPECT_EQ(Store().GetLastStatus(), KES::eNoDisplay);
    EXPECT_FALSE(kes::ui::ToolkitSession::IsRunning());
}

TEST(HostWithoutToolkit, EachCallStartsTheToolkitForItselfAndEndsIt) {
    if (!HasDisplay()) GTEST_SKIP() << "needs an X display (ctest runs under xvfb-run)";
    OpenStandardStore();
    int nAnswer = IDCANCEL;
    int nShown = 0;
    kes::ui::SetModalShownHook([&](CDialog& dialog) {
        ++nShown;
        dialog.EndDialog(nAnswer);
    });
    CManageMaterialTool tool;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        nAnswer = IDCANCEL;
        EXPECT_FALSE(tool.ManageMaterial(nullptr, true));
        EXPECT_EQ(Store().GetLastStatus(), KES::eOk) << "a Cancel is no failure";
        EXPECT_FALSE(kes::ui::ToolkitSession::IsRunning()) << "ended with the call";
        nAnswer = IDOK;
        CMaterialLibItem* pItem = nullptr;
        EXPECT_TRUE(tool.ManageMaterialGUID(pItem, CString(), false));
        EXPECT_EQ(Store().GetLastStatus(), KES::eOk);
    }
    EXPECT_EQ(nShown, 4);

    Store().Close();
    EXPECT_FALSE(tool.ManageMaterial(nullptr, true));
    EXPECT_EQ(Store().GetLastStatus(), KES::eNoStore) << "no store is told apart from a Cancel";
    EXPECT_EQ(nShown, 4);
    kes::ui::SetModalShownHook(nullptr);
}

// The disposition of a signal: its handler and flags.
struct Disposition {
    void (*handler)(int);
    int flags;
    bool operator==(const Disposition& other) const {
        return handler == other.handler && flags == other.flags;
    }
};

Disposition DispositionOf(int signal) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    return {now.sa_handler, now.sa_flags};
}

void HostHandler(int) {}

TEST(HostWithoutToolkit, TheEntryPointsLeaveTheHostsSignalDispositionsAsTheyFoundThem) {
    if (!HasDisplay()) GTEST_SKIP() << "needs an X display (ctest runs under xvfb-run)";
    OpenStandardStore();
    // A host that keeps SIGPIPE's default (a write to a closed pipe ends it) and handles
    // SIGUSR1 itself.
    std::signal(SIGPIPE, SIG_DFL);
    struct sigaction own {};
    own.sa_handler = HostHandler;
    own.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &own, nullptr);
    const Disposition pipe = DispositionOf(SIGPIPE);
    const Disposition user = DispositionOf(SIGUSR1);
    kes::ui::SetModalShownHook([](CDialog& dialog) { dialog.EndDialog(IDOK); });
    CManageMaterialTool tool;
    EXPECT_TRUE(tool.ManageMaterial(nullptr, true));
    EXPECT_TRUE(DispositionOf(SIGPIPE) == pipe) << "SIGPIPE changed by the call";
    EXPECT_TRUE(DispositionOf(SIGUSR1) == user);
    CMaterialLibItem* pItem = nullptr;
    EXPECT_TRUE(tool.ManageMaterialGUID(pItem, CString(), false));
    EXPECT_TRUE(DispositionOf(SIGPIPE) == pipe) << "SIGPIPE changed by the call";
    // A host that ignores SIGPIPE itself keeps it ignored.
    std::signal(SIGPIPE, SIG_IGN);
    EXPECT_TRUE(tool.ManageMaterial(nullptr, false));
    EXPECT_EQ(DispositionOf(SIGPIPE).handler, SIG_IGN);
    kes::ui::SetModalShownHook(nullptr);
    std::signal(SIGPIPE, SIG_DFL);
}

// A host that runs the toolkit itself calls the dialogs on its thread; from another thread
// the call is refused at once, with nothing shown, instead of waiting for ever.
TEST(HostWithoutToolkit, AToolkitHostsWorkerThreadIsRefusedWithAStatus) {
    if (!HasDisplay()) GTEST_SKIP() << "needs an X display (ctest runs under xvfb-run)";
    OpenStandardStore();
    kes::ui::ToolkitSession host;
    ASSERT_TRUE(host.Start("host"));
    int nShown = 0;
    kes::ui::SetModalShownHook([&](CDialog& dialog) {
        ++nShown;
        dialog.EndDialog(IDOK);
    });
    struct Outcome {
        bool bManage;
        bool bGuid;
        KES::ErrorStatus status;
        std::string error;
    };
    std::promise<Outcome> done;
    std::future<Outcome> worker = done.get_future();
    // Detached: a call that hangs must not hold the test past its limit.
    std::thread([result = std::move(done)]() mutable {
        CManageMaterialTool tool;
        Outcome outcome{};
        outcome.bManage = tool.ManageMaterial(nullptr, true);
        outcome.status = Store().GetLastStatus();
        outcome.error = Store().GetLastError();
        CMaterialLibItem* pItem = nullptr;
        outcome.bGuid = tool.ManageMaterialGUID(pItem, CString(), false);
        result.set_value(outcome);
    }).detach();
    ASSERT_EQ(worker.wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "the worker's call hangs";
    const Outcome outcome = worker.get();
    EXPECT_FALSE(outcome.bManage);
    EXPECT_FALSE(outcome.bGuid);
    EXPECT_EQ(outcome.status, KES::eInvalid);
    EXPECT_NE(outcome.error.find("thread"), std::string::npos) << outcome.error;
    EXPECT_EQ(nShown, 0);
    // The toolkit's own thread still gets the dialog.
    CManageMaterialTool tool;
    EXPECT_TRUE(tool.ManageMaterial(nullptr, true));
    EXPECT_EQ(nShown, 1);
    kes::ui::SetModalShownHook(nullptr);
}

}  // namespace
