// The library dialog's search field: above the tree, it filters both roots as the user types,
// and the keys of the dialog (Ctrl+F to the field, Escape clears it, Delete, F2 and Ctrl+D
// in the tree).

#include <algorithm>
#include <string>

#include "kes/resources/ResourceIds.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialMatch.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/ui/CDlgPipeLibManage.h"
#include "LibraryDialogTexts.h"
#include "LibraryTreeImages.h"
#include "kes/ui/GlobalWinTypes.h"

using namespace kesmaterial::ui;

namespace {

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
    // Every keystroke matches the whole catalogue afresh, through the texts each type keeps
    // for searches, so that a material renamed meanwhile is found or left out as it is now.
    m_strFind = strText;
    m_pShownBeyondSearch = nullptr;
    RefillTree();
}

void CDlgPipeLibManage::KeepSearchTrue(CMaterialLibItem* pMade) {
    if (m_strFind.IsEmpty()) {
        m_pShownBeyondSearch = nullptr;
        return;
    }
    if (pMade != nullptr) m_pShownBeyondSearch = pMade;
    HTREEITEM hSelected = m_treeLib.GetSelectedItem();
    ApplySearch(nullptr, true, false);
    // The made material, wherever the search put it, is shown with its type, open.
    HTREEITEM hMade = nullptr;
    for (HTREEITEM hType = m_treeLib.GetChildItem(m_hUserRoot, CTreeCtrl::kWithHidden);
         hType != nullptr && hMade == nullptr && m_pShownBeyondSearch != nullptr;
         hType = m_treeLib.GetNextSiblingItem(hType, CTreeCtrl::kWithHidden)) {
        CMaterialTypeItem* pType = TypeOf(hType);
        if (pType == nullptr) continue;
        for (HTREEITEM h = m_treeLib.GetChildItem(hType, CTreeCtrl::kWithHidden); h != nullptr;
             h = m_treeLib.GetNextSiblingItem(h, CTreeCtrl::kWithHidden)) {
            if (pType->MaterialOf(m_treeLib.GetItemData(h)) != m_pShownBeyondSearch) continue;
            m_treeLib.SetItemHidden(h, FALSE);
            m_treeLib.SetItemHidden(hType, FALSE);
            m_treeLib.Expand(hType, TVE_EXPAND);
            hMade = h;
            break;
        }
    }
    const auto shown = [this](HTREEITEM h) {
        for (; h != nullptr; h = m_treeLib.GetParentItem(h))
            if (m_treeLib.IsItemHidden(h)) return false;
        return true;
    };
    // The made material is selected; else the selection stays while it is shown, and goes
    // to the user root, as at the opening, when the search hid it.
    if (pMade != nullptr && hMade != nullptr)
        m_treeLib.SelectItem(hMade);
    else if (hSelected != nullptr && shown(hSelected))
        m_treeLib.SelectItem(hSelected);
    else
        m_treeLib.SelectItem(m_hUserRoot);
    UpdateArrangeButtons(m_treeLib.GetSelectedItem());
}

void CDlgPipeLibManage::RefillTree() {
    HTREEITEM hTypeNode = nullptr;
    HTREEITEM hMaterialNode = nullptr;
    const bool bUserSide = GetSelNodes(hTypeNode, hMaterialNode);
    HTREEITEM hKept = ApplySearch(MaterialOf(hMaterialNode), bUserSide, true);
    // A material the search no longer shows is let go, as at the opening.
    m_treeLib.SelectItem(hKept != nullptr ? hKept : m_hUserRoot);
    // The siblings shown have changed, and with them what up and down can do.
    UpdateArrangeButtons(m_treeLib.GetSelectedItem());
}

HTREEITEM CDlgPipeLibManage::ApplySearch(CMaterialLibItem* pFind, bool bUserSide, bool bLayOut) {
    CMaterialMatch match(m_strFind);
    const bool bSearching = !match.IsEmpty();
    HTREEITEM hSelected = m_treeLib.GetSelectedItem();
    HTREEITEM hSelectedType = hSelected != nullptr ? m_treeLib.GetParentItem(hSelected) : nullptr;
    HTREEITEM hFound = nullptr;
    for (HTREEITEM hRoot = m_treeLib.GetRootItem(); hRoot != nullptr;
         hRoot = m_treeLib.GetNextSiblingItem(hRoot)) {
        const bool bSys = hRoot != m_hUserRoot;
        for (HTREEITEM hType = m_treeLib.GetChildItem(hRoot, CTreeCtrl::kWithHidden);
             hType != nullptr;
             hType = m_treeLib.GetNextSiblingItem(hType, CTreeCtrl::kWithHidden)) {
            CMaterialTypeItem* pType = TypeOf(hType);
            if (pType == nullptr) continue;
            const int nShown = SyncTypeNode(hType, *pType, bSys, match,
                                            bSys != bUserSide ? pFind : nullptr, hFound);
            m_treeLib.SetItemHidden(hType, bSearching && nShown == 0 ? TRUE : FALSE);
            // Matches are shown open; without a search the types are closed as at the opening,
            // but the one that holds the selection.
            if (bSearching && nShown > 0)
                m_treeLib.Expand(hType, TVE_EXPAND);
            else if (bLayOut && !bSearching && hType != hSelectedType)
                m_treeLib.Expand(hType, TVE_COLLAPSE);
        }
    }
    return hFound;
}

