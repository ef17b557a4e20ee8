#include "kesmaterial/ui/CDlgPipeLibManage.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "kes/resources/ResourceIds.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/CMaterialMerge.h"
#include "kesmaterial/CMaterialMatch.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "LibraryDialogTexts.h"
#include "LibraryTreeImages.h"
#include "LibraryUndoHistory.h"
#include "kes/ui/GlobalWinTypes.h"

IMPLEMENT_DYNAMIC(CDlgPipeLibManage, CDialog)

BEGIN_MESSAGE_MAP(CDlgPipeLibManage, CDialog)
ON_MESSAGE(CDlgPipeLibManage::kMsgNewMaterial, &CDlgPipeLibManage::OnNewMaterial)
ON_MESSAGE(CDlgPipeLibManage::kMsgEditMaterial, &CDlgPipeLibManage::OnEditMaterial)
ON_MESSAGE(CDlgPipeLibManage::kMsgDeleteMaterial, &CDlgPipeLibManage::OnDeleteMaterial)
ON_MESSAGE(CDlgPipeLibManage::kMsgDuplicateMaterial, &CDlgPipeLibManage::OnDuplicateMaterial)
ON_MESSAGE(CDlgPipeLibManage::kMsgMoveUp, &CDlgPipeLibManage::OnMoveUp)
ON_MESSAGE(CDlgPipeLibManage::kMsgMoveDown, &CDlgPipeLibManage::OnMoveDown)
ON_MESSAGE(CDlgPipeLibManage::kMsgUndo, &CDlgPipeLibManage::OnUndo)
ON_MESSAGE(CDlgPipeLibManage::kMsgRedo, &CDlgPipeLibManage::OnRedo)
ON_EN_CHANGE(IDC_EDIT_FIND, &CDlgPipeLibManage::OnChangeFind)
ON_NOTIFY(TVN_SELCHANGED, IDC_TREE_PIPELIB, &CDlgPipeLibManage::OnSelchangedTree)
ON_NOTIFY(NM_RCLICK, IDC_TREE_PIPELIB, &CDlgPipeLibManage::OnRclickTree)
ON_BN_CLICKED(IDOK, &CDlgPipeLibManage::OnBnClickedOk)
ON_WM_SIZE()
ON_WM_GETMINMAXINFO()
ON_NOTIFY(SBN_DRAGGED, IDC_SPLITTER_PIPELIB, &CDlgPipeLibManage::OnSplitterDragged)
ON_NOTIFY(NM_DBLCLK, IDC_TREE_PIPELIB, &CDlgPipeLibManage::OnDblclkTree)
ON_MESSAGE(WM_TIMER, &CDlgPipeLibManage::OnTimerMessage)
END_MESSAGE_MAP()

namespace {

using namespace kesmaterial::ui;

// The narrowest tree and page the divider leaves, in dialog units.
constexpr int kMinTreeWidthDlu = 40;
constexpr int kMinPageWidthDlu = 100;

CRect ClientRectOf(CWnd& dialog, CWnd& control) {
    CRect rc;
    control.GetWindowRect(rc);
    dialog.ScreenToClient(rc);
    return rc;
}

// A control's window rectangle in the dialog's client coordinates, with each edge moved by
// its delta, repainted there. A control without a window stays as it is.
void MoveEdges(CWnd& dialog, CWnd* pControl, int dLeft, int dTop, int dRight, int dBottom) {
    if (pControl == nullptr || pControl->GetSafeHwnd() == nullptr) return;
    CRect rc = ClientRectOf(dialog, *pControl);
    rc.left += dLeft;
    rc.top += dTop;
    rc.right += dRight;
    rc.bottom += dBottom;
    pControl->MoveWindow(rc, TRUE);
}

}  // namespace

CDlgPipeLibManage::CDlgPipeLibManage(CWnd* pParent)
    : CDialog(IDD_PIPELIB_MANAGE, pParent),
      m_pUndo(std::make_unique<kesmaterial::ui::LibraryUndoHistory>()) {}

