// The property grid on a real dialog: rows in order, user changes notified to the parent
// with the new text already in the row, code changes silent, read-only rows, and OK
// committing an editor that is still open.

#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <wx/propgrid/propgrid.h>
#include <wx/textctrl.h>

#include "GuiTesting.h"
#include "kes/resources/ModuleResources.h"
#include "kes/resources/ResourceIds.h"
#include "kes/ui/Dialog.h"
#include "kes/ui/ModuleState.h"
#include "kes/ui/PropertyGrid.h"
#include "kes/ui/GlobalWinTypes.h"

using kes::testing::ChangeGridRowAsUser;
using kes::testing::DriveNextModal;
using kes::testing::PressButton;

namespace {

// One notification as the handler saw it. valueThen keeps the row's text at that moment, because
// the parent may set the row back before a test looks at it; the row itself then holds the later
// text.
struct GridNote {
    WPARAM code;
    CXTPPropertyGridItem* row;
    CString valueThen;
};

// A dialog with a grid over its placeholder frame, recording the grid's notifications.
class CGridDialog : public CDialog {
public:
    CGridDialog() : CDialog(IDD_PIPELIB_PROPEDIT) {}

    CXTPPropertyGrid m_grid;
    std::vector<GridNote> m_notes;
    // Called after the note is stored, so that a test can act as the parent from inside the
    // notification. Left empty, the handler only records.
    std::function<void(CXTPPropertyGridItem*)> m_onChange;

    // Puts the grid exactly over the placeholder. GetWindowRect gives screen coordinates, but a
    // child is created in the client coordinates of its parent, so the rectangle is converted
    // before Create. The grid also takes over the placeholder's control id.
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        CRect rc;
        GetDlgItem(IDC_STATIC_PROPPAGE)->GetWindowRect(rc);
        ScreenToClient(rc);
        m_grid.Create(rc, this, IDC_STATIC_PROPPAGE);
        return TRUE;
    }

protected:
    // lParam carries the row as a pointer. The text is read before m_onChange runs; the other way
    // round, a callback that restores the old text would hide what the user had entered.
    afx_msg LRESULT OnGridNotify(WPARAM wParam, LPARAM lParam) {
        auto* row = reinterpret_cast<CXTPPropertyGridItem*>(lParam);
        m_notes.push_back(GridNote{wParam, row, row->GetValue()});
        if (m_onChange) m_onChange(row);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CGridDialog, CDialog)
ON_MESSAGE(XTPWM_PROPERTYGRID_NOTIFY, &CGridDialog::OnGridNotify)
END_MESSAGE_MAP()

class PropertyGridTest : public kes::testing::GuiTest {
protected:
    // Declared before the dialog: members are built in order and destroyed in reverse, so the
    // module's resources are selected before the dialog is constructed and stay so until it is
    // gone.
    CScopedResourceHandle m_resources{&kes::resources::ModuleResources()};
    CGridDialog m_dlg;

    // Fills the grid with one category of three rows.
    static CXTPPropertyGridItem* Fill(CXTPPropertyGrid& grid) {
        grid.ResetContent();
        CXTPPropertyGridItem* category = grid.InsertCategory(0, u"基本信息");
        category->InsertChildItem(0, new CXTPPropertyGridItem(u"名称", u"镀锌钢板"));
        // The insertion index decides the order, not the order of the calls. The density goes in
        // at 1, then the abbreviation at 1 pushes it to 2, so the tests find the name at 0, the
        // abbreviation at 1 and the density at 2.
        category->InsertChildItem(1, new CXTPPropertyGridItem(u"密度(kg/m³)", u"7850"));
        category->InsertChildItem(1, new CXTPPropertyGridItem(u"缩写", u"GS"));
        category->Expand();
        return category;
    }

