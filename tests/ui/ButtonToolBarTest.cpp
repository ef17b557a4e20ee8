// The button toolbar on a real dialog: buttons left to right, a click arriving at the target
// as the button's message, nothing from a disabled button.

#include <vector>

#include <gtest/gtest.h>
#include <wx/event.h>
#include <wx/window.h>

#include "GuiTesting.h"
#include "TestResources.h"
#include "kes/resources/ModuleResources.h"
#include "kes/resources/ResourceIds.h"
#include "kes/ui/ButtonToolBar.h"
#include "kes/ui/Dialog.h"
#include "kes/ui/ModuleState.h"
#include "kes/ui/GlobalWinTypes.h"

using kes::testing::ClickToolBarButton;
using kes::testing::DriveNextModal;
using kes::testing::PressButton;

namespace {

// The number 1001 is left free between these; the click test uses it as the id of a button that is
// not there.
constexpr UINT kNew = WM_USER + 1000;
constexpr UINT kEdit = WM_USER + 1002;
constexpr UINT kDelete = WM_USER + 1003;

// Puts the toolbar over the template's placeholder and makes itself the target, so that clicks
// come back through its own message map into m_received, in order of arrival.
class CToolBarDialog : public CDialog {
public:
    CToolBarDialog() : CDialog(IDD_PIPELIB_MANAGE) {}

