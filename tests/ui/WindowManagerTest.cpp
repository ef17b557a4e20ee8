// The dialogs as a user meets them on a desktop: under a window manager (started by the
// test run's fixture on the same display), with real keyboard and mouse input through the
// toolkit's input simulator (XTest). The window manager is asked what it offers the dialogs,
// resizes and maximises them as its border and its maximise button would. The real popup
// menu, file dialog and message box, which the other GUI tests answer through hooks, are met
// here as a user meets them.

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/colour.h>
#include <wx/propgrid/propgrid.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "GuiTesting.h"
#include "LibraryTestSupport.h"
#include "WindowManagerClient.h"
#include "kes/testing/FileBytes.h"
#include "kes/testing/TempFolder.h"
#include "kes/ui/MessageBox.h"
#include "kes/resources/ResourceIds.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialLibPropVal.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/ui/CDlgPipeLibManage.h"
#include "kesmaterial/ui/CDlgPipeLibPropEdit.h"
#include "kesmaterial/ui/CPagePipeLibProp.h"
#include "kes/ui/MessageBox.h"
#include "kes/ui/PropertyGrid.h"
#include "kes/ui/GlobalWinTypes.h"

using namespace librarytest;
using kes::testing::DriveNextModal;
using kes::testing::PressButton;
using kes::testing::ProcessEvents;
using kes::testing::WaitFor;
using kes::testing::WmWindow;

namespace {

// A name longer than the tree is wide at the template's size.
const char16_t* const kLongName = u"超长名称的自定义镀锌钢板材料（用于检查树的宽度是否足够）";

CRect ClientRectOf(CWnd& dialog, CWnd& control) {
    CRect rc;
    control.GetWindowRect(rc);
    dialog.ScreenToClient(rc);
    return rc;
}

// Where a control's edges sit against the dialog's client area: left and top from the
// origin, right and bottom from the far edges.
struct Anchors {
    int left, top, right, bottom;
    bool operator==(const Anchors&) const = default;
};
void PrintTo(const Anchors& a, std::ostream* os) {
    *os << "{" << a.left << ", " << a.top << ", " << a.right << ", " << a.bottom << "}";
}
Anchors AnchorsOf(CWnd& dialog, CWnd& control) {
    CRect client;
    dialog.GetClientRect(client);
    const CRect rc = ClientRectOf(dialog, control);
    return Anchors{rc.left, rc.top, client.right - rc.right, client.bottom - rc.bottom};
}

wxPoint ScreenCentreOf(CWnd& control, const CRect& local) {
    return control.m_hWnd->ClientToScreen(
        wxPoint(local.left + local.Width() / 2, local.top + local.Height() / 2));
}

class WindowManagerTest : public kes::testing::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        OpenStandardStore();
        StartCatalogue(m_manage);
        CMaterialTypeItem* duct = m_manage.GetItemSetByType(kDuct);
        ASSERT_NE(duct, nullptr);
        CMaterialLibItem* item = nullptr;
        duct->New(item);
        ASSERT_NE(item, nullptr);
        duct->Add(item);
        item->SetMaterialName(kLongName);
        item->GetPropW(CString(u"名称"))->SetPropVal(kLongName);
    }

    // Runs the library dialog; the step gets it once the window manager has it and it is
    // the active window.
    INT_PTR RunLibrary(bool bEdit, const std::function<void(CDlgPipeLibManage&, WmWindow&)>& step) {
        CDlgPipeLibManage dlg;
        dlg.SetData(&m_manage, nullptr, bEdit);
        DriveNextModal([&](CDialog&) {
            WmWindow wm(dlg);
            ASSERT_TRUE(wm.Ok());
            ASSERT_TRUE(WaitFor([&] { return !wm.AllowedActions().empty(); }))
                << "no window manager took the dialog";
            ASSERT_TRUE(wm.Activate());
            step(dlg, wm);
            if (!dlg.HasEnded()) PressButton(dlg, IDCANCEL);
        });
        return dlg.DoModal();
    }

    CMaterialManage m_manage;
    wxUIActionSimulator m_input;
};

// -------------------------------------------------------------------------------------------
// Sizes

// The window manager offers resizing and maximising; the border stops at the template's size
// and goes as far as the screen; maximised and restored, the layout holds to its anchors.
TEST_F(WindowManagerTest, LibraryDialogResizesFromItsTemplateSizeAndMaximises) {
    RunLibrary(true, [&](CDlgPipeLibManage& dlg, WmWindow& wm) {
        const CSize start = wm.ClientSize();
        for (const char* action : {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                                   "_NET_WM_ACTION_MAXIMIZE_VERT"})
            EXPECT_TRUE(wm.Offers(action)) << action;
        EXPECT_EQ(wm.MinSize(), start);
        const CSize max = wm.MaxSize();
        EXPECT_TRUE(max == CSize() || (max.cx > 1000 && max.cy > 1000));

        struct Control {
            const char* name;
            CWnd* wnd;
            bool growsRight, growsDown, followsRight, followsDown;
        };
        const Control controls[] = {
            {"tree", &dlg.GetTree(), false, true, false, false},
            {"toolbar", &dlg.GetToolBar(), false, false, false, true},
            {"page", &dlg.GetPage(), true, true, false, false},
            {"divider", &dlg.GetSplitter(), false, true, false, false},
            {"OK", dlg.GetDlgItem(IDOK), false, false, true, true},
            {"Cancel", dlg.GetDlgItem(IDCANCEL), false, false, true, true},
        };
        std::vector<CRect> before;
        for (const Control& c : controls) before.push_back(ClientRectOf(dlg, *c.wnd));
        // Each edge keeps its distance to the side it belongs to.
        const auto expected = [&](std::size_t i, CSize size) {
            const Control& c = controls[i];
            const CRect& b = before[i];
            const int dx = size.cx - start.cx;
            const int dy = size.cy - start.cy;
            const int moveX = c.followsRight ? dx : 0;
            const int moveY = c.followsDown ? dy : 0;
            return CRect(b.left + moveX, b.top + moveY, b.right + moveX + (c.growsRight ? dx : 0),
                         b.bottom + moveY + (c.growsDown ? dy : 0));
        };
        const auto expectLayout = [&](CSize size) {
            // The size event of the window manager's last step can come after the size has
            // settled: wait for the layout, then judge it.
            WaitFor([&] {
                for (std::size_t i = 0; i < std::size(controls); ++i) {
                    if (ClientRectOf(dlg, *controls[i].wnd) != expected(i, size)) return false;
                }
                return true;
            });
            for (std::size_t i = 0; i < std::size(controls); ++i) {
                EXPECT_EQ(ClientRectOf(dlg, *controls[i].wnd), expected(i, size))
                    << controls[i].name << " at " << size.cx << " x " << size.cy;
            }
        };

        // The border, as the window manager applies it.
        wm.RequestSize(900, 640);
        ASSERT_TRUE(wm.WaitForClientSize(CSize(900, 640)));
        expectLayout(CSize(900, 640));
        wm.RequestSize(start.cx - 150, start.cy - 100);
        EXPECT_EQ(wm.SettledClientSize(), start);
        expectLayout(start);
        kes::testing::SaveScreenshot(dlg, "library_dialog_minimum");

        // Maximise and restore.
        wm.Top()->Maximize(true);
        ASSERT_TRUE(WaitFor([&] { return wm.Top()->IsMaximized() && wm.ClientSize().cx > 1500; }));
        const CSize maximised = wm.SettledClientSize();
        EXPECT_GT(maximised.cy, 1000);
        expectLayout(maximised);
        ASSERT_TRUE(kes::testing::ClickTreeItem(
            dlg.GetTree(), FindNode(dlg.GetTree(), {kUserRoot, kDuct, kLongName})));
        kes::testing::SaveScreenshot(dlg, "library_dialog_maximised");
        wm.Top()->Maximize(false);
        ASSERT_TRUE(WaitFor([&] { return !wm.Top()->IsMaximized(); }));
        // Back at exactly the size it had (RestoreGivesBackTheExactSize below).
        const CSize restored = wm.SettledClientSize();
        EXPECT_EQ(restored, start);
        expectLayout(restored);
    });
}

