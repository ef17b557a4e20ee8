// Main of the GUI test programs: starts the toolkit once on the X display (Xvfb under
// ctest) and installs the modal-driver and message-box hooks. Listing the tests needs no
// display.

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include "GuiTestingInternal.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

    if (std::getenv("DISPLAY") == nullptr || *std::getenv("DISPLAY") == '\0') {
        std::fprintf(stderr,
                     "GUI tests need an X display: run them under xvfb-run "
                     "(ctest does so through scripts/test)\n");
        return 1;
    }
    wxApp::SetInstance(new wxApp);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "could not start wxWidgets on display %s\n",
                     std::getenv("DISPLAY"));
        return 1;
    }
    wxInitAllImageHandlers();
    kes::testing::InstallHooks();
    const int result = RUN_ALL_TESTS();
    kes::testing::RemoveHooks();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