    CButtonToolBar m_toolBar;
    // Kept for the test to check once the dialog is open, since OnInitDialog returns TRUE either
    // way.
    BOOL m_bCreated = FALSE;
    std::vector<UINT> m_received;

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        CRect rc;
        // GetWindowRect answers in screen coordinates, while a child window is placed in its
        // parent's client coordinates, so the rectangle is converted before CreateEx.
        GetDlgItem(IDC_STATIC_TOOLBAR)->GetWindowRect(rc);
        ScreenToClient(rc);
        m_bCreated = m_toolBar.CreateEx(WS_EX_STATICEDGE, u"Static", u"",
                                        WS_CHILD | SS_NOTIFY | SS_CENTERIMAGE | WS_VISIBLE, rc,
                                        this, IDC_STATIC_TOOLBAR);
        // The window exists by the time OnInitDialog runs, so the handle is valid here; in the
        // constructor it would still be null.
        m_toolBar.m_hWndTarget = m_hWnd;
        // The strip is cut into 16 by 16 images. The first argument of AddButton below is an index
        // into them, and the third is the message a click sends.
        m_toolBar.LoadImageStrip(IDB_PIPELIB_TOOLBAR, 16, 16, 0);
        m_toolBar.AddButton(0, u"", kNew);
        m_toolBar.AddButton(1, u"", kEdit);
        m_toolBar.AddButton(2, u"", kDelete);
        return TRUE;
    }

protected:
    afx_msg LRESULT OnNew(WPARAM, LPARAM) { return Record(kNew); }
    afx_msg LRESULT OnEdit(WPARAM, LPARAM) { return Record(kEdit); }
    afx_msg LRESULT OnDelete(WPARAM, LPARAM) { return Record(kDelete); }
    LRESULT Record(UINT message) {
        m_received.push_back(message);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

// Without its entry here a button's message would get the default handling and leave no trace in
// m_received.
BEGIN_MESSAGE_MAP(CToolBarDialog, CDialog)
ON_MESSAGE(kNew, &CToolBarDialog::OnNew)
ON_MESSAGE(kEdit, &CToolBarDialog::OnEdit)
ON_MESSAGE(kDelete, &CToolBarDialog::OnDelete)
END_MESSAGE_MAP()

class ButtonToolBarTest : public kes::testing::GuiTest {
protected:
    // Dialog template and bitmap are looked up through the current resource handle. Declared
    // before m_dlg, it is set before the dialog is built and put back after the dialog is
    // destroyed.
    CScopedResourceHandle m_resources{&kes::resources::ModuleResources()};
    CToolBarDialog m_dlg;

    // Queues the step first, because DoModal blocks until the dialog ends. A failed ASSERT inside
    // the step returns from the step alone, so Cancel is still pressed and the loop ends.
    void WithToolBar(const std::function<void(CToolBarDialog&)>& step) {
        DriveNextModal([&](CDialog& d) {
            step(m_dlg);
            EXPECT_TRUE(PressButton(d, IDCANCEL));
        });
        EXPECT_EQ(m_dlg.DoModal(), IDCANCEL);
    }
};

TEST_F(ButtonToolBarTest, ButtonsSitLeftToRightInTheOrderAdded) {
    WithToolBar([](CToolBarDialog& dlg) {
        CButtonToolBar& bar = dlg.m_toolBar;
        ASSERT_TRUE(dlg.m_bCreated);
        EXPECT_EQ(bar.GetDlgCtrlID(), static_cast<int>(IDC_STATIC_TOOLBAR));
        EXPECT_EQ(bar.GetParent(), &dlg);
        EXPECT_EQ(bar.GetImageCount(), 8);
        ASSERT_EQ(bar.GetButtonCount(), 3);
        EXPECT_EQ(bar.GetButtonID(0), kNew);
        EXPECT_EQ(bar.GetButtonID(1), kEdit);
        EXPECT_EQ(bar.GetButtonID(2), kDelete);
        // An index past the last button answers 0.
        EXPECT_EQ(bar.GetButtonID(3), 0U);
        CRect client;
        bar.GetClientRect(client);
        CRect previous;
        for (int i = 0; i < bar.GetButtonCount(); ++i) {
            SCOPED_TRACE(i);
            CRect rc;
            ASSERT_TRUE(bar.GetButtonRect(bar.GetButtonID(i), rc));
            EXPECT_GE(rc.Width(), 16);
            EXPECT_GE(rc.Height(), 16);
            // The first button may start at 0 or later; a later one starts at or after the right
            // edge of the one before, so gaps are allowed and overlaps are not.
            EXPECT_GE(rc.left, i == 0 ? 0 : previous.right);
            EXPECT_LE(rc.right, client.right);
            EXPECT_LE(rc.bottom, client.bottom);
            previous = rc;
        }
        // The toolbar's window goes where the placeholder is.
        CRect bar_rc, frame;
        bar.GetWindowRect(bar_rc);
        dlg.GetDlgItem(IDC_STATIC_TOOLBAR)->GetWindowRect(frame);
        EXPECT_EQ(bar_rc, frame);
        // An id already on the bar is refused: buttons are found by their message, so a second
        // kNew could not be told from the first.
        EXPECT_FALSE(bar.AddButton(0, u"", kNew));
    });
}

TEST_F(ButtonToolBarTest, AClickSendsTheButtonsMessageUnlessItIsDisabled) {
    WithToolBar([](CToolBarDialog& dlg) {
        CButtonToolBar& bar = dlg.m_toolBar;
        // Clicked in another order than the buttons sit, so the record proves the order of clicks
        // and not of positions.
        ASSERT_TRUE(ClickToolBarButton(bar, kEdit));
        ASSERT_TRUE(ClickToolBarButton(bar, kNew));
        EXPECT_EQ(dlg.m_received, (std::vector<UINT>{kEdit, kNew}));

        dlg.m_received.clear();
        EXPECT_TRUE(bar.EnableButton(kDelete, FALSE));
        EXPECT_FALSE(bar.IsButtonEnabled(kDelete));
        EXPECT_TRUE(bar.IsButtonEnabled(kEdit));
        // The helper still returns true for a disabled button, as the button is there to be
        // clicked; the empty record shows that no message followed. For an id without a button it
        // returns false, as checked below.
        ASSERT_TRUE(ClickToolBarButton(bar, kDelete));
        EXPECT_TRUE(dlg.m_received.empty());
        EXPECT_TRUE(bar.EnableButton(kDelete, TRUE));
        ASSERT_TRUE(ClickToolBarButton(bar, kDelete));
        EXPECT_EQ(dlg.m_received, (std::vector<UINT>{kDelete}));

        EXPECT_FALSE(bar.EnableButton(WM_USER + 1001, FALSE));
        EXPECT_FALSE(ClickToolBarButton(bar, WM_USER + 1001));

        // Pressing on one button and releasing on another is no click.
        dlg.m_received.clear();
        CRect a, b;
        bar.GetButtonRect(kNew, a);
        bar.GetButtonRect(kEdit, b);
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        // Two pixels in from the corner is inside the button, which the layout test holds to at
        // least 16 by 16.
        down.m_x = a.left + 2;
        down.m_y = a.top + 2;
        bar.m_hWnd->ProcessWindowEvent(down);
        wxMouseEvent up(wxEVT_LEFT_UP);
        up.m_x = b.left + 2;
        up.m_y = b.top + 2;
        bar.m_hWnd->ProcessWindowEvent(up);
        EXPECT_TRUE(dlg.m_received.empty());
    });
}

TEST_F(ButtonToolBarTest, NoWindowWithoutAParentAndNoStripWithoutTheBitmap) {
    CButtonToolBar orphan;
    // A null parent makes creation fail, and the object is left without a window.
    EXPECT_FALSE(orphan.CreateEx(WS_EX_STATICEDGE, u"Static", u"", WS_CHILD, CRect(0, 0, 100, 20),
                                 nullptr, IDC_STATIC_TOOLBAR));
    EXPECT_EQ(orphan.m_hWnd, nullptr);
    // Hides the fixture's module resources for the rest of the test, so the strip's bitmap is not
    // found and the image count stays 0.
    CScopedResourceHandle tests(&kes::testing::TestResources());
    EXPECT_FALSE(orphan.LoadImageStrip(IDB_PIPELIB_TOOLBAR, 16, 16, 0));
    EXPECT_EQ(orphan.GetImageCount(), 0);
}

}  // namespace