// Maximised and restored, the dialog comes back at exactly the size it had: from its smallest
// size, the one it opens at, and from a larger one, each time. While maximised, the window
// manager is still told the template's size as the smallest (it applies that limit to the
// restore: a minimum grown by the frame the maximised window loses made the restore from the
// smallest size 2 x 6 pixels too large, now and then).
TEST_F(WindowManagerTest, RestoreGivesBackTheExactSizeAfterMaximising) {
    RunLibrary(true, [&](CDlgPipeLibManage&, WmWindow& wm) {
        const CSize start = wm.SettledClientSize();
        ASSERT_EQ(wm.MinSize(), start);
        for (const CSize size : {start, CSize(900, 640), start}) {
            if (wm.ClientSize() != size) {
                wm.RequestSize(size.cx, size.cy);
                ASSERT_TRUE(wm.WaitForClientSize(size));
            }
            for (int round = 1; round <= 3; ++round) {
                SCOPED_TRACE(testing::Message()
                             << "from " << size.cx << " x " << size.cy << ", round " << round);
                wm.Top()->Maximize(true);
                ASSERT_TRUE(
                    WaitFor([&] { return wm.Top()->IsMaximized() && wm.ClientSize().cx > 1500; }));
                wm.SettledClientSize();
                EXPECT_EQ(wm.MinSize(), start) << "maximised";
                wm.Top()->Maximize(false);
                ASSERT_TRUE(WaitFor([&] { return !wm.Top()->IsMaximized(); }));
                EXPECT_EQ(wm.SettledClientSize(), size);
                EXPECT_EQ(wm.MinSize(), start) << "restored";
            }
        }
    });
}

// The divider, dragged with the mouse, widens the tree and narrows the page; it stops where
// the page would get too narrow, and a tree widened in the maximised dialog gives way again
// when it is restored.
TEST_F(WindowManagerTest, TheDividerWidensTheTreeAtAnySize) {
    RunLibrary(true, [&](CDlgPipeLibManage& dlg, WmWindow& wm) {
        CSplitterBar& divider = dlg.GetSplitter();
        const CRect tree0 = ClientRectOf(dlg, dlg.GetTree());
        const CRect page0 = ClientRectOf(dlg, dlg.GetPage());
        const auto drag = [&](int by) {
            CRect bar;
            divider.GetClientRect(bar);
            const wxPoint from = ScreenCentreOf(divider, bar);
            m_input.MouseMove(from);
            m_input.MouseDown();
            for (int step = 1; step <= 5; ++step) {
                m_input.MouseMove(from + wxPoint(by * step / 5, 0));
                ProcessEvents(20);
            }
            m_input.MouseUp();
            ProcessEvents(50);
        };

        drag(120);
        ASSERT_TRUE(WaitFor([&] {
            return ClientRectOf(dlg, dlg.GetTree()).right == tree0.right + 120;
        })) << "the tree is "
            << ClientRectOf(dlg, dlg.GetTree()).Width() << " wide";
        const CRect tree1 = ClientRectOf(dlg, dlg.GetTree());
        const CRect page1 = ClientRectOf(dlg, dlg.GetPage());
        EXPECT_EQ(tree1.left, tree0.left);
        EXPECT_EQ(page1.left, page0.left + 120);
        EXPECT_EQ(page1.right, page0.right);
        EXPECT_EQ(ClientRectOf(dlg, dlg.GetToolBar()).right, tree1.right);
        EXPECT_EQ(ClientRectOf(dlg, divider).left, tree1.right);

        // As far as the page allows, and no further.
        drag(400);
        const CRect page2 = ClientRectOf(dlg, dlg.GetPage());
        EXPECT_GT(page2.Width(), 100);
        EXPECT_LT(page2.Width(), page1.Width());
        EXPECT_EQ(page2.right, page0.right);

        // Widened in the maximised dialog, the tree narrows again on restore, the page keeps
        // its minimum width, and everything stays inside the dialog.
        wm.Top()->Maximize(true);
        ASSERT_TRUE(WaitFor([&] { return wm.Top()->IsMaximized() && wm.ClientSize().cx > 1500; }));
        wm.SettledClientSize();
        drag(900);
        ASSERT_TRUE(kes::testing::ClickTreeItem(
            dlg.GetTree(), FindNode(dlg.GetTree(), {kUserRoot, kDuct, kLongName})));
        kes::testing::SaveScreenshot(dlg, "library_dialog_maximised_wide_tree");
        wm.Top()->Maximize(false);
        ASSERT_TRUE(WaitFor([&] { return !wm.Top()->IsMaximized(); }));
        const CSize restored = wm.SettledClientSize();
        const CRect page3 = ClientRectOf(dlg, dlg.GetPage());
        const CRect tree3 = ClientRectOf(dlg, dlg.GetTree());
        EXPECT_EQ(page3.Width(), page2.Width());
        EXPECT_LT(page3.right, restored.cx);
        EXPECT_EQ(tree3.right, ClientRectOf(dlg, divider).left);
        EXPECT_EQ(page3.left, ClientRectOf(dlg, divider).right);
    });
}

