// Dialogs from templates on real windows: placement in dialog units, the modal loop and its
// driver, resource lookup, message dispatch, sizes and styles. A module library's own
// registration is in ExtensionLibraryTest.cpp.

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <stdexcept>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/toplevel.h>

#include "GuiTesting.h"
#include "TestResources.h"
#include "kes/resources/ModuleResources.h"
#include "kes/resources/ResourceIds.h"
#include "kes/ui/Afx.h"
#include "kes/ui/ModuleState.h"
#include "kes/ui/GlobalWinTypes.h"

using kes::testing::ClientRectOf;
using kes::testing::DriveNextModal;
using kes::testing::PressButton;

namespace {

// Records what reaches its message map.
class CProbeDialog : public CDialog {
    // Declares the runtime class that the IsKindOf and class name checks read; it needs the
    // matching IMPLEMENT_DYNAMIC below the class.
    DECLARE_DYNAMIC(CProbeDialog)
public:
    explicit CProbeDialog(UINT nIDTemplate, CWnd* pParent = nullptr)
        : CDialog(nIDTemplate, pParent) {}

    // Client sizes in order of arrival: front() is the one from creation, back() the latest.
    std::vector<CSize> m_sizes;
    int m_nInitCalls = 0;
    int m_nOkClicks = 0;
    // When true, the OK handler counts the click and does not go on to OnOK, so the dialog stays
    // open. The handler is in the message map in both cases.
    bool m_bMapOk = false;
    // Empty until the message arrives, which keeps "not received" apart from a message with two
    // zero parameters.
    std::optional<std::pair<WPARAM, LPARAM>> m_userMessage;
    std::vector<WPARAM> m_timers;  // the id of each WM_TIMER, in order

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        ++m_nInitCalls;
        return TRUE;
    }

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy) {
        CDialog::OnSize(nType, cx, cy);
        m_sizes.emplace_back(cx, cy);
    }
    afx_msg LRESULT OnUser5(WPARAM wParam, LPARAM lParam) {
        m_userMessage = std::make_pair(wParam, lParam);
        // Differs from the 0 that an unhandled message answers, so a caller can tell that this
        // handler ran.
        return 42;
    }
    afx_msg LRESULT OnTimerMessage(WPARAM wParam, LPARAM) {
        m_timers.push_back(wParam);
        return 0;
    }
    afx_msg void OnBnClickedOk() {
        ++m_nOkClicks;
        if (!m_bMapOk) CDialog::OnOK();
    }

    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNAMIC(CProbeDialog, CDialog)

BEGIN_MESSAGE_MAP(CProbeDialog, CDialog)
ON_WM_SIZE()
ON_MESSAGE(WM_USER + 5, &CProbeDialog::OnUser5)
ON_MESSAGE(WM_TIMER, &CProbeDialog::OnTimerMessage)
ON_BN_CLICKED(IDOK, &CProbeDialog::OnBnClickedOk)
END_MESSAGE_MAP()

class DialogTest : public kes::testing::GuiTest {
protected:
    // Keeps the module's resources current for the length of a test; a test that needs others puts
    // a second scoped handle on top.
    CScopedResourceHandle m_resources{&kes::resources::ModuleResources()};
};

