// The library dialog's search field: above the tree, it filters both roots as the user types,
// and the keys of the dialog (Ctrl+F to the field, Escape clears it, Delete, F2 and Ctrl+D
// in the tree).

#include "kes/resources/ResourceIds.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/ui/CDlgPipeLibManage.h"

namespace {

const char16_t* const kFindCue = u"查找名称或缩写";
// As high as the dialog's buttons; the tree gives up that much and a small gap.
constexpr int kFindHeightDlu = 14;
constexpr int kFindGap = 3;

CRect ClientRectOf(CWnd& dialog, CWnd& control) {
    CRect rc;
    control.GetWindowRect(rc);
    dialog.ScreenToClient(rc);
    return rc;
}

}  // namespace

void CDlgPipeLibManage::CreateFindField() {
    if (m_treeLib.GetSafeHwnd() == nullptr) return;
    CRect rcTree = ClientRectOf(*this, m_treeLib);
    CRect rcHeight(0, 0, 0, kFindHeightDlu);
    MapDialogRect(rcHeight);
    const CRect rcField(rcTree.left, rcTree.top, rcTree.right, rcTree.top + rcHeight.Height());
    if (!m_editFind.CreateEx(WS_EX_CLIENTEDGE, u"Edit", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                             rcField, this, IDC_EDIT_FIND)) {
        return;  // the dialog works without a search
    }
    m_editFind.SetCueBanner(kFindCue);
    rcTree.top = rcField.bottom + kFindGap;
    m_treeLib.MoveWindow(rcTree, TRUE);
}

void CDlgPipeLibManage::PlaceFindField() {
    if (m_editFind.GetSafeHwnd() == nullptr || m_treeLib.GetSafeHwnd() == nullptr) return;
    const CRect rcTree = ClientRectOf(*this, m_treeLib);
    const CRect rcField = ClientRectOf(*this, m_editFind);
    const int nBottom = rcTree.top - kFindGap;
    const CRect rcPlace(rcTree.left, nBottom - rcField.Height(), rcTree.right, nBottom);
    if (rcPlace != rcField) m_editFind.MoveWindow(rcPlace, TRUE);
}

void CDlgPipeLibManage::OnChangeFind() {
    CString strText;
    m_editFind.GetWindowText(strText);
    if (strText == m_strFind) return;
    m_strFind = strText;
    RefillTree();
}

void CDlgPipeLibManage::RefillTree() {
    HTREEITEM hTypeNode = nullptr;
    HTREEITEM hMaterialNode = nullptr;
    const bool bUserSide = GetSelNodes(hTypeNode, hMaterialNode);
    CMaterialLibItem* pKeep = MaterialOf(hMaterialNode);
    m_treeLib.DeleteAllItems();
    HTREEITEM hKept = FillTreeNodes(pKeep, bUserSide);
    // A material the search no longer shows is let go, as at the opening.
    m_treeLib.SelectItem(hKept != nullptr ? hKept : m_hUserRoot);
}

BOOL CDlgPipeLibManage::PreTranslateMessage(MSG* pMsg) {
    if (pMsg == nullptr || pMsg->message != WM_KEYDOWN) return CDialog::PreTranslateMessage(pMsg);
    const int nKey = static_cast<int>(pMsg->wParam);
    const bool bControl = GetKeyState(VK_CONTROL) < 0;
    const bool bInField =
        m_editFind.GetSafeHwnd() != nullptr && pMsg->hwnd == m_editFind.GetSafeHwnd();
    const bool bInTree =
        m_treeLib.GetSafeHwnd() != nullptr && pMsg->hwnd == m_treeLib.GetSafeHwnd();

    if (bControl && nKey == 'F' && m_editFind.GetSafeHwnd() != nullptr) {
        m_editFind.SetFocus();
        m_editFind.SetSel(0, -1);
        return TRUE;
    }
    if (nKey == VK_ESCAPE && bInField) {
        CString strText;
        m_editFind.GetWindowText(strText);
        if (strText.IsEmpty()) return FALSE;  // Escape cancels the dialog as anywhere else
        m_editFind.SetWindowText(CString());
        return TRUE;
    }
    if (!m_bEdit) return FALSE;
    if (bControl && nKey == 'D') {
        SendMessage(kMsgDuplicateMaterial);
        return TRUE;
    }
    // In the tree only: the search field has Delete for its text.
    if (bInTree && !bControl) {
        if (nKey == VK_DELETE && m_toolBar.IsButtonEnabled(kMsgDeleteMaterial)) {
            SendMessage(kMsgDeleteMaterial);
            return TRUE;
        }
        if (nKey == VK_F2 && m_toolBar.IsButtonEnabled(kMsgEditMaterial)) {
            SendMessage(kMsgEditMaterial);
            return TRUE;
        }
    }
    return FALSE;
}