// The edit dialog's border is offered and stops at the template's size; the page and its
// grid grow with it and the buttons keep to the corner.
TEST_F(WindowManagerTest, EditDialogResizesWithItsGrid) {
    CMaterialTypeItem* duct = m_manage.GetItemSetByType(kDuct);
    CDlgPipeLibPropEdit dlg;
    dlg.SetMaterial(duct, UserMaterial(m_manage, kDuct, kSteelName));
    DriveNextModal([&](CDialog&) {
        WmWindow wm(dlg);
        ASSERT_TRUE(wm.Ok());
        ASSERT_TRUE(WaitFor([&] { return !wm.AllowedActions().empty(); }));
        const CSize start = wm.ClientSize();
        EXPECT_TRUE(wm.Offers("_NET_WM_ACTION_RESIZE"));
        EXPECT_EQ(wm.MinSize(), start);
        const Anchors ok = AnchorsOf(dlg, *dlg.GetDlgItem(IDOK));
        const Anchors page = AnchorsOf(dlg, dlg.GetPage());

        wm.RequestSize(start.cx + 300, start.cy + 200);
        ASSERT_TRUE(wm.WaitForClientSize(CSize(start.cx + 300, start.cy + 200)));
        // OK keeps its distance to the bottom right corner, the page to every side.
        const Anchors okNow = AnchorsOf(dlg, *dlg.GetDlgItem(IDOK));
        EXPECT_EQ(okNow.right, ok.right);
        EXPECT_EQ(okNow.bottom, ok.bottom);
        EXPECT_EQ(AnchorsOf(dlg, dlg.GetPage()), page);
        CRect pageClient, grid;
        dlg.GetPage().GetClientRect(pageClient);
        dlg.GetPage().GetGrid().GetWindowRect(grid);
        EXPECT_EQ(grid.Size(), pageClient.Size());

        wm.RequestSize(start.cx - 100, start.cy - 100);
        EXPECT_EQ(wm.SettledClientSize(), start);
        EXPECT_TRUE(PressButton(dlg, IDCANCEL));
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// -------------------------------------------------------------------------------------------
// Decorations

// The Motif hints' bits: which of them are set, flags first.
constexpr unsigned long kMotifFunctions = 1UL << 0;
constexpr unsigned long kMotifDecorations = 1UL << 1;
constexpr unsigned long kFuncAll = 1UL << 0, kFuncResize = 1UL << 1, kFuncMove = 1UL << 2,
                        kFuncMinimize = 1UL << 3, kFuncMaximize = 1UL << 4, kFuncClose = 1UL << 5;
constexpr unsigned long kDecorAll = 1UL << 0, kDecorMinimize = 1UL << 5, kDecorMaximize = 1UL << 6;

// The edit dialog, opened from the library dialog's toolbar as a user opens it, asks the
// window manager for a dialog's decorations only: the dialog type, transient for the library
// dialog and modal, and Motif hints that allow moving, sizing and closing but neither
// minimising nor maximising (the library dialog's own allow maximising). What the window
// manager then draws is its own choice: openbox keeps its minimise and maximise buttons for
// any window that can be resized, whatever the hints say.
TEST_F(WindowManagerTest, TheEditDialogAsksForADialogsDecorationsOnly) {
    RunLibrary(true, [&](CDlgPipeLibManage& dlg, WmWindow& library) {
        const std::vector<unsigned long> libraryHints = library.Values("_MOTIF_WM_HINTS");
        ASSERT_GE(libraryHints.size(), 3U);
        EXPECT_NE(libraryHints[1] & kFuncMaximize, 0UL) << "the library dialog maximises";
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, kSteelName}));
        bool looked = false;
        DriveEditDialog([&](CDlgPipeLibPropEdit& edit) {
            looked = true;
            WmWindow wm(edit);
            ASSERT_TRUE(wm.Ok());
            ASSERT_TRUE(WaitFor([&] { return !wm.AllowedActions().empty(); }));
            EXPECT_EQ(wm.AtomNames("_NET_WM_WINDOW_TYPE"),
                      std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DIALOG"});
            EXPECT_EQ(wm.TransientFor(), library.Xid());
            const std::vector<std::string> state = wm.AtomNames("_NET_WM_STATE");
            EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_MODAL"), state.end());
            const std::vector<unsigned long> hints = wm.Values("_MOTIF_WM_HINTS");
            ASSERT_GE(hints.size(), 3U);
            const unsigned long flags = hints[0], functions = hints[1], decorations = hints[2];
            EXPECT_EQ(flags & (kMotifFunctions | kMotifDecorations),
                      kMotifFunctions | kMotifDecorations);
            EXPECT_EQ(functions & (kFuncAll | kFuncMinimize | kFuncMaximize), 0UL);
            EXPECT_EQ(functions & (kFuncResize | kFuncMove | kFuncClose),
                      kFuncResize | kFuncMove | kFuncClose);
            EXPECT_EQ(decorations & (kDecorAll | kDecorMinimize | kDecorMaximize), 0UL);
            EXPECT_TRUE(wm.Offers("_NET_WM_ACTION_RESIZE"));
            EXPECT_TRUE(wm.Offers("_NET_WM_ACTION_CLOSE"));
            EXPECT_TRUE(PressButton(edit, IDCANCEL));
        });
        ASSERT_TRUE(kes::testing::ClickToolBarButton(dlg.GetToolBar(),
                                                     CDlgPipeLibManage::kMsgEditMaterial));
        EXPECT_TRUE(WaitFor([&] { return looked; }));
    });
}

// -------------------------------------------------------------------------------------------
// Keyboard and mouse

// Where the keyboard focus is, by the name of the control that holds it.
std::string FocusOf(CDlgPipeLibManage& dlg) {
    wxWindow* focus = wxWindow::FindFocus();
    if (focus == nullptr) return "nothing";
    if (focus == dlg.GetTree().m_hWnd) return "tree";
    if (focus == dlg.GetToolBar().m_hWnd) {
        switch (dlg.GetToolBar().GetFocusedButtonID()) {
            case CDlgPipeLibManage::kMsgNewMaterial:
                return "new";
            case CDlgPipeLibManage::kMsgEditMaterial:
                return "edit";
            case CDlgPipeLibManage::kMsgDeleteMaterial:
                return "delete";
            case CDlgPipeLibManage::kMsgDuplicateMaterial:
                return "duplicate";
            case CDlgPipeLibManage::kMsgMoveUp:
                return "up";
            case CDlgPipeLibManage::kMsgMoveDown:
                return "down";
            default:
                return "toolbar";
        }
    }
    wxWindow* grid = dlg.GetPage().GetGrid().m_hWnd;
    if (grid != nullptr && (focus == grid || grid->IsDescendant(focus))) return "grid";
    if (focus == dlg.GetDlgItem(IDOK)->m_hWnd) return "OK";
    if (focus == dlg.GetDlgItem(IDCANCEL)->m_hWnd) return "Cancel";
    if (focus == dlg.GetFindField().m_hWnd) return "find";
    return "other";
}

// Tab goes from the search field to the tree, through each toolbar button to the page, OK
// and Cancel and round again; Shift+Tab goes back the same way. Disabled buttons are passed
// over.
TEST_F(WindowManagerTest, TabReachesEveryControlOfTheLibraryDialogInOrder) {
    RunLibrary(true, [&](CDlgPipeLibManage& dlg, WmWindow&) {
        const auto walk = [&](int modifiers, std::vector<std::string> expected) {
            dlg.GetTree().SetFocus();
            ASSERT_TRUE(WaitFor([&] { return FocusOf(dlg) == "tree"; }));
            for (const std::string& next : expected) {
                m_input.Char(WXK_TAB, modifiers);
                EXPECT_TRUE(WaitFor([&] { return FocusOf(dlg) == next; }, 2000))
                    << "expected " << next << ", the focus is on " << FocusOf(dlg);
            }
        };
        // The field is the first stop, but the dialog opens in the tree.
        EXPECT_TRUE(WaitFor([&] { return FocusOf(dlg) == "tree"; }))
            << "the dialog opens with the focus on " << FocusOf(dlg);
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, kSteelName}));
        // The dialog's own order of its controls, which Tab follows from the first stop: the
        // search field first, right above and before the tree.
        std::vector<std::string> controls;
        const std::pair<CWnd*, const char*> named[] = {
            {&dlg.GetFindField(), "find"},  {&dlg.GetTree(), "tree"},
            {&dlg.GetToolBar(), "toolbar"}, {&dlg.GetPage(), "page"},
            {dlg.GetDlgItem(IDOK), "OK"},   {dlg.GetDlgItem(IDCANCEL), "Cancel"}};
        for (wxWindow* child : dlg.m_hWnd->GetChildren()) {
            for (const auto& [wnd, name] : named)
                if (wnd != nullptr && wnd->m_hWnd == child) controls.emplace_back(name);
        }
        EXPECT_EQ(controls,
                  (std::vector<std::string>{"find", "tree", "toolbar", "page", "OK", "Cancel"}));
        // The first user material: up is disabled.
        walk(wxMOD_NONE, {"new", "edit", "delete", "duplicate", "down", "grid", "OK", "Cancel",
                          "find", "tree"});
        walk(wxMOD_SHIFT, {"find", "Cancel", "OK", "grid", "down", "duplicate", "delete", "edit",
                           "new", "tree"});
        // On a user type only new is enabled.
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct}));
        walk(wxMOD_NONE, {"new", "grid"});
        // Space on a focused toolbar button clicks it: new opens the edit dialog.
        walk(wxMOD_SHIFT, {"find", "Cancel", "OK", "grid", "new"});
        bool edited = false;
        DriveEditDialog([&](CDlgPipeLibPropEdit& edit) {
            edited = true;
            EXPECT_TRUE(PressButton(edit, IDCANCEL));
        });
        m_input.Char(WXK_SPACE);
        EXPECT_TRUE(WaitFor([&] { return edited; }));
        EXPECT_FALSE(dlg.HasEnded());
    });
}