    // Runs a step on the open dialog. The step is handed over before DoModal, since that call does
    // not return until the dialog ends. An ASSERT that fails inside the step leaves only the step,
    // so Cancel is still pressed and DoModal still returns.
    void WithGrid(const std::function<void(CGridDialog&)>& step) {
        DriveNextModal([&](CDialog& d) {
            step(m_dlg);
            EXPECT_TRUE(PressButton(d, IDCANCEL));
        });
        EXPECT_EQ(m_dlg.DoModal(), IDCANCEL);
    }
};

TEST_F(PropertyGridTest, RowsAppearInInsertionOrderUnderTheirCategory) {
    WithGrid([](CGridDialog& dlg) {
        ASSERT_NE(dlg.m_grid.m_hWnd, nullptr);
        EXPECT_EQ(dlg.m_grid.GetDlgCtrlID(), static_cast<int>(IDC_STATIC_PROPPAGE));
        // Placed in OnInitDialog, before the dialog was shown, over the placeholder.
        CRect placed, frame;
        dlg.m_grid.GetWindowRect(placed);
        dlg.GetDlgItem(IDC_STATIC_PROPPAGE)->GetWindowRect(frame);
        EXPECT_EQ(placed, frame);
        // The placeholder's rectangle in dialog units. MapDialogRect turns it into pixels for the
        // font in use, so the check does not depend on the font size. The grid's rectangle is
        // turned to client coordinates only now, because the comparison with the frame above was
        // made in screen coordinates.
        CRect want(7, 7, 244, 167);
        dlg.MapDialogRect(want);
        dlg.ScreenToClient(placed);
        EXPECT_EQ(placed, want);
        CXTPPropertyGridItem* category = Fill(dlg.m_grid);
        ASSERT_EQ(dlg.m_grid.GetCategories()->GetCount(), 1);
        EXPECT_EQ(dlg.m_grid.GetCategories()->GetAt(0), category);
        EXPECT_TRUE(category->IsCategory());
        EXPECT_EQ(category->GetCaption(), CString(u"基本信息"));
        CXTPPropertyGridItems* rows = category->GetChilds();
        ASSERT_EQ(rows->GetCount(), 3);
        // An index outside the list gives null on either side; with three rows, -1 and 3 are the
        // nearest such indexes.
        EXPECT_EQ(rows->GetAt(-1), nullptr);
        EXPECT_EQ(rows->GetAt(3), nullptr);
        const CString captions[] = {u"名称", u"缩写", u"密度(kg/m³)"};
        const CString values[] = {u"镀锌钢板", u"GS", u"7850"};
        // The rows are checked twice: as the layer's own objects, and as the properties that the
        // toolkit grid holds under its root.
        wxPropertyGrid* grid = dlg.m_grid.GetToolkitGrid();
        wxPGProperty* shownCategory = grid->GetRoot()->Item(0);
        ASSERT_EQ(shownCategory->GetChildCount(), 3U);
        EXPECT_TRUE(shownCategory->IsExpanded());
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            CXTPPropertyGridItem* row = rows->GetAt(i);
            EXPECT_FALSE(row->IsCategory());
            EXPECT_EQ(row->GetCaption(), captions[i]);
            EXPECT_EQ(row->GetValue(), values[i]);
            EXPECT_EQ(row->GetParentItem(), category);
            // What the grid shows, in the same order.
            wxPGProperty* shown = shownCategory->Item(static_cast<unsigned>(i));
            EXPECT_EQ(shown, row->GetToolkitProperty());
            EXPECT_EQ(shown->GetLabel(), wxString(captions[i].ToWide()));
            EXPECT_EQ(shown->GetValueAsString(), wxString(values[i].ToWide()));
        }
        // The address of a local serves as a value that no other row can hold by chance. A row
        // whose data was never set gives 0.
        int value = 0;
        rows->GetAt(1)->SetItemData(reinterpret_cast<DWORD_PTR>(&value));
        EXPECT_EQ(rows->GetAt(1)->GetItemData(), reinterpret_cast<DWORD_PTR>(&value));
        EXPECT_EQ(rows->GetAt(0)->GetItemData(), 0U);

        // Emptying the grid must clear the layer's list and the toolkit's properties alike, while
        // the toolkit grid itself stays in use. Neither filling, setting item data nor emptying
        // may have left a note.
        dlg.m_grid.ResetContent();
        EXPECT_EQ(dlg.m_grid.GetCategories()->GetCount(), 0);
        EXPECT_EQ(grid->GetRoot()->GetChildCount(), 0U);
        EXPECT_TRUE(dlg.m_notes.empty());
    });
}

