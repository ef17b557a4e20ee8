// Main of the GUI test programs: starts the toolkit once on the X display (Xvfb under
// ctest) and installs the modal-driver, message-box, menu and file-dialog hooks; every
// toolkit assertion fails the test it happens in. Listing the tests needs no display.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "GuiTestingInternal.h"
#include "kes/ui/ToolkitSession.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

    // Tests that need a window manager run on a display of their own, named in a file by
    // the fixture that started it.
    if (const char* displayFile = std::getenv("KES_TEST_DISPLAY_FILE")) {
        std::ifstream in(displayFile);
        std::string display;
        if (!(in >> display)) {
            std::fprintf(stderr, "no display named in %s: is the window manager fixture running?\n",
                         displayFile);
            return 1;
        }
        setenv("DISPLAY", display.c_str(), 1);
    }
    if (std::getenv("DISPLAY") == nullptr || *std::getenv("DISPLAY") == '\0') {
        std::fprintf(stderr,
                     "GUI tests need an X display: run them under xvfb-run "
                     "(ctest does so through scripts/test)\n");
        return 1;
    }
    kes::ui::ToolkitSession toolkit;
    if (!toolkit.Start(argv[0])) {
        std::fprintf(stderr, "could not start wxWidgets on display %s: %s\n",
                     std::getenv("DISPLAY"), toolkit.Error().c_str());
        return 1;
    }
    kes::testing::InstallHooks();
    const int result = RUN_ALL_TESTS();
    kes::testing::RemoveHooks();
    return result;
}