// In the edit dialog's grid: the grid has the focus from the start; F2 or Return opens the
// selected row's editor, Return there commits the text and leaves the dialog open, Escape in
// an open editor drops what was typed and only the next Escape cancels the dialog.
TEST_F(WindowManagerTest, ReturnF2AndEscapeInTheEditDialogsGrid) {
    CMaterialLibItem* steel = UserMaterial(m_manage, kDuct, kSteelName);
    CDlgPipeLibPropEdit dlg;
    dlg.SetMaterial(m_manage.GetItemSetByType(kDuct), steel);
    CString densityAtOk;
    DriveNextModal([&](CDialog&) {
        WmWindow wm(dlg);
        ASSERT_TRUE(wm.Ok());
        ASSERT_TRUE(WaitFor([&] { return !wm.AllowedActions().empty(); }));
        ASSERT_TRUE(wm.Activate());
        wxPropertyGrid* grid = dlg.GetPage().GetGrid().GetToolkitGrid();
        ASSERT_NE(grid, nullptr);
        const auto gridHasFocus = [&] {
            wxWindow* focus = wxWindow::FindFocus();
            return focus != nullptr && (focus == grid || grid->IsDescendant(focus));
        };
        ASSERT_TRUE(WaitFor(gridHasFocus)) << "the grid does not have the focus";
        ASSERT_NE(grid->GetSelection(), nullptr);
        EXPECT_EQ(grid->GetSelection()->GetLabel(), wxString(L"名称"));
        EXPECT_FALSE(grid->IsEditorFocused());

        // F2 opens the editor; Escape closes it, and the dialog stays.
        m_input.Char(WXK_F2);
        ASSERT_TRUE(WaitFor([&] { return grid->IsEditorFocused(); }));
        m_input.Text("x");
        m_input.Char(WXK_ESCAPE);
        ASSERT_TRUE(WaitFor([&] { return !grid->IsEditorFocused(); }));
        EXPECT_FALSE(dlg.HasEnded());
        EXPECT_EQ(steel->GetMaterialName(), CString(kSteelName));

        // Down to the density; Return opens its editor, typing replaces the selected text
        // and Return commits it.
        m_input.Char(WXK_DOWN);
        m_input.Char(WXK_DOWN);
        ASSERT_TRUE(WaitFor([&] {
            return grid->GetSelection() != nullptr &&
                   grid->GetSelection()->GetLabel().StartsWith(L"密度");
        }));
        m_input.Char(WXK_RETURN);
        ASSERT_TRUE(WaitFor([&] { return grid->IsEditorFocused(); }));
        EXPECT_FALSE(dlg.HasEnded());
        auto* editor = dynamic_cast<wxTextCtrl*>(grid->GetEditorControl());
        ASSERT_NE(editor, nullptr);
        editor->SelectAll();
        m_input.Text("8100");
        m_input.Char(WXK_RETURN);
        ASSERT_TRUE(WaitFor([&] {
            return steel->GetPropW(CString(u"密度"))->GetPropVal() == CString(u"8100");
        })) << "the editor holds "
            << editor->GetValue();
        EXPECT_FALSE(dlg.HasEnded());
        densityAtOk = steel->GetPropW(CString(u"密度"))->GetPropVal();

        // Escape cancels an open editor first, the dialog next.
        m_input.Char(WXK_F2);
        WaitFor([&] { return grid->IsEditorFocused(); });
        m_input.Char(WXK_ESCAPE);
        ASSERT_TRUE(WaitFor([&] { return !grid->IsEditorFocused(); }));
        EXPECT_FALSE(dlg.HasEnded());
        m_input.Char(WXK_ESCAPE);
        EXPECT_TRUE(WaitFor([&] { return dlg.HasEnded(); }));
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(densityAtOk, CString(u"8100"));
    // Cancelled, the material is as it was.
    EXPECT_EQ(steel->GetPropW(CString(u"密度"))->GetPropVal(), CString(u"7900"));
}

// A toolbar button's tip goes when the button is pressed, by the mouse or with Space, and
// stays away while the edit dialog it opened is up, whatever the mouse does over the toolbar
// meanwhile; back in the library dialog, the tips come again, each with its own button.
TEST_F(WindowManagerTest, AToolbarTipGoesWhenItsButtonIsPressed) {
    using kes::testing::ShownTooltips;
    const std::vector<std::string> newTip{"新建"};
    const std::vector<std::string> editTip{"编辑"};
    enum class Press { Mouse, Space };
    for (const Press press : {Press::Mouse, Press::Space}) {
        SCOPED_TRACE(press == Press::Mouse ? "pressed with the mouse" : "pressed with Space");
        RunLibrary(true, [&](CDlgPipeLibManage& dlg, WmWindow&) {
            CButtonToolBar& toolbar = dlg.GetToolBar();
            const auto centreOf = [&](UINT nID) {
                CRect rc;
                toolbar.GetButtonRect(nID, rc);
                return ScreenCentreOf(toolbar, rc);
            };
            ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, kSteelName}));
            if (press == Press::Space) {
                // Tab from the tree goes to the first toolbar button, new.
                dlg.GetTree().SetFocus();
                ASSERT_TRUE(WaitFor([&] { return FocusOf(dlg) == "tree"; }));
                m_input.Char(WXK_TAB);
                ASSERT_TRUE(WaitFor([&] { return FocusOf(dlg) == "new"; }));
            }
            const wxPoint overNew = centreOf(CDlgPipeLibManage::kMsgNewMaterial);
            m_input.MouseMove(overNew - wxPoint(2, 0));
            m_input.MouseMove(overNew);
            ASSERT_TRUE(WaitFor([&] { return ShownTooltips() == newTip; }))
                << "no tip over the new button";

            bool edited = false;
            DriveEditDialog([&](CDlgPipeLibPropEdit& edit) {
                edited = true;
                EXPECT_TRUE(WaitFor([&] { return ShownTooltips().empty(); }, 2000))
                    << "the tip is still there";
                // The hand on the mouse moves over the new button and to the edit button;
                // the toolkit shows a tip after half a second.
                m_input.MouseMove(overNew + wxPoint(1, 1));
                ProcessEvents(100);
                m_input.MouseMove(centreOf(CDlgPipeLibManage::kMsgEditMaterial));
                ProcessEvents(1000);
                EXPECT_EQ(ShownTooltips(), std::vector<std::string>())
                    << "a tip shows over the edit dialog";
                EXPECT_TRUE(PressButton(edit, IDCANCEL));
            });
            if (press == Press::Mouse)
                m_input.MouseClick();
            else
                m_input.Char(WXK_SPACE);
            ASSERT_TRUE(WaitFor([&] { return edited; }));

            // Back in the library dialog, the tips work as before.
            const wxPoint overEdit = centreOf(CDlgPipeLibManage::kMsgEditMaterial);
            m_input.MouseMove(overEdit + wxPoint(1, 0));
            m_input.MouseMove(overEdit);
            EXPECT_TRUE(WaitFor([&] { return ShownTooltips() == editTip; }))
                << "no tip over the edit button";
            m_input.MouseMove(overNew);
            EXPECT_TRUE(WaitFor([&] { return ShownTooltips() == newTip; }))
                << "no tip over the new button";
        });
    }
}

// -------------------------------------------------------------------------------------------
// How texts and the selection look

// The colour of a pixel, and how far two colours are apart (the sum over the channels).
wxColour PixelOf(const wxImage& image, wxPoint at) {
    return wxColour(image.GetRed(at.x, at.y), image.GetGreen(at.x, at.y),
                    image.GetBlue(at.x, at.y));
}
int Distance(const wxColour& a, const wxColour& b) {
    return std::abs(a.Red() - b.Red()) + std::abs(a.Green() - b.Green()) +
           std::abs(a.Blue() - b.Blue());
}

// Where a point of the tree's client area is in the picture RenderWindow makes of it.
wxPoint InPicture(CTreeCtrl& tree, wxPoint client) {
    return client + tree.m_hWnd->ClientToScreen(wxPoint(0, 0)) - tree.m_hWnd->GetScreenPosition();
}

// The selected material stays plainly marked when the focus leaves the tree: a muted
// highlight, far from the background and apart from the focused highlight. Read from the
// tree's own pixels, at the left of the selected text where no letter is drawn.
TEST_F(WindowManagerTest, TheTreeShowsItsSelectionWithoutTheFocus) {
    RunLibrary(true, [&](CDlgPipeLibManage& dlg, WmWindow&) {
        CTreeCtrl& tree = dlg.GetTree();
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, kSteelName}));
        ASSERT_TRUE(WaitFor([&] { return FocusOf(dlg) == "tree"; }));
        HTREEITEM steel = tree.GetSelectedItem();
        CRect text;
        ASSERT_TRUE(tree.GetItemRect(steel, text, TRUE));
        const wxPoint fillAt = InPicture(tree, wxPoint(text.left + 1, text.top + 1));
        CRect client;
        tree.GetClientRect(client);
        const wxPoint emptyAt = InPicture(tree, wxPoint(client.right - 3, client.bottom - 3));

        const wxImage focused = kes::testing::RenderWindow(tree);
        ASSERT_TRUE(focused.IsOk());
        const wxColour background = PixelOf(focused, emptyAt);
        const wxColour focusedFill = PixelOf(focused, fillAt);
        EXPECT_GT(Distance(focusedFill, background), 150) << "the focused selection";

        // Ctrl+F takes the focus to the search field.
        m_input.Char('F', wxMOD_CONTROL);
        ASSERT_TRUE(WaitFor([&] { return FocusOf(dlg) == "find"; }));
        const wxImage unfocused = kes::testing::RenderWindow(tree);
        const wxColour unfocusedFill = PixelOf(unfocused, fillAt);
        EXPECT_GT(Distance(unfocusedFill, background), 60)
            << "the selection without the focus is hard to see: "
            << unfocusedFill.GetAsString(wxC2S_HTML_SYNTAX) << " on "
            << background.GetAsString(wxC2S_HTML_SYNTAX);
        EXPECT_GT(Distance(unfocusedFill, focusedFill), 60)
            << "the selection looks the same with and without the focus";
        kes::testing::SaveScreenshot(dlg, "library_tree_unfocused_selection");
    });
}