TEST_F(PropertyGridTest, OnlyUserChangesNotifyAndTheRowAlreadyHoldsTheNewText) {
    WithGrid([](CGridDialog& dlg) {
        CXTPPropertyGridItem* density = Fill(dlg.m_grid)->GetChilds()->GetAt(2);
        // A change by code reaches both the row and the toolkit's property, but not the parent.
        density->SetValue(u"7900");
        EXPECT_EQ(density->GetValue(), CString(u"7900"));
        EXPECT_EQ(density->GetToolkitProperty()->GetValueAsString(), wxString("7900"));
        EXPECT_TRUE(dlg.m_notes.empty());

        // The list was empty until here, so the single note can come only from this change.
        ASSERT_TRUE(ChangeGridRowAsUser(density, u"8000"));
        ASSERT_EQ(dlg.m_notes.size(), 1U);
        EXPECT_EQ(dlg.m_notes[0].code, XTP_PGN_ITEMVALUE_CHANGED);
        EXPECT_EQ(dlg.m_notes[0].row, density);
        EXPECT_EQ(dlg.m_notes[0].valueThen, CString(u"8000"));
        EXPECT_EQ(density->GetValue(), CString(u"8000"));
    });
}

// A parent that rejects a change puts the old text back from inside the notification.
TEST_F(PropertyGridTest, AValueSetInsideTheNotificationSticks) {
    WithGrid([](CGridDialog& dlg) {
        CXTPPropertyGridItem* name = Fill(dlg.m_grid)->GetChilds()->GetAt(0);
        // Setting the text back is a change by code and sends no notification of its own; if it
        // did, this callback would be entered again from inside itself.
        dlg.m_onChange = [](CXTPPropertyGridItem* row) { row->SetValue(u"镀锌钢板"); };
        // Typing leaves the new text in the open editor. Committing the editor is what sends the
        // notification, and with it the callback that restores the name.
        ASSERT_TRUE(kes::testing::TypeIntoGridRow(name, u"a/b"));
        dlg.m_grid.CommitOpenEditor();
        ASSERT_EQ(dlg.m_notes.size(), 1U);
        EXPECT_EQ(dlg.m_notes[0].valueThen, CString(u"a/b"));
        // Lets events left over from the commit run first. A late write of the typed text into the
        // row, or a second note, would show up in the checks below.
        kes::testing::ProcessEvents();
        EXPECT_EQ(name->GetValue(), CString(u"镀锌钢板"));
        EXPECT_EQ(dlg.m_notes.size(), 1U);
        auto* editor = dynamic_cast<wxTextCtrl*>(dlg.m_grid.GetToolkitGrid()->GetEditorControl());
        // The editor may or may not still be open after the commit. If it is, it must show the
        // restored text and not the rejected one.
        if (editor != nullptr) {
            EXPECT_EQ(editor->GetValue(), wxString(L"镀锌钢板"));
        }
    });
}

TEST_F(PropertyGridTest, ReadOnlyRowsCannotBeEditedByTheUser) {
    WithGrid([](CGridDialog& dlg) {
        CXTPPropertyGridItem* name = Fill(dlg.m_grid)->GetChilds()->GetAt(0);
        name->SetReadOnly(TRUE);
        EXPECT_TRUE(name->GetReadOnly());
        // Both ways in are refused, a finished change and typing into the cell, and neither leaves
        // a trace in the row or in the notes.
        EXPECT_FALSE(ChangeGridRowAsUser(name, u"新名称"));
        EXPECT_FALSE(kes::testing::TypeIntoGridRow(name, u"新名称"));
        EXPECT_EQ(name->GetValue(), CString(u"镀锌钢板"));
        EXPECT_TRUE(dlg.m_notes.empty());
        // The same change succeeds once the flag is off, which shows that the flag caused the
        // refusals above.
        name->SetReadOnly(FALSE);
        EXPECT_TRUE(ChangeGridRowAsUser(name, u"新名称"));
        EXPECT_EQ(dlg.m_notes.size(), 1U);
    });
}