// Every control of the module's pop-up templates sits where its dialog units put it, and
// the client area is the template's size.
TEST_F(DialogTest, ControlsSitWhereTheTemplateSaysInPixels) {
    for (const UINT id : {IDD_PIPELIB_MANAGE, IDD_PIPELIB_PROPEDIT}) {
        SCOPED_TRACE(id);
        // Read straight from the resources, so the expected places come from the template itself
        // and not from the dialog under test.
        const kes::ui::DialogTemplate* tpl = kes::resources::ModuleResources().FindDialog(id);
        ASSERT_NE(tpl, nullptr);
        CDialog dlg(id);
        DriveNextModal([tpl](CDialog& d) {
            // By the usual rule the base width stands for 4 horizontal dialog units and the base
            // height for 8 vertical ones. With a base of 8 by 16, an item of 50 by 14 units is 100
            // by 28 pixels.
            const CSize base = d.GetDialogBaseUnits();
            // An 8 point dialog font: a few pixels per unit, as on the original system.
            EXPECT_GE(base.cx, 5);
            EXPECT_LE(base.cx, 10);
            EXPECT_GE(base.cy, 12);
            EXPECT_LE(base.cy, 24);
            CRect client;
            d.GetClientRect(client);
            CRect expected(0, 0, tpl->cx, tpl->cy);
            // Converts in place: the rectangle holds dialog units before this call and pixels
            // after it.
            d.MapDialogRect(expected);
            EXPECT_EQ(client.Size(), expected.Size());
            for (const kes::ui::DialogItemTemplate& item : tpl->items) {
                SCOPED_TRACE(item.id);
                CWnd* control = d.GetDlgItem(static_cast<int>(item.id));
                ASSERT_NE(control, nullptr);
                // The right and bottom edges are converted as positions, not as a width and a
                // height, so rounding falls on the edges.
                CRect want(item.x, item.y, item.x + item.cx, item.y + item.cy);
                d.MapDialogRect(want);
                EXPECT_EQ(ClientRectOf(d, *control), want);
                // Hidden items are created and placed like the others. The comparison with FALSE
                // turns the BOOL into a bool, so that both sides have the same type.
                EXPECT_EQ(control->IsWindowVisible() != FALSE, (item.style & WS_VISIBLE) != 0);
                CString text;
                control->GetWindowText(text);
                EXPECT_EQ(text, CString(item.text));
            }
            CString caption;
            d.GetWindowText(caption);
            EXPECT_EQ(caption, CString(tpl->caption));
            EXPECT_TRUE(PressButton(d, IDOK));
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        // The window is gone once DoModal returns, while the dialog object lives on.
        EXPECT_EQ(dlg.m_hWnd, nullptr);
    }
}

TEST_F(DialogTest, DoModalFailsWhenNeitherTheHandleNorTheChainHoldsTheTemplate) {
    // Lies on top of the fixture's handle, so the module's templates are out of reach until the
    // module joins the chain further down.
    CScopedResourceHandle tests(&kes::testing::TestResources());
    // One object is run four times: a DoModal that fails with -1 leaves it fit to open later, and
    // a dialog that has ended can be run again.
    CDialog dlg(IDD_PIPELIB_PROPEDIT);
    EXPECT_EQ(dlg.DoModal(), -1);
    CDialog unknown(4711);
    EXPECT_EQ(unknown.DoModal(), -1);

    // The module joins the chain: its template is found there while another handle is
    // current.
    AFX_EXTENSION_MODULE module{};
    ASSERT_TRUE(AfxInitExtensionModule(module, &kes::resources::ModuleResources()));
    new CDynLinkLibrary(module);  // the chain frees it at termination
    DriveNextModal([](CDialog& d) { EXPECT_TRUE(PressButton(d, IDCANCEL)); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Takes the module out of the chain again. No other module had joined, so the chain is empty
    // and the same dialog fails as it did at first.
    AfxTermExtensionModule(module);
    EXPECT_EQ(AfxGetModuleState()->m_pFirstLibrary, nullptr);
    EXPECT_EQ(dlg.DoModal(), -1);
}

TEST_F(DialogTest, OkCancelEscapeAndCloseBoxEndTheDialog) {
    // One way of ending a dialog: act runs while it is open, and result is what DoModal must then
    // return.
    struct Case {
        const char* name;
        std::function<void(CDialog&)> act;
        INT_PTR result;
    };
    const Case cases[] = {
        {"OK", [](CDialog& d) { EXPECT_TRUE(PressButton(d, IDOK)); }, IDOK},
        {"Cancel", [](CDialog& d) { EXPECT_TRUE(PressButton(d, IDCANCEL)); }, IDCANCEL},
        {"Escape", [](CDialog& d) { kes::testing::PressEscape(d); }, IDCANCEL},
        {"Enter", [](CDialog& d) { kes::testing::PressEnter(d); }, IDOK},
        {"close box", [](CDialog& d) { d.m_hWnd->Close(); }, IDCANCEL},
        {"EndDialog", [](CDialog& d) { d.EndDialog(7); }, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CProbeDialog dlg(IDD_PIPELIB_PROPEDIT);
        // The step has to be queued before DoModal, which does not return until the dialog has
        // ended.
        DriveNextModal(c.act);
        EXPECT_EQ(dlg.DoModal(), c.result);
        EXPECT_EQ(dlg.m_nInitCalls, 1);
        // Enter counts as a click on OK and passes through the mapped handler once. The cancelling
        // ways and a direct EndDialog(7) do not reach it.
        EXPECT_EQ(dlg.m_nOkClicks, c.result == IDOK ? 1 : 0);
    }
}

// A timer sends WM_TIMER with its id from the event loop until it is killed; one set again
// starts anew, and a window that goes with its timers running takes them along.
TEST_F(DialogTest, TimersSendTheirIdUntilKilled) {
    // Runs the event loop in short slices until the condition holds, since timers fire from that
    // loop. The ten second limit turns a timer that does not come into a failure instead of a
    // hang, and the last call of done() decides the result.
    const auto waitFor = [](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < end) kes::testing::ProcessEvents(10);
        return done();
    };
    CProbeDialog dlg(IDD_PIPELIB_PROPEDIT);
    DriveNextModal([&](CDialog& d) {
        EXPECT_EQ(d.SetTimer(7, 20), 7U);
        EXPECT_EQ(d.SetTimer(9, 30), 9U);
        // Lower bounds, not exact counts: how often a timer has fired by a given moment depends on
        // the load of the machine.
        EXPECT_TRUE(waitFor([&] {
            return std::count(dlg.m_timers.begin(), dlg.m_timers.end(), 7U) >= 3 &&
                   std::count(dlg.m_timers.begin(), dlg.m_timers.end(), 9U) >= 2;
        }));
        EXPECT_TRUE(d.KillTimer(7));
        EXPECT_FALSE(d.KillTimer(8)) << "no such timer";
        // Forgets what timer 7 sent before it was killed. Waiting for three ticks of timer 9 takes
        // about 90 ms at its 30 ms period, time enough for a live timer 7 at 20 ms to show itself
        // about four times.
        dlg.m_timers.clear();
        EXPECT_TRUE(
            waitFor([&] { return std::count(dlg.m_timers.begin(), dlg.m_timers.end(), 9U) >= 3; }));
        EXPECT_EQ(std::count(dlg.m_timers.begin(), dlg.m_timers.end(), 7U), 0)
            << "a killed timer sends nothing";
        EXPECT_EQ(d.SetTimer(7, 20), 7U);
        // Emptied again, so the tick waited for next must come from the timer just set anew.
        dlg.m_timers.clear();
        EXPECT_TRUE(waitFor([&] {
            return std::count(dlg.m_timers.begin(), dlg.m_timers.end(), 7U) >= 1;
        })) << "set again";
        d.EndDialog(IDOK);  // timers still running
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    CWnd unbound;
    EXPECT_EQ(unbound.SetTimer(1, 10), 0U) << "no window, no timer";
    // The dialog object is still alive here but its window is not, so a timer left behind would
    // have the chance to fire during this wait.
    kes::testing::ProcessEvents(100);  // nothing arrives for the window that went
}

// A handler mapped for BN_CLICKED of IDOK takes the click instead of OnOK; the dialog stays
// open until something ends it.
TEST_F(DialogTest, MappedOkHandlerReplacesTheDefault) {
    CProbeDialog dlg(IDD_PIPELIB_PROPEDIT);
    dlg.m_bMapOk = true;
    DriveNextModal([&dlg](CDialog& d) {
        // Pressed twice: the second press can succeed because the first one did not end the
        // dialog.
        EXPECT_TRUE(PressButton(d, IDOK));
        EXPECT_TRUE(PressButton(d, IDOK));
        EXPECT_FALSE(d.HasEnded());
        EXPECT_EQ(dlg.m_nOkClicks, 2);
        EXPECT_TRUE(PressButton(d, IDCANCEL));
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(DialogTest, ADialogOpenedFromADialogRunsItsOwnNestedLoop) {
    CDialog outer(IDD_PIPELIB_MANAGE);
    INT_PTR innerResult = 0;
    bool outerRunningInside = false;
    // Steps are taken in the order they were queued. The outer dialog takes this one, and the
    // DoModal inside it makes the inner dialog take the next, so both are queued before
    // outer.DoModal().
    DriveNextModal([&](CDialog& d) {
        CDialog inner(IDD_PIPELIB_PROPEDIT);
        innerResult = inner.DoModal();
        // Read after the inner loop has ended and before Cancel is pressed: ending the inner
        // dialog must leave the outer one running.
        outerRunningInside = d.IsRunningModal();
        EXPECT_TRUE(PressButton(d, IDCANCEL));
    });
    DriveNextModal([&](CDialog& d) {
        // The template id shows that the second step was given to the inner dialog.
        EXPECT_EQ(d.GetTemplateId(), IDD_PIPELIB_PROPEDIT);
        EXPECT_TRUE(outer.IsRunningModal());
        EXPECT_TRUE(PressButton(d, IDOK));
    });
    EXPECT_EQ(outer.DoModal(), IDCANCEL);
    EXPECT_EQ(innerResult, IDOK);
    EXPECT_TRUE(outerRunningInside);
}

// Opens a dialog with no step queued. The test driver reports a failure and cancels the dialog,
// which is why DoModal still returns.
void RunUndrivenDialog() {
    CScopedResourceHandle res(&kes::resources::ModuleResources());
    CDialog dlg(IDD_PIPELIB_PROPEDIT);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// Its step does nothing, so the dialog is still open when the step returns; the driver reports
// that and cancels it.
void RunDialogLeftOpen() {
    CScopedResourceHandle res(&kes::resources::ModuleResources());
    CDialog dlg(IDD_PIPELIB_PROPEDIT);
    DriveNextModal([](CDialog&) {});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(DialogTest, ADialogNobodyDrivesFailsTheTestInsteadOfHanging) {
    // The macro wants exactly one failure with this text. The EXPECT_EQ inside the function must
    // therefore hold, or there would be two.
    EXPECT_NONFATAL_FAILURE(RunUndrivenDialog(), "no modal step waiting");
    EXPECT_NONFATAL_FAILURE(RunDialogLeftOpen(), "left dialog 11001 open");
}

TEST_F(DialogTest, MessagesGoThroughTheClassMessageMap) {
    CProbeDialog dlg(IDD_PIPELIB_PROPEDIT);
    // No window, no message.
    EXPECT_EQ(dlg.SendMessage(WM_USER + 5, 1, 2), 0);
    // The result 0 alone could also come from a handler; the empty optional shows that none ran.
    EXPECT_FALSE(dlg.m_userMessage.has_value());
    DriveNextModal([&dlg](CDialog& d) {
        EXPECT_EQ(d.SendMessage(WM_USER + 5, 11, 22), 42);
        ASSERT_TRUE(dlg.m_userMessage.has_value());
        EXPECT_EQ(dlg.m_userMessage->first, 11U);
        EXPECT_EQ(dlg.m_userMessage->second, 22);
        // A message no map holds gets the default handling.
        EXPECT_EQ(d.SendMessage(WM_USER + 6, 1, 1), 0);
        // The free function reaches the same map through the window handle.
        EXPECT_EQ(::SendMessage(d.m_hWnd, WM_USER + 5, 3, 4), 42);
        // A command for IDCANCEL reaches the default handler of the base class.
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        // MAKEWPARAM puts the control id in the low word and the notification code in the high
        // word, as a real click on Cancel does. The dialog is marked as ended while this step is
        // still running.
        EXPECT_TRUE(d.HasEnded());
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// Message boxes are answered by the test hook, from a dialog as from anywhere else.
TEST_F(DialogTest, MessageBoxesAreRecordedAndAnsweredOk) {
    // One answer is used up by one box, so the two boxes below need two, queued before the boxes
    // appear.
    kes::testing::AnswerNextMessageBox(IDOK);
    kes::testing::AnswerNextMessageBox(IDOK);
    EXPECT_EQ(AfxMessageBox(u"请选择用户材料", MB_OK), IDOK);
    DriveNextModal([](CDialog& d) {
        EXPECT_EQ(AfxMessageBox(u"材料已经存在"), IDOK);
        EXPECT_TRUE(PressButton(d, IDOK));
    });
    CDialog dlg(IDD_PIPELIB_PROPEDIT);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    const auto& boxes = kes::testing::MessageBoxes();
    // Both boxes are in one list in the order shown, wherever they were opened from.
    ASSERT_EQ(boxes.size(), 2U);
    EXPECT_EQ(boxes[0].text, CString(u"请选择用户材料"));
    EXPECT_EQ(boxes[0].type, MB_OK);
    EXPECT_EQ(boxes[1].text, CString(u"材料已经存在"));
}

// A box that the test did not expect (no answer waiting for it) fails the test, as a dialog
// nobody expected does.
TEST_F(DialogTest, AMessageBoxNobodyExpectedFailsTheTest) {
    // The box is recorded even though it fails the test, so its text can be checked afterwards.
    EXPECT_NONFATAL_FAILURE(AfxMessageBox(u"材料保存失败", MB_OK), "a message box nobody expected");
    ASSERT_EQ(kes::testing::MessageBoxes().size(), 1U);
    EXPECT_EQ(kes::testing::MessageBoxes()[0].text, CString(u"材料保存失败"));
}

// Shown for real, a box has the buttons of its type, first the default, and answers the id
// of the one clicked.
TEST_F(DialogTest, RealMessageBoxesAnswerTheButtonClicked) {
    // The click is given by the button's label, and buttons lists the labels expected from left to
    // right.
    const struct {
        UINT type;
        const char16_t* click;
        int answer;
        std::vector<CString> buttons;
    } cases[] = {
        {MB_OK, u"确定", IDOK, {u"确定"}},
        {MB_OKCANCEL, u"取消", IDCANCEL, {u"确定", u"取消"}},
        {MB_YESNO | MB_ICONQUESTION, u"是", IDYES, {u"是", u"否"}},
        {MB_YESNO, u"否", IDNO, {u"是", u"否"}},
        {MB_YESNOCANCEL | MB_ICONQUESTION, u"否", IDNO, {u"是", u"否", u"取消"}},
        {MB_YESNOCANCEL, u"取消", IDCANCEL, {u"是", u"否", u"取消"}},
    };
    kes::testing::RealMessageBoxes boxes;
    for (const auto& c : cases) {
        // The type is in the trace because the same label is clicked in more than one case.
        SCOPED_TRACE(CString(c.click).ToUtf8() + " of type " + std::to_string(c.type));
        // Queued first, because AfxMessageBox blocks until a button is clicked.
        boxes.ClickInNext(c.click);
        EXPECT_EQ(AfxMessageBox(u"是否保存？", c.type), c.answer);
        ASSERT_FALSE(boxes.Boxes().empty());
        EXPECT_EQ(boxes.Boxes().back().buttons, c.buttons);
    }
    // One box for one case: a larger count would mean that a call had shown a second box.
    EXPECT_EQ(boxes.Boxes().size(), std::size(cases));
}

TEST_F(DialogTest, RuntimeClassNamesTheClassAndItsBases) {
    CProbeDialog dlg(IDD_PIPELIB_PROPEDIT);
    // Answers for the object's own class, not for the type of the pointer used.
    const CRuntimeClass* rc = dlg.GetRuntimeClass();
    EXPECT_STREQ(rc->m_lpszClassName, "CProbeDialog");
    // Compared by address: a class has a single CRuntimeClass object, and the base pointers link
    // these into the chain that IsKindOf walks.
    EXPECT_EQ(rc->m_pBaseClass, RUNTIME_CLASS(CDialog));
    EXPECT_TRUE(dlg.IsKindOf(RUNTIME_CLASS(CDialog)));
    EXPECT_TRUE(dlg.IsKindOf(RUNTIME_CLASS(CWnd)));
    EXPECT_TRUE(dlg.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(dlg.IsKindOf(RUNTIME_CLASS(CPropertyPage)));
    // Not opened at all: runtime class information needs no window.
    CPropertyPage page(IDD_PAGE_PIPELIB_PROP);
    EXPECT_TRUE(page.IsKindOf(RUNTIME_CLASS(CDialog)));
    EXPECT_STREQ(page.GetRuntimeClass()->m_pBaseClass->m_lpszClassName, "CDialog");
}

// The first WM_SIZE carries the template's client size, before OnInitDialog; moving the
// window sends the new client size.
TEST_F(DialogTest, SizeMessagesFollowTheClientArea) {
    CProbeDialog dlg(IDD_PIPELIB_MANAGE);
    DriveNextModal([&dlg](CDialog& d) {
        CRect client;
        d.GetClientRect(client);
        ASSERT_FALSE(dlg.m_sizes.empty());
        // Nothing has resized the window since it was created, so the first recorded size still
        // equals the present client area.
        EXPECT_EQ(dlg.m_sizes.front(), client.Size());
        CRect window;
        d.GetWindowRect(window);
        // MoveWindow takes a position and a size, not two corners, so the window keeps its place
        // and grows by 40 and 30 pixels.
        d.MoveWindow(window.left, window.top, window.Width() + 40, window.Height() + 30);
        d.GetClientRect(client);
        // The client width comes out as the full width asked for, so the window rectangle includes
        // no frame here: a window 400 wide, moved to 440, has a client width of 440.
        EXPECT_EQ(client.Width(), window.Width() + 40);
        EXPECT_EQ(dlg.m_sizes.back(), client.Size());
        EXPECT_TRUE(PressButton(d, IDCANCEL));
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(DialogTest, StyleBitsAndIconsChangeAfterCreation) {
    DriveNextModal([](CDialog& d) {
        auto* top = dynamic_cast<wxTopLevelWindow*>(d.m_hWnd);
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(d.GetStyle() & WS_THICKFRAME, 0U);
        EXPECT_FALSE(top->HasFlag(wxRESIZE_BORDER));
        // The first argument holds the bits to remove, the second those to add. The change must
        // show both in the stored style and in the flags of the toolkit's window, hence the paired
        // checks.
        EXPECT_TRUE(d.ModifyStyle(0, WS_THICKFRAME));
        EXPECT_NE(d.GetStyle() & WS_THICKFRAME, 0U);
        EXPECT_TRUE(top->HasFlag(wxRESIZE_BORDER));
        // Adding one bit must leave the others, such as the caption, as they were.
        EXPECT_NE(d.GetStyle() & WS_CAPTION, 0U);
        d.SetIcon(nullptr, TRUE);
        d.SetIcon(nullptr, FALSE);
        EXPECT_EQ(d.GetIcon(TRUE), nullptr);
        EXPECT_EQ(d.GetIcon(FALSE), nullptr);
        // Hiding and disabling through the style bits.
        CWnd* ok = d.GetDlgItem(IDOK);
        ASSERT_NE(ok, nullptr);
        // Setting the bit has to disable the real control too, so the press below is refused and
        // the dialog stays open.
        ok->ModifyStyle(0, WS_DISABLED);
        EXPECT_FALSE(ok->IsWindowEnabled());
        EXPECT_FALSE(PressButton(d, IDOK));
        // Enabled again before it is hidden, so that the second refusal can come from the hiding
        // alone.
        ok->EnableWindow(TRUE);
        ok->ShowWindow(SW_HIDE);
        EXPECT_FALSE(ok->IsWindowVisible());
        EXPECT_FALSE(PressButton(d, IDOK));
        EXPECT_TRUE(PressButton(d, IDCANCEL));
    });
    CDialog dlg(IDD_PIPELIB_PROPEDIT);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// The host places a page made from a child template inside itself.
class CHostDialog : public CDialog {
public:
    CHostDialog() : CDialog(IDD_PIPELIB_PROPEDIT) {}
    // A member, so the page object outlives the host's window and can be checked after DoModal. It
    // has no window until Create is called.
    CProbeDialog m_page{IDD_PAGE_PIPELIB_PROP};
    BOOL m_bCreated = FALSE;
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // Done here because the host's own window must exist before it can be the parent of the
        // page.
        m_bCreated = m_page.Create(IDD_PAGE_PIPELIB_PROP, this);
        return TRUE;
    }
};

TEST_F(DialogTest, APageFromAChildTemplateIsAChildWindowOfItsHost) {
    CHostDialog host;
    DriveNextModal([&host](CDialog& d) {
        ASSERT_TRUE(host.m_bCreated);
        CProbeDialog& page = host.m_page;
        ASSERT_NE(page.GetSafeHwnd(), nullptr);
        EXPECT_EQ(page.GetParent(), &d);
        EXPECT_EQ(page.m_nInitCalls, 1);
        // The page is created hidden, and the host has to show it once it is in place.
        EXPECT_FALSE(page.IsWindowVisible());
        // Creation sent one size message, so the one from MoveWindow below is the second.
        ASSERT_EQ(page.m_sizes.size(), 1U);

        CWnd* frame = d.GetDlgItem(IDC_STATIC_PROPPAGE);
        ASSERT_NE(frame, nullptr);
        CRect rc;
        frame->GetWindowRect(rc);
        // A child window is placed in its parent's client coordinates, so the frame's screen
        // rectangle is converted first.
        d.ScreenToClient(rc);
        page.ShowWindow(SW_SHOW);
        page.MoveWindow(rc, TRUE);
        EXPECT_TRUE(page.IsWindowVisible());
        EXPECT_EQ(ClientRectOf(d, page), rc);
        ASSERT_EQ(page.m_sizes.size(), 2U);
        EXPECT_EQ(page.m_sizes.back(), rc.Size());

        // The page's own placeholder, in the page's dialog units.
        CWnd* placeholder = page.GetDlgItem(IDC_STATIC_GRID);
        ASSERT_NE(placeholder, nullptr);
        // Two corners in dialog units: the placeholder starts at (7, 7) and is 190 units wide and
        // 210 high. The page does the conversion, not the host.
        CRect want(7, 7, 197, 217);
        page.MapDialogRect(want);
        EXPECT_EQ(ClientRectOf(page, *placeholder), want);
        EXPECT_FALSE(placeholder->IsWindowVisible());
        EXPECT_TRUE(PressButton(d, IDOK));
    });
    EXPECT_EQ(host.DoModal(), IDOK);
    // The page's window went with its host's, and the handle in the surviving page object was
    // cleared.
    EXPECT_EQ(host.m_page.m_hWnd, nullptr);
}

TEST(ResourceHandleTest, ScopedSwitchPutsThePreviousHandleBackOnEveryWayOut) {
    const HINSTANCE before = AfxGetResourceHandle();
    {
        CScopedResourceHandle outer(&kes::testing::TestResources());
        EXPECT_EQ(AfxGetResourceHandle(), &kes::testing::TestResources());
        try {
            CScopedResourceHandle inner(&kes::resources::ModuleResources());
            EXPECT_EQ(AfxGetResourceHandle(), &kes::resources::ModuleResources());
            // Unwinding destroys inner before the handler is entered, so the outer handle is
            // current again after the catch.
            throw std::runtime_error("leaving early");
        } catch (const std::runtime_error&) {}
        EXPECT_EQ(AfxGetResourceHandle(), &kes::testing::TestResources());
    }
    EXPECT_EQ(AfxGetResourceHandle(), before);
}

TEST(ResourceHandleTest, ExtensionModulesJoinAndLeaveTheChain) {
    AFX_EXTENSION_MODULE none{};
    // A module without resources is refused.
    EXPECT_FALSE(AfxInitExtensionModule(none, nullptr));

    AFX_EXTENSION_MODULE a{};
    AFX_EXTENSION_MODULE b{};
    ASSERT_TRUE(AfxInitExtensionModule(a, &kes::testing::TestResources()));
    ASSERT_TRUE(AfxInitExtensionModule(b, &kes::resources::ModuleResources()));
    new CDynLinkLibrary(a);
    new CDynLinkLibrary(b);
    // With no current resource handle, the lookups below can succeed through the chain alone.
    CScopedResourceHandle nothing(nullptr);
    EXPECT_NE(kes::ui::FindDialogTemplate(kes::testing::IDD_TEST_PLAIN), nullptr);
    EXPECT_NE(kes::ui::FindDialogTemplate(IDD_PIPELIB_MANAGE), nullptr);
    EXPECT_NE(kes::ui::FindBitmapResource(IDB_PIPELIB_TREE), nullptr);
    // Only the first module leaves: its dialog is no longer found, while the template of the
    // second still is.
    AfxTermExtensionModule(a);
    EXPECT_EQ(kes::ui::FindDialogTemplate(kes::testing::IDD_TEST_PLAIN), nullptr);
    EXPECT_NE(kes::ui::FindDialogTemplate(IDD_PIPELIB_MANAGE), nullptr);
    AfxTermExtensionModule(b);
    EXPECT_EQ(kes::ui::FindDialogTemplate(IDD_PIPELIB_MANAGE), nullptr);
    EXPECT_EQ(AfxGetModuleState()->m_pFirstLibrary, nullptr);
}

}  // namespace