// A name with control characters takes one row, in the tree and in the page: the line feed
// shows as ␊, and the row below keeps only its own text.
TEST_F(WindowManagerTest, ANameWithALineFeedStaysOnItsRow) {
    const CString firstLine(u"换行");
    const CString secondLine(u"名称的第二行很长很长很长很长");
    const CString name = firstLine + u"\n" + secondLine;
    CMaterialTypeItem* duct = m_manage.GetItemSetByType(kDuct);
    CMaterialLibItem* item = nullptr;
    duct->New(item);
    ASSERT_NE(item, nullptr);
    duct->Add(item);
    item->SetMaterialName(name);
    item->GetPropW(CString(u"名称"))->SetPropVal(name);

    RunLibrary(true, [&](CDlgPipeLibManage& dlg, WmWindow&) {
        CTreeCtrl& tree = dlg.GetTree();
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, name}));
        HTREEITEM node = tree.GetSelectedItem();
        EXPECT_EQ(tree.GetItemText(node), name);
        // The last material of its type: the next row is the next type, with a short text.
        HTREEITEM next = tree.GetNextSiblingItem(tree.GetParentItem(node));
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(tree.GetItemText(next), CString(kInsulation));
        // Away from the selection's fill, so that only letters differ from the background.
        tree.SelectItem(next);
        ProcessEvents(50);
        CRect own, below, client;
        ASSERT_TRUE(tree.GetItemRect(node, own, TRUE));
        ASSERT_TRUE(tree.GetItemRect(next, below, TRUE));
        tree.GetClientRect(client);
        const wxImage picture = kes::testing::RenderWindow(tree);
        ASSERT_TRUE(picture.IsOk());
        const wxColour background =
            PixelOf(picture, InPicture(tree, wxPoint(client.right - 3, client.bottom - 3)));
        const auto inkIn = [&](int left, int top, int right, int bottom) {
            int ink = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < std::min(right, static_cast<int>(client.right)); ++x)
                    if (Distance(PixelOf(picture, InPicture(tree, wxPoint(x, y))), background) >
                        120)
                        ++ink;
            return ink;
        };
        // The name is drawn on its row, its text wide enough for both parts on one line.
        EXPECT_GT(inkIn(own.left, own.top, own.right, own.bottom), 0);
        EXPECT_GT(own.Width(), below.Width() * 3);
        // Right of the next row's own text, its row holds nothing.
        EXPECT_EQ(inkIn(below.right + 2, below.top, own.right, below.bottom), 0)
            << "the name runs over the next row";

        // The page's name row, on one line too.
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, name}));
        ProcessEvents(100);
        CXTPPropertyGridItem* row = FindRow(dlg.GetPage(), u"名称");
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->GetValue(), name);
        const CString drawn = row->GetDrawnText(1);
        EXPECT_EQ(drawn.Find(u'\n'), -1);
        EXPECT_EQ(drawn.Left(3), firstLine + u"\u240A");
        kes::testing::SaveScreenshot(dlg, "library_name_with_line_feed");
    });
}

// With the tree widened, the page's cells cut what does not fit with an ellipsis, and the
// mouse over a cut value shows the whole text as its tooltip.
TEST_F(WindowManagerTest, ThePageCutsLongTextsWithAnEllipsisAndShowsThemWholeAsTooltips) {
    RunLibrary(true, [&](CDlgPipeLibManage& dlg, WmWindow&) {
        CSplitterBar& divider = dlg.GetSplitter();
        CRect bar;
        divider.GetClientRect(bar);
        const wxPoint from = ScreenCentreOf(divider, bar);
        m_input.MouseMove(from);
        m_input.MouseDown();
        for (int step = 1; step <= 5; ++step) {
            m_input.MouseMove(from + wxPoint(400 * step / 5, 0));
            ProcessEvents(20);
        }
        m_input.MouseUp();
        ASSERT_TRUE(WaitFor([&] { return ClientRectOf(dlg, dlg.GetTree()).Width() > 300; }))
            << "the tree did not widen";

        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, kLongName}));
        ProcessEvents(100);
        CXTPPropertyGridItem* row = FindRow(dlg.GetPage(), u"名称");
        ASSERT_NE(row, nullptr);
        const CString drawn = row->GetDrawnText(1);
        ASSERT_GT(drawn.GetLength(), 1);
        const int kept = drawn.GetLength() - 1;
        EXPECT_EQ(drawn.GetAt(kept), u'\u2026') << drawn.ToUtf8();
        EXPECT_EQ(drawn.Left(kept), CString(kLongName).Left(kept));

        // The real mouse over the value.
        wxPropertyGrid* grid = dlg.GetPage().GetGrid().GetToolkitGrid();
        ASSERT_NE(grid, nullptr);
        const wxRect cells =
            grid->GetPropertyRect(row->GetToolkitProperty(), row->GetToolkitProperty());
        const wxPoint overValue = grid->ClientToScreen(
            wxPoint(grid->GetSplitterPosition() + 30, cells.y + cells.height / 2));
        m_input.MouseMove(overValue - wxPoint(2, 0));
        m_input.MouseMove(overValue);
        const std::vector<std::string> whole{CString(kLongName).ToUtf8()};
        EXPECT_TRUE(WaitFor([&] { return kes::testing::ShownTooltips() == whole; }, 3000))
            << "no tooltip with the whole name";
        // The dialog and, right of it, as much as the tooltip may take.
        CRect area;
        dlg.GetWindowRect(area);
        area.right += 500;
        kes::testing::SaveScreenArea(area, "library_page_cut_value_and_tooltip");
    });
}

// A double click on a material edits it when managing (user materials only) and chooses it,
// closing the dialog with OK, when browsing.
TEST_F(WindowManagerTest, DoubleClickOnAMaterialEditsOrChoosesIt) {
    const auto doubleClick = [&](CDlgPipeLibManage& dlg, const std::vector<CString>& path) {
        HTREEITEM node = FindNode(dlg.GetTree(), path);
        EXPECT_NE(node, nullptr);
        dlg.GetTree().EnsureVisible(node);
        ProcessEvents(20);
        CRect rc;
        dlg.GetTree().GetItemRect(node, rc, TRUE);
        m_input.MouseMove(ScreenCentreOf(dlg.GetTree(), rc));
        ProcessEvents(20);
        m_input.MouseDblClick();
    };
    const CString sysDuct = m_manage.GetItemSetByType(kDuct)->GetItemSys(0)->GetMaterialName();

    int edits = 0;
    RunLibrary(true, [&](CDlgPipeLibManage& dlg, WmWindow&) {
        DriveEditDialog([&](CDlgPipeLibPropEdit& edit) {
            ++edits;
            EXPECT_EQ(edit.GetPage().GetMaterial(), UserMaterial(m_manage, kDuct, kSteelName));
            EXPECT_TRUE(PressButton(edit, IDCANCEL));
        });
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct}));
        dlg.GetTree().Expand(dlg.GetTree().GetSelectedItem(), TVE_EXPAND);
        doubleClick(dlg, {kUserRoot, kDuct, kSteelName});
        EXPECT_TRUE(WaitFor([&] { return edits == 1; }));
        EXPECT_EQ(dlg.m_arrOldName.GetSize(), 1);
        // A system material cannot be edited: nothing opens.
        ASSERT_TRUE(ClickNode(dlg, {kSystemRoot, kDuct}));
        dlg.GetTree().Expand(dlg.GetTree().GetSelectedItem(), TVE_EXPAND);
        doubleClick(dlg, {kSystemRoot, kDuct, sysDuct});
        ProcessEvents(200);
        EXPECT_EQ(edits, 1);
        EXPECT_FALSE(dlg.HasEnded());
    });

    CMaterialLibItem* chosen = nullptr;
    const INT_PTR result = RunLibrary(false, [&](CDlgPipeLibManage& dlg, WmWindow&) {
        ASSERT_TRUE(ClickNode(dlg, {kSystemRoot, kDuct}));
        dlg.GetTree().Expand(dlg.GetTree().GetSelectedItem(), TVE_EXPAND);
        doubleClick(dlg, {kSystemRoot, kDuct, sysDuct});
        EXPECT_TRUE(WaitFor([&] { return dlg.HasEnded(); }));
        chosen = dlg.GetCurItem();
    });
    EXPECT_EQ(result, IDOK);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->GetMaterialName(), sysDuct);
}

// -------------------------------------------------------------------------------------------
// The real menu, file dialog and message box

// Real input that goes on while a popup menu or a file dialog holds an event loop of its own:
// the steps run from a timer, each once its condition holds. A step that does not come in
// time fails the test, and what is open is closed, so that no test hangs on it.
class InputScript {
public:
    InputScript() {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
    }
    ~InputScript() { m_timer.Stop(); }
    InputScript(const InputScript&) = delete;
    InputScript& operator=(const InputScript&) = delete;

    InputScript& Then(std::string what, std::function<bool()> ready, std::function<void()> act) {
        m_steps.push_back({std::move(what), std::move(ready), std::move(act)});
        return *this;
    }
    void Start() {
        m_since = wxGetLocalTimeMillis();
        m_timer.Start(20);
    }
    bool Finished() const { return m_next >= m_steps.size(); }

private:
    struct Step {
        std::string what;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    static constexpr int kStepTimeoutMs = 8000;