// OK commits the text the user is still typing, so that it is notified before the dialog
// ends.
TEST_F(PropertyGridTest, OkCommitsAnEditorThatIsStillOpen) {
    bool endedBeforeNote = false;
    // WithGrid does not fit here, since it ends the dialog with Cancel and this test needs OK.
    DriveNextModal([this, &endedBeforeNote](CDialog& d) {
        CXTPPropertyGridItem* abbreviation = Fill(m_dlg.m_grid)->GetChilds()->GetAt(1);
        m_dlg.m_onChange = [&d, &endedBeforeNote](CXTPPropertyGridItem*) {
            endedBeforeNote = d.HasEnded();
        };
        ASSERT_TRUE(kes::testing::TypeIntoGridRow(abbreviation, u"ZN"));
        EXPECT_TRUE(m_dlg.m_notes.empty());
        // Enter belongs to the editor while the grid has the focus.
        if (wxWindow::FindFocus() != nullptr) {
            // Skipped when no window has the focus, as on a desktop that does not give it. Whether
            // Enter or OK commits the text, the count after DoModal allows one notification only.
            kes::testing::PressEnter(d);
            EXPECT_FALSE(d.HasEnded());
        }
        EXPECT_TRUE(PressButton(d, IDOK));
    });
    EXPECT_EQ(m_dlg.DoModal(), IDOK);
    // The count has to be checked along with the flag: endedBeforeNote starts as false and would
    // also stay false if the callback had never run.
    ASSERT_EQ(m_dlg.m_notes.size(), 1U);
    EXPECT_EQ(m_dlg.m_notes[0].valueThen, CString(u"ZN"));
    EXPECT_FALSE(endedBeforeNote);
}

