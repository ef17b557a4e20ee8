// The material edit dialog on real windows: the page in editable mode over the dialog's
// frame, OK keeping what the page accepted (an editor still open included, after its check,
// and staying open when it refuses), Cancel, Escape and the close box restoring the material
// from the backup, resizing, and the dialog without a material.

#include <filesystem>
#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <wx/toplevel.h>

#include "GuiTesting.h"
#include "PageTestCatalogue.h"
#include "kes/resources/ResourceIds.h"
#include "kes/ui/Afx.h"
#include "kesmaterial/ui/CDlgPipeLibPropEdit.h"
#include "kes/testing/UserTexts.h"
#include "kes/ui/GlobalWinTypes.h"

using kes::testing::ChangeGridRowAsUser;
using kes::testing::DriveNextModal;
using kes::testing::MessageBoxes;
using kes::testing::PressButton;
using page_test::Row;
using page_test::RowCount;

namespace {

// What the caller can see of a material.
struct MaterialState {
    CString name;
    std::vector<CString> texts;
    std::vector<bool> valueModified;
    bool modified = false;

    static MaterialState Of(CMaterialLibItem* m) {
        MaterialState s{m->GetMaterialName(), page_test::ValueTexts(m), {}, m->IsModified()};
        for (int i = 0; i < m->GetCount(); ++i)
            s.valueModified.push_back(m->GetItem(i)->IsModified());
        return s;
    }
    bool operator==(const MaterialState&) const = default;
};

void PrintTo(const MaterialState& s, std::ostream* os) {
    *os << s.name.ToUtf8() << (s.modified ? " (modified):" : ":");
    for (std::size_t i = 0; i < s.texts.size(); ++i)
        *os << " " << s.texts[i].ToUtf8() << (s.valueModified[i] ? "*" : "");
}

std::vector<CMaterialLibPropVal*> ValueObjects(CMaterialLibItem* m) {
    std::vector<CMaterialLibPropVal*> values;
    for (int i = 0; i < m->GetCount(); ++i) values.push_back(m->GetItem(i));
    return values;
}

class DlgPipeLibPropEditTest : public page_test::CatalogueGuiTest {
protected:
    // Opens the dialog over the material, runs the step inside it and returns DoModal's
    // result. The step must end the dialog.
    INT_PTR RunDialog(CMaterialLibItem* material,
                      const std::function<void(CDlgPipeLibPropEdit&)>& step) {
        CDlgPipeLibPropEdit dlg;
        dlg.SetMaterial(Duct(), material);
        DriveNextModal([&](CDialog&) { step(dlg); });
        return dlg.DoModal();
    }