    void Tick() {
        if (m_bBusy) return;  // an action lets events through, this timer's among them
        if (Finished()) {
            m_timer.Stop();
            return;
        }
        Step& step = m_steps[m_next];
        if (step.ready()) {
            m_bBusy = true;
            step.act();
            m_bBusy = false;
            ++m_next;
            m_since = wxGetLocalTimeMillis();
        } else if (wxGetLocalTimeMillis() - m_since > kStepTimeoutMs) {
            ADD_FAILURE() << "no " << step.what << " within " << kStepTimeoutMs << " ms";
            m_next = m_steps.size();
            CloseWhatIsOpen();
        }
    }

    static void CloseWhatIsOpen() {
        for (wxWindow* top : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<wxDialog*>(top);
            if (dialog != nullptr && dialog->IsModal() &&
                (dynamic_cast<wxFileDialog*>(dialog) != nullptr ||
                 dialog->GetName() == kMessageBoxName))
                dialog->EndModal(wxID_CANCEL);
        }
        wxUIActionSimulator().Char(WXK_ESCAPE);  // a popup menu, which is no window of wx's
    }

    wxTimer m_timer;
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    wxLongLong m_since;
    bool m_bBusy = false;
};

// The toolkit's file dialog is no top-level window of its lists: the modal dialogs are
// known as they start and end.
class ModalDialogs : public wxModalDialogHook {
public:
    ModalDialogs() { Register(); }
    ~ModalDialogs() override { Unregister(); }
    ModalDialogs(const ModalDialogs&) = delete;
    ModalDialogs& operator=(const ModalDialogs&) = delete;

    // The innermost modal dialog when it is of that kind, on screen and has the keyboard;
    // else null.
    template <typename Dialog>
    Dialog* Active(const char* name = nullptr) const {
        if (m_open.empty()) return nullptr;
        auto* dialog = dynamic_cast<Dialog*>(m_open.back());
        if (dialog == nullptr || (name != nullptr && dialog->GetName() != name)) return nullptr;
        using IsActiveFn = int (*)(void*);
        static auto* isActive =
            reinterpret_cast<IsActiveFn>(dlsym(RTLD_DEFAULT, "gtk_window_is_active"));
        const bool bActive = isActive != nullptr && dialog->GetHandle() != nullptr &&
                             isActive(dialog->GetHandle()) != 0;
        return dialog->IsShown() && bActive ? dialog : nullptr;
    }

protected:
    int Enter(wxDialog* dialog) override {
        m_open.push_back(dialog);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override { std::erase(m_open, dialog); }

private:
    std::vector<wxDialog*> m_open;
};

// The name in a save dialog's name field, through GTK (only its runtime is installed).
std::string FileDialogName(wxFileDialog* dialog) {
    using GetName = char* (*)(void*);
    using Free = void (*)(void*);
    static auto* getName =
        reinterpret_cast<GetName>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_get_current_name"));
    static auto* gFree = reinterpret_cast<Free>(dlsym(RTLD_DEFAULT, "g_free"));
    if (getName == nullptr || gFree == nullptr || dialog == nullptr) return {};
    char* name = getName(dialog->GetHandle());
    std::string text = name != nullptr ? name : "";
    gFree(name);
    return text;
}

// The title the window manager is given, through GTK: the toolkit keeps none of its own for
// its file dialog.
std::string GtkTitle(wxWindow* window) {
    using GetTitle = const char* (*)(void*);
    static auto* getTitle = reinterpret_cast<GetTitle>(dlsym(RTLD_DEFAULT, "gtk_window_get_title"));
    const char* title =
        getTitle != nullptr && window != nullptr ? getTitle(window->GetHandle()) : nullptr;
    return title != nullptr ? title : "";
}

// What a popup menu of the dialog shows while it is up: the toolkit tells its window.
class MenuWatch {
public:
    explicit MenuWatch(CWnd& wnd) : m_window(wnd.m_hWnd) {
        m_window->Bind(wxEVT_MENU_OPEN, &MenuWatch::OnOpen, this);
        m_window->Bind(wxEVT_MENU_CLOSE, &MenuWatch::OnClose, this);
    }
    ~MenuWatch() {
        m_window->Unbind(wxEVT_MENU_OPEN, &MenuWatch::OnOpen, this);
        m_window->Unbind(wxEVT_MENU_CLOSE, &MenuWatch::OnClose, this);
    }
    MenuWatch(const MenuWatch&) = delete;
    MenuWatch& operator=(const MenuWatch&) = delete;

    bool IsOpen() const { return m_bOpen; }
    int Opened() const { return m_nOpened; }
    // The items' texts of the last menu opened, separators as empty texts.
    const std::vector<CString>& Items() const { return m_items; }

private:
    void OnOpen(wxMenuEvent& event) {
        event.Skip();
        if (event.GetMenu() == nullptr) return;
        m_items.clear();
        for (const wxMenuItem* item : event.GetMenu()->GetMenuItems()) {
            m_items.push_back(item->IsSeparator()
                                  ? CString()
                                  : CString::FromWide(item->GetItemLabelText().ToStdWstring()));
        }
        m_bOpen = true;
        ++m_nOpened;
    }
    void OnClose(wxMenuEvent& event) {
        event.Skip();
        m_bOpen = false;
    }

