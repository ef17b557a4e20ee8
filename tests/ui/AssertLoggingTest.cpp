// Toolkit assertions: the layer writes each to standard error and the program goes on, in
// its own toolkit session and inside a dialog in a host's toolkit that has a handler of its
// own; the GUI tests' main turns each into a test failure.

#include <string>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <wx/debug.h>

#include "GuiTesting.h"
#include "TestResources.h"
#include "kes/ui/Dialog.h"
#include "kes/ui/ModuleState.h"
#include "kes/ui/UiHooks.h"
#include "kes/ui/GlobalWinTypes.h"

namespace {

// What the layer heard while it lives, in place of the main's failing hook.
class HeardAssertions {
public:
    HeardAssertions()
        : m_saved(
              kes::ui::SetAssertHook([this](const CString& text) { m_heard.push_back(text); })) {}
    ~HeardAssertions() { kes::ui::SetAssertHook(std::move(m_saved)); }
    HeardAssertions(const HeardAssertions&) = delete;
    HeardAssertions& operator=(const HeardAssertions&) = delete;
    const std::vector<CString>& Heard() const { return m_heard; }

private:
    kes::ui::AssertHook m_saved;
    std::vector<CString> m_heard;
};

int g_hostAssertions = 0;
void HostAssertHandler(const wxString&, int, const wxString&, const wxString&, const wxString&) {
    ++g_hostAssertions;
}

void FailProbe(const char* text) { wxFAIL_MSG(text); }

class AssertLoggingTest : public kes::testing::GuiTest {
protected:
    CScopedResourceHandle m_resources{&kes::testing::TestResources()};
};

TEST_F(AssertLoggingTest, AnAssertionIsLoggedAndTheProgramGoesOn) {
    HeardAssertions heard;
    ::testing::internal::CaptureStderr();
    FailProbe("first probe");
    FailProbe("second probe");
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Still here, with one line each.
    ASSERT_EQ(heard.Heard().size(), 2U);
    EXPECT_NE(heard.Heard()[0].ToUtf8().find("first probe"), std::string::npos);
    EXPECT_NE(err.find("kesmaterial: toolkit assertion failed: "), std::string::npos) << err;
    EXPECT_NE(err.find("first probe\n"), std::string::npos) << err;
    EXPECT_NE(err.find("second probe\n"), std::string::npos) << err;
    EXPECT_NE(err.find("AssertLoggingTest.cpp"), std::string::npos) << "names the place: " << err;
}

// A host that runs the toolkit keeps its own handler outside the dialogs; inside one, the
// assertion is logged and the dialog goes on.
TEST_F(AssertLoggingTest, InsideADialogTheHostsHandlerGivesWayAndComesBack) {
    HeardAssertions heard;
    g_hostAssertions = 0;
    const wxAssertHandler_t saved = wxSetAssertHandler(&HostAssertHandler);
    CDialog dlg(kes::testing::IDD_TEST_PLAIN);
    bool bAfter = false;
    kes::testing::DriveNextModal([&](CDialog& d) {
        ::testing::internal::CaptureStderr();
        FailProbe("inside the dialog");
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("inside the dialog"), std::string::npos) << err;
        bAfter = true;
        EXPECT_TRUE(kes::testing::PressButton(d, IDOK));
    });
    const INT_PTR result = dlg.DoModal();
    FailProbe("after the dialog");
    wxSetAssertHandler(saved);
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(bAfter);
    EXPECT_EQ(heard.Heard().size(), 1U);
    EXPECT_EQ(g_hostAssertions, 1) << "the host's handler is back after the dialog";
}

// The tests' own guard: an assertion anywhere fails the test that made it.
TEST_F(AssertLoggingTest, TheGuiTestsFailOnAnAssertion) {
    ::testing::internal::CaptureStderr();
    EXPECT_NONFATAL_FAILURE(FailProbe("caught by the tests"), "toolkit assertion: ");
    ::testing::internal::GetCapturedStderr();
}

}  // namespace