// Each cell shows its text on one line, control characters as symbols; a text wider than its
// column is cut with an ellipsis, and the mouse over it gives the whole text as the grid's
// tooltip. What the rows hold is not changed.
TEST_F(PropertyGridTest, CellsCutTheirTextWithAnEllipsisAndGiveTheWholeTextAsTooltip) {
    const CString longText(u"超长名称的自定义镀锌钢板材料用于检查网格的宽度是否足够显示全部文字");
    // One row to show, with the text expected in each cell before any cutting, and whether the
    // cell must cut it.
    struct Case {
        const char* what;
        CString caption, value;
        CString captionShown, valueShown;  // the whole texts as the cells show them
        bool captionCut, valueCut;
    };
    // Each control character becomes one symbol, so the text keeps its length: a, line feed, b
    // shows as a, U+240A, b. In the last case the line feed must not start a second line, and the
    // tooltip has the symbol in its place too.
    const Case cases[] = {
        {"both fit", u"名称", u"镀锌钢板", u"名称", u"镀锌钢板", false, false},
        {"a long value", u"名称", longText, u"名称", longText, false, true},
        {"a long caption", longText + u"(kg/m³)", u"7850", longText + u"(kg/m³)", u"7850", true,
         false},
        {"control characters", u"缩写", CString(u"a\nb\tc\rd\x1b\x7f\x85\u2028\u2029"), u"缩写",
         CString(u"a\u240Ab\u2409c\u240Dd\u241B\u2421\u2370\u2424\u00B6"), false, false},
        {"a long value with a line feed", u"名称", longText + u"\n" + longText, u"名称",
         longText + u"\u240A" + longText, false, true},
    };
    WithGrid([&](CGridDialog& dlg) {
        wxPropertyGrid* grid = dlg.m_grid.GetToolkitGrid();
        ASSERT_NE(grid, nullptr);
        dlg.m_grid.ResetContent();
        CXTPPropertyGridItem* category = dlg.m_grid.InsertCategory(0, u"基本信息");
        std::vector<CXTPPropertyGridItem*> rows;
        for (const Case& c : cases)
            rows.push_back(category->AddChildItem(new CXTPPropertyGridItem(c.caption, c.value)));
        category->Expand();
        // The cells have to be painted before their drawn text is read: Refresh marks the grid as
        // out of date, Update asks for the repaint at once, and the round of events handles what
        // is left.
        grid->Refresh();
        grid->Update();
        kes::testing::ProcessEvents(100);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(c.what);
            CXTPPropertyGridItem* row = rows[i];
            EXPECT_EQ(row->GetValue(), c.value);
            // The same property as both ends of the range gives the rectangle of this one row.
            const wxRect cells =
                grid->GetPropertyRect(row->GetToolkitProperty(), row->GetToolkitProperty());
            const int splitter = grid->GetSplitterPosition();
            const CString shown[] = {c.captionShown, c.valueShown};
            // One point in each column, at half the row's height: 20 pixels left of the splitter
            // for the caption and 20 right of it for the value. In a narrow grid the second is
            // held 5 pixels inside the right edge.
            const wxPoint inside[] = {wxPoint(splitter - 20, cells.y + cells.height / 2),
                                      wxPoint(std::min(splitter + 20, grid->GetClientSize().x - 5),
                                              cells.y + cells.height / 2)};
            for (int column = 0; column < 2; ++column) {
                const CString drawn = row->GetDrawnText(column);
                const CString& whole = shown[column];
                const bool cut = column == 0 ? c.captionCut : c.valueCut;
                if (cut) {
                    // What fits of the text, then the ellipsis.
                    ASSERT_GT(drawn.GetLength(), 1) << "column " << column;
                    // The ellipsis takes the last place. With four characters drawn, kept is 3:
                    // index 3 must be the ellipsis, and the first three must be the start of the
                    // whole text.
                    const int kept = drawn.GetLength() - 1;
                    EXPECT_EQ(drawn.GetAt(kept), u'\u2026') << "column " << column;
                    EXPECT_EQ(drawn.Left(kept).ToUtf8(), whole.Left(kept).ToUtf8())
                        << "column " << column;
                } else {
                    EXPECT_EQ(drawn.ToUtf8(), whole.ToUtf8()) << "column " << column;
                }
                // The mouse over the cell: the whole text as the tooltip when it is cut.
                wxMouseEvent move(wxEVT_MOTION);
                move.SetPosition(inside[column]);
                move.SetEventObject(grid);
                // The handlers run before this call returns, so the tooltip can be read right
                // after it, without a real mouse.
                grid->ProcessWindowEvent(move);
                // A cell that fits must also remove the tooltip of the cell before it: the value
                // 7850 is visited right after its long caption.
                EXPECT_EQ(grid->GetToolTipText(), cut ? wxString(whole.ToWide()) : wxString())
                    << "column " << column;
            }
        }
    });
}

// The grid is never created as a window here, so the rows live in the layer's objects alone and
// have no toolkit property. Text, order and emptying must work all the same.
TEST(PropertyGridWithoutWindowTest, RowsMadeBeforeTheWindowKeepTheirValues) {
    CXTPPropertyGrid grid;
    CXTPPropertyGridItem* category = grid.InsertCategory(0, u"基本信息");
    CXTPPropertyGridItem* row = category->AddChildItem(new CXTPPropertyGridItem(u"名称", u"铜"));
    row->SetValue(u"铝");
    EXPECT_EQ(row->GetValue(), CString(u"铝"));
    EXPECT_EQ(row->GetToolkitProperty(), nullptr);
    EXPECT_EQ(grid.GetCategories()->GetAt(0)->GetChilds()->GetAt(0), row);
    grid.ResetContent();
    EXPECT_EQ(grid.GetCategories()->GetCount(), 0);
}

}  // namespace