    wxWindow* m_window;
    bool m_bOpen = false;
    int m_nOpened = 0;
    std::vector<CString> m_items;
};

const char16_t* const kExportType = u"导出本类型…";
const char16_t* const kExportAll = u"导出全部用户材料…";

std::vector<CString> MenuOnTheUserSide(bool bType, bool bEdit) {
    std::vector<CString> items;
    if (bType) items.emplace_back(kExportType);
    items.emplace_back(kExportAll);
    if (bEdit) {
        for (const char16_t* text : {u"", u"导入…", u"导入（冲突时跳过）…", u"导入（冲突时替换）…",
                                     u"导入（冲突时重命名）…"})
            items.emplace_back(text);
    }
    return items;
}

// A right click and Shift+F10 on the user root and on a user type open the real menu, with
// its items (on a user material, its history), and no toolkit assertion on the way (its command ids
// are above what the toolkit's menus take); Escape closes it and leaves the dialog as it was.
// Browsing, the menu holds the exports only.
TEST_F(WindowManagerTest, TheRealContextMenuOpensOnTheUserSideAndEscapeClosesIt) {
    const struct {
        const char* name;
        bool bEdit;
        std::vector<CString> path;
        bool bKeyboard;
        const char* screenshot;
    } cases[] = {
        {"right click on the user root", true, {kUserRoot}, false, nullptr},
        {"Shift+F10 on the user root", true, {kUserRoot}, true, nullptr},
        {"right click on a user type", true, {kUserRoot, kDuct}, false, "context_menu_user_type"},
        {"Shift+F10 on a user type", true, {kUserRoot, kDuct}, true, nullptr},
        {"right click on a user material",
         true,
         {kUserRoot, kDuct, kSteelName},
         false,
         "context_menu_user_material"},
        {"right click on a user type, browsing",
         false,
         {kUserRoot, kDuct},
         false,
         "context_menu_browsing"},
        {"Shift+F10 on the user root, browsing", false, {kUserRoot}, true, nullptr},
    };
    for (const bool bEdit : {true, false}) {
        RunLibrary(bEdit, [&](CDlgPipeLibManage& dlg, WmWindow&) {
            const kes::testing::RealParts real(kes::testing::RealParts::kMenus);
            MenuWatch menus(dlg);
            for (const auto& c : cases) {
                if (c.bEdit != bEdit) continue;
                SCOPED_TRACE(c.name);
                CTreeCtrl& tree = dlg.GetTree();
                HTREEITEM node = FindNode(tree, c.path);
                ASSERT_NE(node, nullptr);
                tree.EnsureVisible(node);
                ProcessEvents(20);
                CRect rc;
                ASSERT_TRUE(tree.GetItemRect(node, rc, TRUE));
                const wxPoint at = ScreenCentreOf(tree, rc);
                const int nOpened = menus.Opened();
                InputScript script;
                script.Then(
                    "menu", [&] { return menus.IsOpen(); },
                    [&] {
                        if (c.screenshot != nullptr) {
                            CRect area;
                            dlg.GetWindowRect(area);
                            area.right += 60;  // a menu may reach past the dialog
                            area.bottom += 40;
                            kes::testing::SaveScreenArea(area, c.screenshot);
                        }
                        m_input.Char(WXK_ESCAPE);
                    });
                ::testing::internal::CaptureStderr();
                script.Start();
                if (c.bKeyboard) {
                    tree.SelectItem(node);
                    tree.SetFocus();
                    WaitFor([&] { return FocusOf(dlg) == "tree"; });
                    m_input.Char(WXK_F10, wxMOD_SHIFT);
                } else {
                    m_input.MouseMove(at);
                    ProcessEvents(20);
                    m_input.MouseClick(wxMOUSE_BTN_RIGHT);
                }
                const bool bClosed = WaitFor(
                    [&] {
                        return script.Finished() && menus.Opened() > nOpened && !menus.IsOpen();
                    },
                    10000);
                const std::string err = ::testing::internal::GetCapturedStderr();
                EXPECT_TRUE(bClosed) << "the menu did not open and close";
                EXPECT_EQ(err.find("assert"), std::string::npos) << err;
                EXPECT_EQ(menus.Opened(), nOpened + 1);
                EXPECT_EQ(menus.Items(), c.path.size() == 3
                                             ? std::vector<CString>{u"历史…"}
                                             : MenuOnTheUserSide(c.path.size() == 2, bEdit));
                // Escape went to the menu, not to the dialog, which goes on as it was.
                ProcessEvents(100);
                EXPECT_FALSE(dlg.HasEnded());
                EXPECT_EQ(tree.GetSelectedItem(), node);
                EXPECT_TRUE(kes::testing::MessageBoxes().empty());
                if (dlg.HasEnded()) break;
            }
        });
    }
}

// Export to a file that exists, through the real file dialog and the real question, typed as
// a user types: the name without its extension (which the dialog adds) or with it. 否 (here
// Escape) goes back to the file dialog, which proposes that file again; cancelled there, the
// file is byte for byte as it was. 是 (Return, the default button) replaces it.
TEST_F(WindowManagerTest, TheRealFileDialogAsksBeforeExportReplacesAFile) {
    const kes::testing::TempFolder folder("kes-ui-wm-export");
    ASSERT_TRUE(folder.IsMade());
    const std::filesystem::path& dir = folder.Path();
    const std::filesystem::path file = dir / "mine.json";
    const std::string original = "{\"the user's own\": \"file\"}\n";
    // The save dialog opens in the working folder: the test's own, for a name without one.
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(dir);

    const struct {
        const char* typed;
        bool bReplace;
        const char* screenshot;
    } cases[] = {
        {"mine", false, "export_replace_question"},
        {"mine.json", false, nullptr},
        {"mine", true, nullptr},
    };
    RunLibrary(true, [&](CDlgPipeLibManage& dlg, WmWindow&) {
        const kes::testing::RealParts real(kes::testing::RealParts::kFileDialogs |
                                           kes::testing::RealParts::kMessageBoxes);
        const ModalDialogs modal;
        const auto activeFileDialog = [&] { return modal.Active<wxFileDialog>(); };
        const auto activeMessageBox = [&] { return modal.Active<wxDialog>(kMessageBoxName); };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.typed) + (c.bReplace ? ", replaced" : ", declined"));
            ASSERT_TRUE(kes::testing::WriteBytes(file, original));
            std::string title;
            std::string question;
            std::vector<std::string> buttons;
            std::string proposedAgain;
            InputScript script;
            script.Then(
                "file dialog", [&] { return activeFileDialog() != nullptr; },
                [&] {
                    wxFileDialog* fileDialog = activeFileDialog();
                    title = GtkTitle(fileDialog);
                    ProcessEvents(300);  // the name field has the keyboard
                    m_input.Char('a', wxMOD_CONTROL);
                    m_input.Text(c.typed);
                    WaitFor([&] { return FileDialogName(fileDialog) == c.typed; }, 2000);
                    EXPECT_EQ(FileDialogName(fileDialog), c.typed);
                    m_input.Char(WXK_RETURN);
                });
            script.Then(
                "question", [&] { return activeMessageBox() != nullptr; },
                [&] {
                    wxDialog* box = activeMessageBox();
                    for (wxWindow* child : box->GetChildren()) {
                        if (auto* text = dynamic_cast<wxStaticText*>(child))
                            question = text->GetLabelText().utf8_string();
                        if (auto* button = dynamic_cast<wxButton*>(child))
                            buttons.push_back(button->GetLabel().utf8_string());
                    }
                    if (c.screenshot != nullptr) {
                        // The question over the dialog it speaks for, with its caption.
                        CRect area;
                        dlg.GetWindowRect(area);
                        kes::testing::SaveScreenArea(area, c.screenshot);
                    }
                    m_input.Char(c.bReplace ? WXK_RETURN : WXK_ESCAPE);
                });
            if (!c.bReplace) {
                script.Then(
                    "file dialog again", [&] { return activeFileDialog() != nullptr; },
                    [&] {
                        ProcessEvents(300);
                        proposedAgain = FileDialogName(activeFileDialog());
                        m_input.Char(WXK_ESCAPE);
                    });
            }
            kes::testing::ChooseInNextMenu(kExportType);
            script.Start();
            ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct}));
            ASSERT_TRUE(
                kes::testing::RightClickTreeItem(dlg.GetTree(), dlg.GetTree().GetSelectedItem()));
            EXPECT_TRUE(WaitFor([&] { return script.Finished(); }, 30000));
            ProcessEvents(100);
            EXPECT_EQ(title, "导出材料");
            EXPECT_EQ(question, "mine.json 已存在。\n要替换它吗？");
            EXPECT_EQ(buttons, (std::vector<std::string>{"是", "否"}));
            const std::string bytes = kes::testing::ReadBytes(file);
            if (c.bReplace) {
                EXPECT_NE(bytes.find(CString(kSteelName).ToUtf8()), std::string::npos) << bytes;
            } else {
                EXPECT_EQ(proposedAgain, "mine.json");
                EXPECT_EQ(bytes, original);
            }
            EXPECT_FALSE(dlg.HasEnded());
        }
    });
    std::filesystem::current_path(home);
}

// Browsing, the user takes their materials along with the real menu and the real file
// dialog, by mouse and keyboard: a right click on a user type, Down and Return on the menu's
// first item, a new file's name typed without its extension. The library is not touched.
TEST_F(WindowManagerTest, ExportWhileBrowsingThroughTheRealMenuAndFileDialog) {
    const kes::testing::TempFolder folder("kes-ui-wm-view");
    ASSERT_TRUE(folder.IsMade());
    const std::filesystem::path& dir = folder.Path();
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(dir);  // where the save dialog opens
    const std::string before = CKesDPMManager::GetKesDPMManager()->DumpDocument();

    std::string importTitle;
    RunLibrary(false, [&](CDlgPipeLibManage& dlg, WmWindow&) {
        const kes::testing::RealParts real(kes::testing::RealParts::kMenus |
                                           kes::testing::RealParts::kFileDialogs);
        const ModalDialogs modal;
        MenuWatch menus(dlg);
        std::string title;
        InputScript script;
        script
            .Then(
                "menu", [&] { return menus.IsOpen(); },
                [&] {
                    ProcessEvents(200);
                    m_input.Char(WXK_DOWN);
                    ProcessEvents(100);
                    m_input.Char(WXK_RETURN);
                })
            .Then(
                "file dialog", [&] { return modal.Active<wxFileDialog>() != nullptr; },
                [&] {
                    wxFileDialog* fileDialog = modal.Active<wxFileDialog>();
                    title = GtkTitle(fileDialog);
                    ProcessEvents(300);
                    m_input.Char('a', wxMOD_CONTROL);
                    m_input.Text("taken-along");
                    WaitFor([&] { return FileDialogName(fileDialog) == "taken-along"; }, 2000);
                    m_input.Char(WXK_RETURN);
                });
        script.Start();
        HTREEITEM node = FindNode(dlg.GetTree(), {kUserRoot, kDuct});
        ASSERT_NE(node, nullptr);
        CRect rc;
        ASSERT_TRUE(dlg.GetTree().GetItemRect(node, rc, TRUE));
        m_input.MouseMove(ScreenCentreOf(dlg.GetTree(), rc));
        ProcessEvents(20);
        m_input.MouseClick(wxMOUSE_BTN_RIGHT);
        EXPECT_TRUE(WaitFor([&] { return script.Finished() && !menus.IsOpen(); }, 30000));
        EXPECT_EQ(menus.Items(), MenuOnTheUserSide(true, false));
        EXPECT_EQ(title, "导出材料");
        EXPECT_FALSE(dlg.HasEnded());
    });
    const std::string bytes = kes::testing::ReadBytes(dir / "taken-along.json");
    EXPECT_NE(bytes.find(CString(kSteelName).ToUtf8()), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find(CString(kWoolName).ToUtf8()), std::string::npos) << "one type only";
    EXPECT_EQ(CKesDPMManager::GetKesDPMManager()->DumpDocument(), before);
    std::filesystem::current_path(home);
}

