// The dialogs as a user meets them on a desktop: under a window manager (started by the
// test run's fixture on the same display), with real keyboard and mouse input through the
// toolkit's input simulator. The window manager is asked what it offers the dialogs, resizes
// and maximises them as its border and its maximise button would.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/propgrid/propgrid.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "GuiTesting.h"
#include "LibraryTestSupport.h"
#include "WindowManagerClient.h"
#include "kes/resources/ResourceIds.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialLibPropVal.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/ui/CDlgPipeLibManage.h"
#include "kesmaterial/ui/CDlgPipeLibPropEdit.h"
#include "kesmaterial/ui/CPagePipeLibProp.h"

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
        // The window manager picks the restored size (openbox is sometimes a few pixels off
        // the size it had); what the dialog owes is its minimum and a layout that follows.
        const CSize restored = wm.SettledClientSize();
        EXPECT_GE(restored.cx, start.cx);
        EXPECT_GE(restored.cy, start.cy);
        EXPECT_LT(restored.cx, maximised.cx);
        expectLayout(restored);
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

}  // namespace