int CDlgPipeLibManage::SyncTypeNode(HTREEITEM hTypeNode, CMaterialTypeItem& type, bool bSys,
                                    CMaterialMatch& match, CMaterialLibItem* pFind,
                                    HTREEITEM& hFound) {
    const bool bSearching = !match.IsEmpty();
    const int nCount = type.GetCount(bSys);
    const std::size_t nItems = static_cast<std::size_t>(std::max(nCount, 0));
    // The catalogue alone is looked at first, through the texts the type keeps for searches:
    // a type without a match is hidden whole and its nodes are left as they are (they are
    // brought in line when a search shows the type again).
    if (!bSearching)
        m_vecMatched.assign(nItems, 1);
    else if (!match.MatchList(type, bSys, m_vecMatched))
        return 0;
    // Usually the nodes are in line with the catalogue: each one shown or hidden in one go.
    // A node is compared by the material its handle finds, so that a node whose material is
    // gone is out of line even where a new material took the old one's memory; the materials
    // themselves are not read.
    m_vecItemData.resize(nItems);
    for (std::size_t j = 0; j < nItems; ++j)
        m_vecItemData[j] = reinterpret_cast<DWORD_PTR>(type.GetItem(static_cast<int>(j), bSys));
    const auto materialOfNode = [&type](DWORD_PTR nodeData) {
        return reinterpret_cast<DWORD_PTR>(type.MaterialOf(nodeData));
    };
    if (m_treeLib.ShowChildrenIfData(hTypeNode, m_vecItemData, m_vecMatched, materialOfNode) !=
        FALSE) {
        int nShownNow = 0;
        bool bFindShown = false;
        for (std::size_t j = 0; j < nItems; ++j) {
            if (m_vecMatched[j] == 0) continue;
            ++nShownNow;
            bFindShown = bFindShown || m_vecItemData[j] == reinterpret_cast<DWORD_PTR>(pFind);
        }
        if (bFindShown) {
            for (HTREEITEM h = m_treeLib.GetChildItem(hTypeNode); h != nullptr;
                 h = m_treeLib.GetNextSiblingItem(h)) {
                if (type.MaterialOf(m_treeLib.GetItemData(h)) == pFind) {
                    hFound = h;
                    break;
                }
            }
        }
        return nShownNow;
    }
    int nShown = 0;
    const auto show = [&](HTREEITEM hNode, CMaterialLibItem* pItem, int j) {
        const bool bShow = m_vecMatched[static_cast<std::size_t>(j)] != 0;
        m_treeLib.SetItemHidden(hNode, bShow ? FALSE : TRUE);
        if (!bShow) return;
        ++nShown;
        if (pItem == pFind) hFound = hNode;
    };
    // The nodes in line with the catalogue stay; the first one out of line and all after it
    // are made again from the catalogue (after a move, an import, a duplicate).
    HTREEITEM hChild = m_treeLib.GetChildItem(hTypeNode, CTreeCtrl::kWithHidden);
    int j = 0;
    for (; j < nCount; ++j) {
        CMaterialLibItem* pItem = type.GetItem(j, bSys);
        if (pItem == nullptr) continue;
        if (hChild == nullptr || type.MaterialOf(m_treeLib.GetItemData(hChild)) != pItem) break;
        show(hChild, pItem, j);
        hChild = m_treeLib.GetNextSiblingItem(hChild, CTreeCtrl::kWithHidden);
    }
    while (hChild != nullptr) {
        HTREEITEM hNext = m_treeLib.GetNextSiblingItem(hChild, CTreeCtrl::kWithHidden);
        m_treeLib.DeleteItem(hChild);
        hChild = hNext;
    }
    for (; j < nCount; ++j) {
        CMaterialLibItem* pItem = type.GetItem(j, bSys);
        if (pItem == nullptr) continue;
        HTREEITEM hNode = m_treeLib.InsertItem(pItem->GetMaterialName(), kImageMaterial,
                                               kImageMaterialSelected, hTypeNode, TVI_LAST);
        m_treeLib.SetItemData(hNode, type.HandleOf(pItem));
        show(hNode, pItem, j);
    }
    // What the search reads of the list, made while its materials are fresh in the cache
    // rather than at the first keystroke.
    CMaterialMatch::PrepareList(type, bSys);
    return nShown;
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
    // Everywhere in the dialog: the search field keeps no undo of its own.
    if (bControl && (nKey == 'Z' || nKey == 'Y')) {
        const bool bRedo = nKey == 'Y' || GetKeyState(VK_SHIFT) < 0;
        SendMessage(bRedo ? kMsgRedo : kMsgUndo);
        return TRUE;
    }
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