// The import's file dialog is titled as the export's is: ours, not the toolkit's.
TEST_F(WindowManagerTest, TheRealImportFileDialogHasOurTitle) {
    std::string title;
    RunLibrary(true, [&](CDlgPipeLibManage& dlg, WmWindow&) {
        const kes::testing::RealParts real(kes::testing::RealParts::kFileDialogs);
        const ModalDialogs modal;
        InputScript script;
        script.Then(
            "file dialog", [&] { return modal.Active<wxFileDialog>() != nullptr; },
            [&] {
                title = GtkTitle(modal.Active<wxFileDialog>());
                m_input.Char(WXK_ESCAPE);
            });
        script.Start();
        kes::testing::ChooseInNextMenu(u"导入…");
        ASSERT_TRUE(
            kes::testing::RightClickTreeItem(dlg.GetTree(), FindNode(dlg.GetTree(), {kUserRoot})));
        EXPECT_TRUE(WaitFor([&] { return script.Finished(); }, 15000));
        EXPECT_FALSE(dlg.HasEnded());
    });
    EXPECT_EQ(title, "导入材料");
    EXPECT_TRUE(kes::testing::MessageBoxes().empty());
}

// -------------------------------------------------------------------------------------------
// Message boxes

// A long Chinese message, shown for real over the library dialog: its lines break between
// the characters within the screen, no line begins with a closing mark, the box asks the
// window manager for a dialog's decorations only, and Enter, typed on the keyboard, answers
// it.
TEST_F(WindowManagerTest, ALongChineseMessageBoxWrapsWithinTheScreen) {
    CString strLong;
    for (int i = 0; i < 4; ++i) {
        strLong +=
            u"材料库已被其他程序修改，本次修改未保存。是否将本次修改合并到其他程序保存的内容"
            u"中并保存？选择“否”返回材料库，本次修改不会丢失。";
    }
    strLong += u"\n/home/engineer/材料/一个很长的没有空格的路径名称/store.db";
    kes::testing::RealMessageBoxes boxes;
    boxes.ScreenshotBox(0, "message_box_long_chinese");
    std::vector<std::string> actions;
    std::vector<std::string> types;
    std::vector<long> motif;
    wxRect rcBox;
    wxRect rcScreen;
    std::vector<int> lineWidths;
    std::vector<wxString> lines;
    bool bAnswered = false;
    boxes.LookAtNext([&](wxDialog& box) {
        WmWindow wm(&box);
        EXPECT_TRUE(wm.Ok());
        EXPECT_TRUE(WaitFor([&] { return !wm.AllowedActions().empty(); }))
            << "no window manager took the box";
        actions = wm.AllowedActions();
        types = wm.WindowTypes();
        motif = wm.MotifHints();
        rcBox = box.GetScreenRect();
        rcScreen = wxDisplay(static_cast<unsigned>(std::max(0, wxDisplay::GetFromWindow(&box))))
                       .GetClientArea();
        for (wxWindow* child : box.GetChildren()) {
            auto* text = dynamic_cast<wxStaticText*>(child);
            if (text == nullptr) continue;
            const wxString label = text->GetLabelText();
            std::size_t start = 0;
            for (std::size_t end = label.find('\n');; end = label.find('\n', start)) {
                lines.push_back(label.substr(start, end == wxString::npos ? end : end - start));
                lineWidths.push_back(text->GetTextExtent(lines.back()).x);
                if (end == wxString::npos) break;
                start = end + 1;
            }
        }
        EXPECT_TRUE(wm.Activate());
        m_input.Char(WXK_RETURN);
        bAnswered = WaitFor([&] { return !box.IsModal(); }, 3000);
        return bAnswered;
    });
    RunLibrary(true, [&](CDlgPipeLibManage& dlg, WmWindow&) {
        EXPECT_EQ(AfxMessageBox(strLong, MB_OK), IDOK);
        EXPECT_TRUE(PressButton(dlg, IDCANCEL));
    });
    EXPECT_TRUE(bAnswered) << "Enter did not answer the box";
    ASSERT_EQ(boxes.Boxes().size(), 1U);

    EXPECT_TRUE(rcScreen.Contains(rcBox))
        << rcBox.x << "," << rcBox.y << " " << rcBox.width << "x" << rcBox.height;
    EXPECT_LT(rcBox.width, rcScreen.width / 2) << "a box a reader's eye can follow";
    ASSERT_GT(lines.size(), 4U);
    const int nWidest = *std::max_element(lineWidths.begin(), lineWidths.end());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(lineWidths[i], rcBox.width) << lines[i].ToStdString(wxConvUTF8);
        EXPECT_FALSE(lines[i].StartsWith(wxString::FromUTF8("，")) ||
                     lines[i].StartsWith(wxString::FromUTF8("。")))
            << lines[i].ToStdString(wxConvUTF8);
    }
    EXPECT_GT(nWidest, rcBox.width / 2) << "lines are filled before they break";
    // The path has no blank: it breaks where it must, and every character is still there.
    wxString joined;
    for (const wxString& line : lines) joined += line;
    wxString expected = wxString::FromUTF8(strLong.ToUtf8());
    expected.Replace("\n", "");
    EXPECT_EQ(joined, expected);

    // Asked: a dialog, which moves and closes and has a title, a border and a menu, nothing
    // more (the Motif functions and decorations).
    EXPECT_NE(std::find(types.begin(), types.end(), "_NET_WM_WINDOW_TYPE_DIALOG"), types.end());
    ASSERT_EQ(motif.size(), 3U);
    constexpr long kFunctions = 1, kDecorations = 2;
    constexpr long kMove = 4, kClose = 32;
    constexpr long kBorder = 2, kTitle = 8, kMenu = 16;
    EXPECT_EQ(motif[0] & (kFunctions | kDecorations), kFunctions | kDecorations);
    EXPECT_EQ(motif[1], kMove | kClose);
    EXPECT_EQ(motif[2], kBorder | kTitle | kMenu);
    // Given: openbox keeps a dialog's minimise whatever the hints say (its own rule), but
    // neither maximises nor resizes it.
    for (const char* action : {"_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_MOVE"})
        EXPECT_NE(std::find(actions.begin(), actions.end(), action), actions.end()) << action;
    for (const char* action :
         {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
        EXPECT_EQ(std::find(actions.begin(), actions.end(), action), actions.end()) << action;
    EXPECT_FALSE(boxes.ScreenshotPath().empty());
}

// Undo and redo from the real keyboard: Delete in the tree, Ctrl+Z brings the material back
// selected, Ctrl+Shift+Z and Ctrl+Y delete it again.
TEST_F(WindowManagerTest, CtrlZUndoesAndCtrlYOrCtrlShiftZRedoesFromTheKeyboard) {
    RunLibrary(true, [&](CDlgPipeLibManage& dlg, WmWindow&) {
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, kSteelName}));
        CMaterialLibItem* pSteel = UserMaterial(m_manage, kDuct, kSteelName);
        dlg.GetTree().SetFocus();
        ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == dlg.GetTree().m_hWnd; }));
        const auto shown = [&] {
            return FindNode(dlg.GetTree(), {kUserRoot, kDuct, kSteelName}) != nullptr;
        };
        const auto backAndSelected = [&] {
            return shown() && dlg.GetCurItem() == pSteel && dlg.GetPage().GetMaterial() == pSteel;
        };
        m_input.Char(WXK_DELETE);
        ASSERT_TRUE(WaitFor([&] { return !shown(); }));
        m_input.Char('z', wxMOD_CONTROL);
        EXPECT_TRUE(WaitFor(backAndSelected));
        m_input.Char('z', wxMOD_CONTROL | wxMOD_SHIFT);
        EXPECT_TRUE(WaitFor([&] { return !shown(); }));
        m_input.Char('z', wxMOD_CONTROL);
        EXPECT_TRUE(WaitFor(backAndSelected));
        m_input.Char('y', wxMOD_CONTROL);
        EXPECT_TRUE(WaitFor([&] { return !shown(); }));
        EXPECT_FALSE(dlg.HasEnded());
    });
}

}  // namespace