    // Renames the material and changes its density through the page.
    static void RenameAndChangeDensity(CDlgPipeLibPropEdit& dlg, const CString& name) {
        ASSERT_TRUE(ChangeGridRowAsUser(Row(dlg.GetPage(), u"名称"), name));
        ASSERT_TRUE(ChangeGridRowAsUser(Row(dlg.GetPage(), u"密度(kg/m³)"), u"7900"));
        ASSERT_TRUE(ChangeGridRowAsUser(Row(dlg.GetPage(), u"缩写"), u"XG"));
        EXPECT_TRUE(MessageBoxes().empty());
    }
};

TEST_F(DlgPipeLibPropEditTest, OpensThePageEditableOverItsFrameWithoutIconsAndResizable) {
    CMaterialLibItem* mine = UserMaterial(page_test::kUserSteel);
    std::string path;
    const INT_PTR result = RunDialog(mine, [&](CDlgPipeLibPropEdit& dlg) {
        EXPECT_TRUE(dlg.IsKindOf(RUNTIME_CLASS(CDialog)));
        EXPECT_STREQ(dlg.GetRuntimeClass()->m_lpszClassName, "CDlgPipeLibPropEdit");
        CString caption;
        dlg.GetWindowText(caption);
        EXPECT_EQ(caption, CString(u"材料编辑"));

        CPagePipeLibProp& page = dlg.GetPage();
        ASSERT_NE(page.GetSafeHwnd(), nullptr);
        EXPECT_TRUE(page.IsWindowVisible());
        CRect frame, placed;
        dlg.GetDlgItem(IDC_STATIC_PROPPAGE)->GetWindowRect(frame);
        EXPECT_FALSE(dlg.GetDlgItem(IDC_STATIC_PROPPAGE)->IsWindowVisible());
        page.GetWindowRect(placed);
        EXPECT_EQ(placed, frame);
        // The caller's material itself, editable.
        EXPECT_EQ(page.GetMaterial(), mine);
        EXPECT_EQ(page.GetTypeItem(), Duct());
        EXPECT_FALSE(page.IsReadOnly());
        ASSERT_EQ(RowCount(page), 5);
        EXPECT_EQ(Row(page, 0)->GetItemData(), reinterpret_cast<DWORD_PTR>(mine->GetItem(0)));
        EXPECT_FALSE(Row(page, 0)->GetReadOnly());

        EXPECT_EQ(dlg.GetIcon(TRUE), nullptr);
        EXPECT_EQ(dlg.GetIcon(FALSE), nullptr);
        EXPECT_NE(dlg.GetStyle() & WS_THICKFRAME, 0U);
        auto* top = dynamic_cast<wxTopLevelWindow*>(dlg.m_hWnd);
        ASSERT_NE(top, nullptr);
        EXPECT_TRUE(top->HasFlag(wxRESIZE_BORDER));
        EXPECT_TRUE(top->GetIcons().IsEmpty());

        path = kes::testing::SaveScreenshot(dlg, "dlg_pipelib_propedit");
        EXPECT_TRUE(PressButton(dlg, IDCANCEL));
    });
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_FALSE(path.empty());
    EXPECT_GT(std::filesystem::file_size(path), 1000U);
}

TEST_F(DlgPipeLibPropEditTest, OkWithoutAnEditLeavesTheMaterialAsItWas) {
    CMaterialLibItem* mine = UserMaterial(page_test::kUserSteel);
    const MaterialState before = MaterialState::Of(mine);
    const std::vector<CMaterialLibPropVal*> objects = ValueObjects(mine);
    EXPECT_EQ(
        RunDialog(mine, [](CDlgPipeLibPropEdit& dlg) { EXPECT_TRUE(PressButton(dlg, IDOK)); }),
        IDOK);
    EXPECT_EQ(MaterialState::Of(mine), before);
    EXPECT_FALSE(before.modified);
    EXPECT_EQ(ValueObjects(mine), objects);
}

// Cancel, Escape and the close box all restore the name, the values and the flags, with new
// value objects, and the type knows the material by its old name again.
TEST_F(DlgPipeLibPropEditTest, EditsThenCancelRestoreEverything) {
    const std::vector<std::pair<const char*, std::function<void(CDlgPipeLibPropEdit&)>>> ways = {
        {"button", [](CDlgPipeLibPropEdit& dlg) { EXPECT_TRUE(PressButton(dlg, IDCANCEL)); }},
        {"escape", [](CDlgPipeLibPropEdit& dlg) { kes::testing::PressEscape(dlg); }},
        {"close box", [](CDlgPipeLibPropEdit& dlg) { dlg.m_hWnd->Close(); }},
        // A text still in its editor is dropped with the rest, unchecked.
        {"button, editor open",
         [](CDlgPipeLibPropEdit& dlg) {
             ASSERT_TRUE(kes::testing::TypeIntoGridRow(Row(dlg.GetPage(), 2), u"abc"));
             EXPECT_TRUE(PressButton(dlg, IDCANCEL));
         }},
        // Escape in an open editor cancels that edit alone; the next one the dialog.
        {"escape, editor open",
         [](CDlgPipeLibPropEdit& dlg) {
             CXTPPropertyGridItem* row = Row(dlg.GetPage(), 0);
             ASSERT_TRUE(kes::testing::TypeIntoGridRow(row, u"又一个名字"));
             kes::testing::PressEscape(dlg);
             EXPECT_FALSE(dlg.HasEnded());
             EXPECT_EQ(row->GetValue(), CString(u"改名钢板"));
             kes::testing::PressEscape(dlg);
         }},
    };
    CMaterialTypeItem* duct = Duct();
    for (const auto& [how, cancel] : ways) {
        SCOPED_TRACE(how);
        CMaterialLibItem* mine = UserMaterial(page_test::kUserSteel);
        ASSERT_NE(mine, nullptr);
        const MaterialState before = MaterialState::Of(mine);
        const std::vector<CMaterialLibPropVal*> objects = ValueObjects(mine);
        const INT_PTR result = RunDialog(mine, [&](CDlgPipeLibPropEdit& dlg) {
            RenameAndChangeDensity(dlg, u"改名钢板");
            EXPECT_EQ(mine->GetMaterialName(), CString(u"改名钢板"));
            EXPECT_TRUE(mine->IsModified());
            cancel(dlg);
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_TRUE(MessageBoxes().empty());
        EXPECT_EQ(MaterialState::Of(mine), before);
        for (int i = 0; i < mine->GetCount(); ++i) {
            EXPECT_NE(mine->GetItem(i), objects[static_cast<std::size_t>(i)]);
            EXPECT_EQ(mine->GetItem(i)->GetMaterialItem(), mine);
        }
        EXPECT_EQ(mine->GetPropW(CString(u"名称"))->GetPropVal(), page_test::kUserSteel);
        EXPECT_TRUE(duct->IsNameExist(page_test::kUserSteel, nullptr));
        EXPECT_FALSE(duct->IsNameExist(u"改名钢板", nullptr));
    }
}

TEST_F(DlgPipeLibPropEditTest, RenameThenOkKeepsTheNewNameAsNameAndAsNameValue) {
    CMaterialLibItem* mine = UserMaterial(page_test::kUserSteel);
    const INT_PTR result = RunDialog(mine, [](CDlgPipeLibPropEdit& dlg) {
        RenameAndChangeDensity(dlg, u"改名钢板");
        EXPECT_TRUE(PressButton(dlg, IDOK));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(mine->GetMaterialName(), CString(u"改名钢板"));
    EXPECT_EQ(mine->GetPropW(CString(u"名称"))->GetPropVal(), CString(u"改名钢板"));
    EXPECT_EQ(page_test::ValueTexts(mine),
              (std::vector<CString>{u"改名钢板", u"XG", u"7900", u"45", u"0.15"}));
    EXPECT_TRUE(mine->IsModified());
    EXPECT_TRUE(Duct()->IsNameExist(u"改名钢板", nullptr));
}

// The library dialog's "new": New and Add, then the dialog; on Cancel it deletes the material.
TEST_F(DlgPipeLibPropEditTest, ANewMaterialKeepsItsValuesOnOkAndIsBackToNewOnCancel) {
    CMaterialTypeItem* duct = Duct();
    CMaterialLibItem* confirmed = nullptr;
    duct->New(confirmed);
    ASSERT_NE(confirmed, nullptr);
    duct->Add(confirmed);
    ASSERT_EQ(confirmed->GetMaterialName(), CString(u"新建材料1"));
    EXPECT_EQ(RunDialog(confirmed,
                        [](CDlgPipeLibPropEdit& dlg) {
                            RenameAndChangeDensity(dlg, u"新钢板");
                            ASSERT_TRUE(ChangeGridRowAsUser(Row(dlg.GetPage(), 4), u"0.2"));
                            EXPECT_TRUE(PressButton(dlg, IDOK));
                        }),
              IDOK);
    EXPECT_EQ(confirmed->GetMaterialName(), CString(u"新钢板"));
    EXPECT_EQ(page_test::ValueTexts(confirmed),
              (std::vector<CString>{u"新钢板", u"XG", u"7900", u"50", u"0.2"}));

    CMaterialLibItem* cancelled = nullptr;
    duct->New(cancelled);
    ASSERT_NE(cancelled, nullptr);
    duct->Add(cancelled);
    const MaterialState fresh = MaterialState::Of(cancelled);
    EXPECT_EQ(fresh.name, CString(u"新建材料1"));
    EXPECT_EQ(RunDialog(cancelled,
                        [](CDlgPipeLibPropEdit& dlg) {
                            RenameAndChangeDensity(dlg, u"不要的材料");
                            EXPECT_TRUE(PressButton(dlg, IDCANCEL));
                        }),
              IDCANCEL);
    EXPECT_EQ(MaterialState::Of(cancelled), fresh);
    EXPECT_EQ(cancelled->GetPropW(CString(u"名称"))->GetPropVal(), CString(u"新建材料1"));
    const int users = duct->GetCountUser();
    duct->Delete(cancelled);
    EXPECT_EQ(duct->GetCountUser(), users - 1);
    EXPECT_EQ(duct->GetNewName(), CString(u"新建材料1"));
}

// OK commits a text still in its editor through the page's check before the values are
// applied, whether it comes from the button or as the command alone. A refused text shows
// its message, the row is back at the stored text and the dialog stays open, so that the
// user can correct it; OK then completes with the corrected text.
TEST_F(DlgPipeLibPropEditTest, OkWithARefusedOpenEditorKeepsTheDialogOpen) {
    struct Case {
        const char* what;
        const char16_t* caption;
        const char16_t* property;
        const char16_t* typed;
        const char16_t* message;  // null: accepted
        bool byButton;
    };
    const Case cases[] = {
        {"bad number, button", u"密度(kg/m³)", u"密度", u"abc", kes::testing::kNotNumericText16,
         true},
        {"bad number, command", u"密度(kg/m³)", u"密度", u"abc", kes::testing::kNotNumericText16,
         false},
        {"too small, command", u"粗糙度(mm)", u"粗糙度", u"0", kes::testing::kOutOfRangeText16,
         false},
        {"taken name, button", u"名称", u"名称", page_test::kUserAluminium.c_str(),
         kes::testing::kNameExistsText16, true},
        {"good number, command", u"密度(kg/m³)", u"密度", u"8100", nullptr, false},
        {"new name, button", u"名称", u"名称", u"开着的新名字", nullptr, true},
        {"new name, command", u"名称", u"名称", u"开着的新名字", nullptr, false},
    };
    const auto pressOk = [](CDlgPipeLibPropEdit& dlg, bool byButton) {
        if (byButton)
            EXPECT_TRUE(PressButton(dlg, IDOK));
        else
            dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadCatalogue(page_test::StandardWithUserMaterials());
        kes::testing::ClearMessageBoxes();
        CMaterialLibItem* mine = UserMaterial(page_test::kUserSteel);
        const MaterialState before = MaterialState::Of(mine);
        const CString stored = mine->GetPropW(CString(c.property))->GetPropVal();
        const INT_PTR result = RunDialog(mine, [&](CDlgPipeLibPropEdit& dlg) {
            CXTPPropertyGridItem* row = Row(dlg.GetPage(), c.caption);
            ASSERT_TRUE(kes::testing::TypeIntoGridRow(row, c.typed));
            EXPECT_TRUE(MessageBoxes().empty());
            if (c.message != nullptr) kes::testing::AnswerNextMessageBox(IDOK);
            pressOk(dlg, c.byButton);
            // Checked by OK itself, not later when the closing window drops its editor.
            EXPECT_EQ(MessageBoxes().size(), c.message != nullptr ? 1U : 0U);
            if (c.message == nullptr) {
                EXPECT_TRUE(dlg.HasEnded());
                EXPECT_EQ(mine->GetPropW(CString(c.property))->GetPropVal(), CString(c.typed));
                return;
            }
            ASSERT_EQ(MessageBoxes().size(), 1U);
            EXPECT_EQ(MessageBoxes()[0].text, CString(c.message));
            EXPECT_FALSE(dlg.HasEnded());
            EXPECT_EQ(row->GetValue(), stored);
            EXPECT_EQ(MaterialState::Of(mine), before);
            // Pressed again with nothing left to refuse, OK completes.
            pressOk(dlg, c.byButton);
            EXPECT_TRUE(dlg.HasEnded());
            EXPECT_EQ(MessageBoxes().size(), 1U);
        });
        EXPECT_EQ(result, IDOK);
        if (c.message != nullptr) {
            EXPECT_EQ(MaterialState::Of(mine), before);
        } else {
            EXPECT_TRUE(MessageBoxes().empty());
            const CString typed(c.typed);
            if (CString(c.caption) == CString(u"名称")) {
                EXPECT_EQ(mine->GetMaterialName(), typed);
            } else {
                EXPECT_EQ(mine->GetMaterialName(), page_test::kUserSteel);
            }
            EXPECT_EQ(mine->GetPropW(CString(c.property))->GetPropVal(), typed);
        }
    }
}

// The user corrects the refused text in the dialog that stayed open; OK keeps the correction.
TEST_F(DlgPipeLibPropEditTest, ARefusedTextCorrectedThenOkKeepsTheCorrection) {
    CMaterialLibItem* mine = UserMaterial(page_test::kUserSteel);
    const INT_PTR result = RunDialog(mine, [&](CDlgPipeLibPropEdit& dlg) {
        ASSERT_TRUE(kes::testing::TypeIntoGridRow(Row(dlg.GetPage(), u"密度(kg/m³)"), u"abc"));
        kes::testing::AnswerNextMessageBox(IDOK);
        EXPECT_TRUE(PressButton(dlg, IDOK));
        ASSERT_FALSE(dlg.HasEnded());
        EXPECT_FALSE(kes::testing::SaveScreenshot(dlg, "edit_dialog_refused_at_ok").empty());
        ASSERT_TRUE(kes::testing::TypeIntoGridRow(Row(dlg.GetPage(), u"密度(kg/m³)"), u"7950"));
        EXPECT_TRUE(PressButton(dlg, IDOK));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(MessageBoxes().size(), 1U);
    EXPECT_EQ(mine->GetPropW(CString(u"密度"))->GetPropVal(), CString(u"7950"));
}

// Opened without a material the dialog shows no page, and neither OK nor Cancel touches a
// material, not even one handed over while it was open.
TEST_F(DlgPipeLibPropEditTest, WithoutAMaterialThereIsNoPageAndNothingToRestore) {
    CMaterialLibItem* mine = UserMaterial(page_test::kUserSteel);
    const MaterialState before = MaterialState::Of(mine);
    for (int button : {IDCANCEL, IDOK}) {
        CDlgPipeLibPropEdit dlg;
        DriveNextModal([&](CDialog&) {
            EXPECT_EQ(dlg.GetPage().GetSafeHwnd(), nullptr);
            EXPECT_NE(dlg.GetDlgItem(IDOK), nullptr);
            EXPECT_NE(dlg.GetDlgItem(IDCANCEL), nullptr);
            dlg.SetMaterial(Duct(), mine);
            EXPECT_TRUE(PressButton(dlg, button));
        });
        EXPECT_EQ(dlg.DoModal(), button);
        EXPECT_EQ(MaterialState::Of(mine), before);
    }
}

// The sizing border resizes the dialog from its template's size up: the page (and the grid
// in it) grows with it, and the buttons keep to the bottom right corner.
TEST_F(DlgPipeLibPropEditTest, ResizingTheDialogTakesThePageAndItsGridAlong) {
    CMaterialLibItem* mine = UserMaterial(page_test::kUserSteel);
    RunDialog(mine, [](CDlgPipeLibPropEdit& dlg) {
        auto placeOf = [&dlg](CWnd* wnd) {
            CRect rc;
            wnd->GetWindowRect(rc);
            dlg.ScreenToClient(rc);
            return rc;
        };
        struct Control {
            const char* name;
            CWnd* wnd;
            int left, top, right, bottom;  // which edges follow dx (x) or dy (y): 0 or 1
        };
        const Control controls[] = {
            {"page", &dlg.GetPage(), 0, 0, 1, 1},
            {"OK", dlg.GetDlgItem(IDOK), 1, 1, 1, 1},
            {"Cancel", dlg.GetDlgItem(IDCANCEL), 1, 1, 1, 1},
        };
        std::vector<CRect> before;
        for (const Control& c : controls) before.push_back(placeOf(c.wnd));
        CRect window, client;
        dlg.GetWindowRect(window);
        dlg.GetClientRect(client);
        for (const CSize delta : {CSize(200, 150), CSize(0, 0), CSize(35, 0)}) {
            SCOPED_TRACE(delta.cx);
            dlg.MoveWindow(window.left, window.top, window.Width() + delta.cx,
                           window.Height() + delta.cy, TRUE);
            kes::testing::ProcessEvents(50);
            CRect resized;
            dlg.GetClientRect(resized);
            ASSERT_EQ(resized.Width(), client.Width() + delta.cx);
            ASSERT_EQ(resized.Height(), client.Height() + delta.cy);
            for (std::size_t i = 0; i < std::size(controls); ++i) {
                const Control& c = controls[i];
                const CRect& b = before[i];
                EXPECT_EQ(placeOf(c.wnd),
                          CRect(b.left + c.left * delta.cx, b.top + c.top * delta.cy,
                                b.right + c.right * delta.cx, b.bottom + c.bottom * delta.cy))
                    << c.name;
            }
            // The grid fills the page.
            CRect page, grid;
            dlg.GetPage().GetClientRect(page);
            dlg.GetPage().GetGrid().GetWindowRect(grid);
            EXPECT_EQ(grid.Size(), page.Size());
        }
        // Smaller than the template it does not go.
        dlg.MoveWindow(window.left, window.top, window.Width() - 100, window.Height() - 80, TRUE);
        kes::testing::ProcessEvents(50);
        CRect smallest;
        dlg.GetClientRect(smallest);
        EXPECT_EQ(smallest.Size(), client.Size());
        EXPECT_TRUE(PressButton(dlg, IDOK));
    });
}

}  // namespace
