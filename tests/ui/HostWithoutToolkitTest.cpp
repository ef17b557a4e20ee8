// The dialogs' entry points in a host that never started the toolkit: each call starts it
// for itself on the display and ends it again, or says why it could not. A program of its
// own, without the GUI tests' main, so that nothing has started the toolkit before.

#include <cstdlib>

#include <gtest/gtest.h>

#include "kes/StandardCatalogue.h"
#include "kes/ui/Dialog.h"
#include "kes/ui/ToolkitSession.h"
#include "kes/ui/UiHooks.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/ui/CManageMaterialTool.h"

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

}  // namespace
