// The library dialog's duplicate, up and down commands, and the toolbar buttons that run them.

#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialMatch.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/CMaterialUndoStep.h"
#include "kesmaterial/MaterialDuplicate.h"
#include "kesmaterial/ui/CDlgPipeLibManage.h"
#include "LibraryUndoHistory.h"
#include "LibraryDialogTexts.h"
#include "kes/ui/GlobalWinTypes.h"

namespace {

// Cells of the toolbar strip 11055.
constexpr int kImageDuplicate = 3;
constexpr int kImageUp = 4;
constexpr int kImageDown = 5;

// Image indexes for nodes in the tree, not the toolbar strip: the 3 here and the 3 of
// kImageDuplicate go to different controls. OnNewMaterial and RefillUserTree pass the same 2 and 3
// as plain numbers, so a change here has to be made there too.
constexpr int kImageMaterial = 2;
constexpr int kImageMaterialSelected = 3;

}  // namespace

void CDlgPipeLibManage::AddArrangeButtons() {
    m_toolBar.AddButton(kImageDuplicate, u"", kMsgDuplicateMaterial);
    m_toolBar.AddButton(kImageUp, u"", kMsgMoveUp);
    m_toolBar.AddButton(kImageDown, u"", kMsgMoveDown);
    m_toolBar.SetButtonToolTip(kMsgNewMaterial, kesmaterial::ui::kTipNew);
    m_toolBar.SetButtonToolTip(kMsgDuplicateMaterial, kesmaterial::ui::kTipDuplicate);
    m_toolBar.SetButtonToolTip(kMsgEditMaterial, kesmaterial::ui::kTipEdit);
    m_toolBar.SetButtonToolTip(kMsgDeleteMaterial, kesmaterial::ui::kTipDelete);
    m_toolBar.SetButtonToolTip(kMsgMoveUp, kesmaterial::ui::kTipMoveUp);
    m_toolBar.SetButtonToolTip(kMsgMoveDown, kesmaterial::ui::kTipMoveDown);
}

// Tells a material by its depth: only a node with a grandparent counts, so a root, a type or no
// selection turns all three buttons off. Duplicate works on both sides of the tree, the moves only
// under the user root. Edit mode is not looked at here; the command handlers check it themselves.
void CDlgPipeLibManage::UpdateArrangeButtons(HTREEITEM hSelected) {
    HTREEITEM hParent = hSelected != nullptr ? m_treeLib.GetParentItem(hSelected) : nullptr;
    HTREEITEM hRoot = hParent != nullptr ? m_treeLib.GetParentItem(hParent) : nullptr;
    const bool bMaterial = hRoot != nullptr;
    const bool bUser = bMaterial && hRoot == m_hUserRoot;
    m_toolBar.EnableButton(kMsgDuplicateMaterial, bMaterial ? TRUE : FALSE);
    // Siblings are the nodes shown. With A, B, C under a user type and A selected, up is off and
    // down is on.
    m_toolBar.EnableButton(
        kMsgMoveUp, bUser && m_treeLib.GetPrevSiblingItem(hSelected) != nullptr ? TRUE : FALSE);
    m_toolBar.EnableButton(
        kMsgMoveDown, bUser && m_treeLib.GetNextSiblingItem(hSelected) != nullptr ? TRUE : FALSE);
}

void CDlgPipeLibManage::ShowNewUserMaterial(CMaterialTypeItem*, CMaterialLibItem* pItem) {
    // The material is the last of its type's user list: it gets its node at the end.
    HTREEITEM hNode = ApplySearch(pItem, true, false);
    if (m_strFind.IsEmpty())
        m_treeLib.SelectItem(hNode);
    else
        KeepSearchTrue(pItem);
}

LRESULT CDlgPipeLibManage::OnDuplicateMaterial(WPARAM, LPARAM) {
    if (!m_bEdit) return 0;
    HTREEITEM hTypeNode = nullptr;
    HTREEITEM hMaterialNode = nullptr;
    GetSelNodes(hTypeNode, hMaterialNode);
    CMaterialTypeItem* pType = TypeOf(hTypeNode);
    CMaterialLibItem* pSource = MaterialOf(hMaterialNode);
    // System materials are the usual originals: any material will do, a type or root not.
    if (pType == nullptr || pSource == nullptr) {
        AfxMessageBox(kesmaterial::ui::kSelectMaterial, MB_OK);
        return 0;
    }
    const kesmaterial::ui::LibraryView before = CurrentView();
    CMaterialLibItem* pCopy = MaterialDuplicate::Duplicate(*pType, *pSource);
    if (pCopy == nullptr) {
        AfxMessageBox(kesmaterial::ui::CannotMakeText(kesmaterial::ui::kCannotDuplicateText),
                      MB_OK);
        return 0;
    }
    ShowNewUserMaterial(pType, pCopy);
    auto pStep = std::make_unique<CMaterialUndoStep>();
    pStep->NoteAdded(*pType, *pCopy);
    RecordCommand(std::move(pStep), before);
    return 0;
}

LRESULT CDlgPipeLibManage::OnMoveUp(WPARAM, LPARAM) {
    MoveSelected(true);
    return 0;
}

LRESULT CDlgPipeLibManage::OnMoveDown(WPARAM, LPARAM) {
    MoveSelected(false);
    return 0;
}

void CDlgPipeLibManage::MoveSelected(bool bUp) {
    if (!m_bEdit) return;
    HTREEITEM hTypeNode = nullptr;
    HTREEITEM hNode = nullptr;
    if (!GetSelNodes(hTypeNode, hNode) || hNode == nullptr) return;
    CMaterialTypeItem* pType = TypeOf(hTypeNode);
    CMaterialLibItem* pItem = MaterialOf(hNode);
    HTREEITEM hNeighbour =
        bUp ? m_treeLib.GetPrevSiblingItem(hNode) : m_treeLib.GetNextSiblingItem(hNode);
    if (pType == nullptr || pItem == nullptr || hNeighbour == nullptr) return;
    // Among the materials shown: a search may hide some between the two, which keep their
    // places in the list.
    const int nTo = pType->GetUserIndex(MaterialOf(hNeighbour));
    if (nTo < 0) return;
    const kesmaterial::ui::LibraryView before = CurrentView();
    auto pStep = std::make_unique<CMaterialUndoStep>();
    pStep->NoteBefore(*pType, *pItem, false);
    if (!pType->MoveUser(pItem, nTo)) return;
    // The one the user moved, where the history could read a swap either way.
    m_arrMoved.push_back(pItem->GetGUID());

    // Right before or after the neighbour, as in the list: the hidden ones keep their places
    // in the tree too.
    HTREEITEM hAfter =
        bUp ? m_treeLib.GetPrevSiblingItem(hNeighbour, CTreeCtrl::kWithHidden) : hNeighbour;
    if (hAfter == nullptr) hAfter = TVI_FIRST;
    m_treeLib.DeleteItem(hNode);
    HTREEITEM hMoved = m_treeLib.InsertItem(pItem->GetMaterialName(), kImageMaterial,
                                            kImageMaterialSelected, hTypeNode, hAfter);
    m_treeLib.SetItemData(hMoved, pType->HandleOf(pItem));
    m_treeLib.SelectItem(hMoved);
    RecordCommand(std::move(pStep), before);
}
