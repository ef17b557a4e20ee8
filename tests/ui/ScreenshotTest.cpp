// A sample dialog built from the module's templates with every control of the layer: the
// tree with the tree images, a page with a property grid of Chinese captions, and the
// toolbar. Its screenshot is part of the test output, to look at.

#include <filesystem>

#include <gtest/gtest.h>

#include "GuiTesting.h"
#include "kes/resources/ModuleResources.h"
#include "kes/resources/ResourceIds.h"
#include "kes/ui/ButtonToolBar.h"
#include "kes/ui/Dialog.h"
#include "kes/ui/ImageList.h"
#include "kes/ui/ModuleState.h"
#include "kes/ui/PropertyGrid.h"
#include "kes/ui/TreeCtrl.h"
#include "kes/ui/GlobalWinTypes.h"

namespace {

// A page that fills its own grid when it is initialised, so the dialog only has to create and
// place it.
class CSamplePage : public CPropertyPage {
public:
    CSamplePage() : CPropertyPage(IDD_PAGE_PIPELIB_PROP) {}
    CXTPPropertyGrid m_grid;

    BOOL OnInitDialog() override {
        CPropertyPage::OnInitDialog();
        CRect rc;
        // The frame is measured on the screen and converted to the page's client coordinates, in
        // which the grid is created.
        GetDlgItem(IDC_STATIC_GRID)->GetWindowRect(rc);
        ScreenToClient(rc);
        m_grid.Create(rc, this, IDC_STATIC_GRID);
        m_grid.SetTheme(6);
        m_grid.ShowHelp(FALSE);
        CXTPPropertyGridItem* category = m_grid.InsertCategory(0, u"基本信息");
        const char16_t* rows[][2] = {{u"名称", u"镀锌钢板"},
                                     {u"缩写", u"DXGB"},
                                     {u"密度(kg/m³)", u"7850"},
                                     {u"粗糙度(mm)", u"0.15"}};
        // Counts up with the loop, so each row goes in behind the one before and the grid keeps
        // the order of the array.
        int i = 0;
        for (const auto& row : rows) {
            CXTPPropertyGridItem* item =
                category->InsertChildItem(i++, new CXTPPropertyGridItem(row[0], row[1]));
            item->SetReadOnly(TRUE);
        }
        category->Expand();
        return TRUE;
    }
};

class CSampleDialog : public CDialog {
public:
    CSampleDialog() : CDialog(IDD_PIPELIB_MANAGE) {}
    CButtonToolBar m_toolBar;
    CSamplePage m_page;
    // Declared before the tree and therefore destroyed after it, so the list outlives the tree
    // that shows its images.
    CImageList m_images;
    CTreeCtrl m_tree;

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        CDialog::DoDataExchange(pDX);
        DDX_Control(pDX, IDC_TREE_PIPELIB, m_tree);
    }
    BOOL OnInitDialog() override {
        // Comes first because the code below already works with m_tree, which the data exchange
        // attaches to the control of the template.
        CDialog::OnInitDialog();
        CRect dialog, tree;
        GetWindowRect(dialog);
        ScreenToClient(dialog);
        m_tree.GetWindowRect(tree);
        ScreenToClient(tree);
        // The page fills the space right of the tree, at the same height, with 5 pixels between
        // them and 20 left free at the dialog's edge. With the tree ending at 200 and the dialog
        // at 600, it runs from 205 to 580. If creation fails, the test's check of the page's
        // window reports it.
        if (m_page.Create(IDD_PAGE_PIPELIB_PROP, this)) {
            m_page.ShowWindow(SW_SHOW);
            m_page.MoveWindow(CRect(tree.right + 5, tree.top, dialog.right - 20, tree.bottom));
        }
        m_images.Create(IDB_PIPELIB_TREE, 16, 1, RGB(0, 128, 128));
        m_tree.SetImageList(&m_images, TVSIL_NORMAL);

        CRect bar;
        GetDlgItem(IDC_STATIC_TOOLBAR)->GetWindowRect(bar);
        ScreenToClient(bar);
        m_toolBar.CreateEx(WS_EX_STATICEDGE, u"Static", u"", WS_CHILD | SS_NOTIFY | SS_CENTERIMAGE,
                           bar, this, IDC_STATIC_TOOLBAR);
        m_toolBar.m_hWndTarget = m_hWnd;
        m_toolBar.LoadImageStrip(IDB_PIPELIB_TOOLBAR, 16, 16, 0);
        m_toolBar.AddButton(0, u"", WM_USER + 1000);
        m_toolBar.AddButton(1, u"", WM_USER + 1002);
        m_toolBar.AddButton(2, u"", WM_USER + 1003);
        // A button is addressed by the command id given to AddButton and not by its position: this
        // is the third button, image 2.
        m_toolBar.EnableButton(WM_USER + 1003, FALSE);
        m_toolBar.ShowWindow(SW_SHOW);

        // The two numbers are the images for the normal and the selected state. Top-level items
        // use the same one for both; the others change when selected.
        HTREEITEM sys = m_tree.InsertItem(u"系统材料", 4, 4);
        HTREEITEM user = m_tree.InsertItem(u"用户材料", 5, 5);
        HTREEITEM duct = m_tree.InsertItem(u"风管管材", 0, 1, sys);
        m_tree.InsertItem(u"镀锌钢板", 2, 3, duct);
        m_tree.InsertItem(u"不锈钢板", 2, 3, duct);
        m_tree.InsertItem(u"保温材料", 0, 1, sys);
        HTREEITEM userDuct = m_tree.InsertItem(u"风管管材", 0, 1, user);
        HTREEITEM mine = m_tree.InsertItem(u"自定义钢板", 2, 3, userDuct);
        m_tree.InsertItem(u"保温材料", 0, 1, user);
        // Expanding comes after the insertions, since an item without children has nothing to
        // open.
        m_tree.Expand(sys, TVE_EXPAND);
        m_tree.Expand(duct, TVE_EXPAND);
        m_tree.Expand(user, TVE_EXPAND);
        m_tree.Expand(userDuct, TVE_EXPAND);
        m_tree.SelectItem(mine);
        m_tree.SetFocus();
        // FALSE says that the focus has been set here; with TRUE the dialog would move it to its
        // first control.
        return FALSE;
    }
};

class ScreenshotTest : public kes::testing::GuiTest {
protected:
    // Lives in the fixture, so it is in place before the test builds its dialog and is released
    // after the dialog is gone.
    CScopedResourceHandle m_resources{&kes::resources::ModuleResources()};
};

TEST_F(ScreenshotTest, SampleLibraryDialog) {
    CSampleDialog dlg;
    std::string path;
    kes::testing::DriveNextModal([&](CDialog& d) {
        ASSERT_NE(dlg.m_page.GetSafeHwnd(), nullptr);
        ASSERT_NE(dlg.m_toolBar.GetSafeHwnd(), nullptr);
        path = kes::testing::SaveScreenshot(d, "sample_library_dialog");
        EXPECT_TRUE(kes::testing::PressButton(d, IDOK));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Stops here without a path, because file_size throws for a file that does not exist. The size
    // is only a floor against an empty picture; what it shows is judged by eye.
    ASSERT_FALSE(path.empty());
    EXPECT_GT(std::filesystem::file_size(path), 1000U);
}

}  // namespace