CDlgPipeLibManage::~CDlgPipeLibManage() = default;

void CDlgPipeLibManage::SetData(CMaterialManage* pManage, CMaterialLibItem* pItem, bool bEdit) {
    m_pManage = pManage;
    m_pCurItem = pItem;
    m_bEdit = bEdit;
}

void CDlgPipeLibManage::SetTypeFilter(CString strType) { m_strTypeFilter = strType; }

CMaterialLibItem* CDlgPipeLibManage::GetCurItem() { return m_pCurItem; }

void CDlgPipeLibManage::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TREE_PIPELIB, m_treeLib);
}

BOOL CDlgPipeLibManage::OnInitDialog() {
    CDialog::OnInitDialog();
    m_arrOldName.RemoveAll();
    m_arrNewName.RemoveAll();
    CreateFindField();  // takes the top of the tree's place, before the page is measured

    // Resizable from the template's size up: OnSize keeps the layout for any larger size.
    CRect rcStart;
    GetWindowRect(rcStart);
    m_sizeMinTrack = rcStart.Size();
    ModifyStyle(0, WS_THICKFRAME);

    // The page fills the space right of the tree.
    CRect rcDialog;
    CRect rcTree;
    GetWindowRect(rcDialog);
    ScreenToClient(rcDialog);
    m_treeLib.GetWindowRect(rcTree);
    ScreenToClient(rcTree);
    const CRect rcPage(rcTree.right + 5, rcTree.top, rcDialog.right - 20, rcTree.bottom);
    m_pageProp.Create(IDD_PAGE_PIPELIB_PROP, this);
    if (m_pageProp.GetSafeHwnd() != nullptr) {
        m_pageProp.ShowWindow(SW_SHOW);
        m_pageProp.MoveWindow(rcPage, TRUE);
    }
    // The divider fills the gap between the tree and the page.
    m_splitter.Create(CRect(rcTree.right, rcTree.top, rcPage.left, rcTree.bottom), this,
                      IDC_SPLITTER_PIPELIB);

    m_imageList.Create(IDB_PIPELIB_TREE, 16, 1, RGB(0, 128, 128));
    m_treeLib.SetImageList(&m_imageList, TVSIL_NORMAL);

    // The toolbar takes the place of its hidden frame.
    CRect rcBar;
    if (CWnd* pFrame = GetDlgItem(IDC_STATIC_TOOLBAR)) {
        pFrame->GetWindowRect(rcBar);
        ScreenToClient(rcBar);
    }
    // A stop of the Tab key, whose buttons the key then goes through.
    DWORD dwBarStyle = WS_CHILD | WS_TABSTOP | SS_NOTIFY | SS_CENTERIMAGE;
    if (IsWindowVisible()) dwBarStyle |= WS_VISIBLE;
    if (!m_toolBar.CreateEx(WS_EX_STATICEDGE, u"Static", u"", dwBarStyle, rcBar, this,
                            IDC_STATIC_TOOLBAR)) {
        return FALSE;
    }
    m_toolBar.m_hWndTarget = m_hWnd;
    m_toolBar.LoadImageStrip(IDB_PIPELIB_TOOLBAR, 16, 16, 0);
    m_toolBar.AddButton(0, u"", kMsgNewMaterial);
    m_toolBar.AddButton(1, u"", kMsgEditMaterial);
    m_toolBar.AddButton(2, u"", kMsgDeleteMaterial);
    AddArrangeButtons();
    AddUndoButtons();
    if (IsWindowEnabled()) m_toolBar.EnableWindow(TRUE);
    m_toolBar.ShowWindow(m_bEdit ? SW_SHOW : SW_HIDE);
    // Tab goes as the eye does: the search field, the tree under it, the toolbar under that,
    // the page, then the buttons. The toolbar's frame goes along ahead of it, so that its id
    // still finds the frame.
    if (m_editFind.GetSafeHwnd() != nullptr) {
        m_editFind.SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        m_treeLib.SetWindowPos(&m_editFind, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
    if (CWnd* pFrame = GetDlgItem(IDC_STATIC_TOOLBAR); pFrame != nullptr && pFrame != &m_toolBar) {
        pFrame->SetWindowPos(&m_treeLib, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        m_toolBar.SetWindowPos(pFrame, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
    if (m_pageProp.GetSafeHwnd() != nullptr)
        m_pageProp.SetWindowPos(&m_toolBar, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

    FillTree();
    UpdateSelection();

    // Moving the selection away and back runs the selection handler over the node FillTree
    // selected, which sets the buttons for it.
    HTREEITEM hSelected = m_treeLib.GetSelectedItem();
    m_treeLib.SelectItem(m_treeLib.GetRootItem());
    if (hSelected != nullptr) m_treeLib.SelectItem(hSelected);
    StartFollowing();
    // The dialog opens with the focus in the tree (FillTree), as before the search field
    // came first in the Tab order; Ctrl+F reaches the field.
    return FALSE;
}

void CDlgPipeLibManage::FillTree() {
    FillTreeNodes(nullptr, false);
    m_treeLib.SelectItem(m_hUserRoot);
    m_treeLib.SetFocus();
}

HTREEITEM CDlgPipeLibManage::FillTreeNodes(CMaterialLibItem* pFind, bool bUserSide) {
    m_pShownBeyondSearch = nullptr;  // the catalogue may be another one
    HTREEITEM hSystemRoot = m_treeLib.InsertItem(kSystemRootText, kImageSystemRoot,
                                                 kImageSystemRoot, TVI_ROOT, TVI_LAST);
    m_hUserRoot =
        m_treeLib.InsertItem(kUserRootText, kImageUserRoot, kImageUserRoot, TVI_ROOT, TVI_LAST);
    // Every type on both sides; the search hides what it leaves out (ApplySearch).
    for (int i = 0; m_pManage != nullptr && i < m_pManage->GetCount(); ++i) {
        CMaterialTypeItem* pType = m_pManage->GetItem(i);
        if (pType == nullptr) continue;
        const CString strTypeName = pType->GetTypeName();
        if (!m_strTypeFilter.IsEmpty() && strTypeName != m_strTypeFilter) continue;
        for (HTREEITEM hRoot : {hSystemRoot, m_hUserRoot}) {
            HTREEITEM hTypeNode = m_treeLib.InsertItem(strTypeName, kImageTypeClosed,
                                                       kImageTypeOpen, hRoot, TVI_LAST);
            m_treeLib.SetItemData(hTypeNode, reinterpret_cast<DWORD_PTR>(pType));
        }
    }
    HTREEITEM hFound = ApplySearch(pFind, bUserSide, true);
    m_treeLib.Expand(hSystemRoot, TVE_EXPAND);
    m_treeLib.Expand(m_hUserRoot, TVE_EXPAND);
    return hFound;
}

bool CDlgPipeLibManage::GetSelNodes(HTREEITEM& hTypeNode, HTREEITEM& hMaterialNode) {
    hTypeNode = nullptr;
    hMaterialNode = nullptr;
    HTREEITEM hSelected = m_treeLib.GetSelectedItem();
    if (hSelected == nullptr) return false;
    HTREEITEM hParent = m_treeLib.GetParentItem(hSelected);
    if (hParent == nullptr) return false;  // a root
    if (m_treeLib.GetParentItem(hParent) != nullptr) {
        hTypeNode = hParent;
        hMaterialNode = hSelected;
    } else {
        hTypeNode = hSelected;
    }
    return m_treeLib.GetParentItem(hTypeNode) == m_hUserRoot;
}

CMaterialTypeItem* CDlgPipeLibManage::TypeOf(HTREEITEM hTypeNode) const {
    if (hTypeNode == nullptr) return nullptr;
    return reinterpret_cast<CMaterialTypeItem*>(m_treeLib.GetItemData(hTypeNode));
}

// A material node's item data holds its material's handle.
static_assert(sizeof(DWORD_PTR) >= sizeof(std::uint64_t));

CMaterialLibItem* CDlgPipeLibManage::MaterialOf(HTREEITEM hMaterialNode) const {
    if (hMaterialNode == nullptr) return nullptr;
    CMaterialTypeItem* pType = TypeOf(m_treeLib.GetParentItem(hMaterialNode));
    return pType != nullptr ? pType->MaterialOf(m_treeLib.GetItemData(hMaterialNode)) : nullptr;
}

void CDlgPipeLibManage::ShowSelProp(HTREEITEM hTypeNode, HTREEITEM hMaterialNode) {
    CMaterialTypeItem* pType = TypeOf(hTypeNode);
    CMaterialLibItem* pItem = MaterialOf(hMaterialNode);
    // Only a material changes what the page shows; system and user alike are read-only here.
    if (pItem != nullptr && m_pageProp.GetSafeHwnd() != nullptr)
        m_pageProp.ShowMaterial(pType, pItem, true);
}

void CDlgPipeLibManage::UpdateSelection() {
    HTREEITEM hTypeNode = nullptr;
    HTREEITEM hMaterialNode = nullptr;
    GetSelNodes(hTypeNode, hMaterialNode);
    ShowSelProp(hTypeNode, hMaterialNode);
    m_pCurItem = MaterialOf(hMaterialNode);
}

void CDlgPipeLibManage::OnSelchangedTree(NMHDR* pNMHDR, LRESULT* pResult) {
    const auto* pNMTreeView = reinterpret_cast<const NMTREEVIEW*>(pNMHDR);
    HTREEITEM hNew = pNMTreeView != nullptr ? pNMTreeView->itemNew.hItem : nullptr;

    bool bNew = false;
    bool bEdit = false;
    bool bDelete = false;
    HTREEITEM hParent = hNew != nullptr ? m_treeLib.GetParentItem(hNew) : nullptr;
    if (hParent != nullptr) {
        HTREEITEM hGrandParent = m_treeLib.GetParentItem(hParent);
        if (hGrandParent == nullptr) {
            // A type node: new works on the user side only.
            bNew = m_treeLib.GetItemText(hParent) == CString(kUserRootText);
        } else if (m_treeLib.GetItemText(hGrandParent) == CString(kUserRootText)) {
            bNew = bEdit = bDelete = true;  // a user material
        }
    }
    m_toolBar.EnableButton(kMsgNewMaterial, bNew ? TRUE : FALSE);
    m_toolBar.EnableButton(kMsgEditMaterial, bEdit ? TRUE : FALSE);
    m_toolBar.EnableButton(kMsgDeleteMaterial, bDelete ? TRUE : FALSE);
    UpdateArrangeButtons(hNew);

    UpdateSelection();
    if (pResult != nullptr) *pResult = 0;
}

void CDlgPipeLibManage::OnSize(UINT nType, int cx, int cy) {
    CDialog::OnSize(nType, cx, cy);
    // The first notification comes while the window is made, before the tree is bound: it
    // only records the template's size, against which the later ones are measured.
    if (m_treeLib.GetSafeHwnd() != nullptr && cx > 0) {
        const int dx = cx - m_nLastCx;
        const int dy = cy - m_nLastCy;
        // A tree widened in a large dialog gives way first when the dialog gets smaller, so
        // that the page keeps its least width.
        if (dx < 0 && m_pageProp.GetSafeHwnd() != nullptr) {
            const int pageWidth = ClientRectOf(*this, m_pageProp).Width() + dx;
            if (pageWidth < MinPageWidth()) MoveDivider(pageWidth - MinPageWidth());
        }
        MoveEdges(*this, &m_treeLib, 0, 0, 0, dy);
        MoveEdges(*this, &m_toolBar, 0, dy, 0, dy);
        MoveEdges(*this, &m_pageProp, 0, 0, dx, dy);
        MoveEdges(*this, GetDlgItem(IDOK), dx, dy, dx, dy);
        MoveEdges(*this, GetDlgItem(IDCANCEL), dx, dy, dx, dy);
        MoveEdges(*this, GetDlgItem(IDC_STATIC_TOOLBAR), 0, dy, 0, dy);
        MoveEdges(*this, GetDlgItem(IDC_STATIC_PAGE), 0, 0, dx, dy);
        MoveEdges(*this, &m_splitter, 0, 0, 0, dy);
        PlaceFindField();
    }
    m_nLastCx = cx;
    m_nLastCy = cy;
}

void CDlgPipeLibManage::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
    if (lpMMI == nullptr || m_sizeMinTrack.cx <= 0) return;
    lpMMI->ptMinTrackSize.x = m_sizeMinTrack.cx;
    lpMMI->ptMinTrackSize.y = m_sizeMinTrack.cy;
}

std::vector<CWnd*> CDlgPipeLibManage::TreeColumn() {
    return {&m_treeLib, &m_toolBar, GetDlgItem(IDC_STATIC_TOOLBAR)};
}

std::vector<CWnd*> CDlgPipeLibManage::PageColumn() {
    return {&m_pageProp, GetDlgItem(IDC_STATIC_PAGE)};
}

int CDlgPipeLibManage::MinPageWidth() const {
    CRect rcMinPage(0, 0, kMinPageWidthDlu, 0);
    MapDialogRect(rcMinPage);
    return rcMinPage.Width();
}

void CDlgPipeLibManage::MoveDivider(int dx) {
    if (m_treeLib.GetSafeHwnd() == nullptr || m_pageProp.GetSafeHwnd() == nullptr) return;
    CRect rcMinTree(0, 0, kMinTreeWidthDlu, 0);
    MapDialogRect(rcMinTree);
    const int minTree = rcMinTree.Width();
    const int minPage = MinPageWidth();
    const int treeWidth = ClientRectOf(*this, m_treeLib).Width();
    const int pageWidth = ClientRectOf(*this, m_pageProp).Width();
    // The page keeps its width before the tree does.
    dx = std::min(std::max(dx, minTree - treeWidth), pageWidth - minPage);
    if (dx == 0) return;
    for (CWnd* pControl : TreeColumn()) MoveEdges(*this, pControl, 0, 0, dx, 0);
    MoveEdges(*this, &m_splitter, dx, 0, dx, 0);
    for (CWnd* pControl : PageColumn()) MoveEdges(*this, pControl, dx, 0, 0, 0);
    PlaceFindField();
}

void CDlgPipeLibManage::OnSplitterDragged(NMHDR* pNMHDR, LRESULT* pResult) {
    const auto* pDrag = reinterpret_cast<const NMSPLITTERBAR*>(pNMHDR);
    if (pDrag != nullptr && m_splitter.GetSafeHwnd() != nullptr)
        MoveDivider(pDrag->xLeft - ClientRectOf(*this, m_splitter).left);
    if (pResult != nullptr) *pResult = 0;
}

void CDlgPipeLibManage::OnDblclkTree(NMHDR*, LRESULT* pResult) {
    if (pResult != nullptr) *pResult = 0;
    HTREEITEM hTypeNode = nullptr;
    HTREEITEM hMaterialNode = nullptr;
    const bool bUserSide = GetSelNodes(hTypeNode, hMaterialNode);
    // Elsewhere than on a material the tree opens or closes the node, as it always does.
    if (hMaterialNode == nullptr) return;
    if (pResult != nullptr) *pResult = 1;
    if (!m_bEdit) {
        // Browsing: the material is the choice, as if OK were pressed with it selected.
        SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    } else if (bUserSide) {
        SendMessage(kMsgEditMaterial);
    }
}
