// The library dialog's undo and redo: the toolbar's two buttons and Ctrl+Z / Ctrl+Y take
// back and do again the dialog's own commands since it opened, last first, and put the
// tree, the selection and the page back as they stood.

#include <unordered_set>

#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/CMaterialUndoStep.h"
#include "kesmaterial/ui/CDlgPipeLibManage.h"
#include "LibraryDialogTexts.h"
#include "LibraryUndoHistory.h"
#include "kes/ui/GlobalWinTypes.h"

using kesmaterial::ui::LibraryCommand;
using kesmaterial::ui::LibraryView;

namespace {

// Cells of the toolbar strip 11055.
constexpr int kImageUndo = 6;
constexpr int kImageRedo = 7;

}  // namespace

void CDlgPipeLibManage::AddUndoButtons() {
    m_toolBar.AddButton(kImageUndo, u"", kMsgUndo);
    m_toolBar.AddButton(kImageRedo, u"", kMsgRedo);
    m_toolBar.SetButtonToolTip(kMsgUndo, kesmaterial::ui::kTipUndo);
    m_toolBar.SetButtonToolTip(kMsgRedo, kesmaterial::ui::kTipRedo);
    UpdateUndoButtons();
}

void CDlgPipeLibManage::UpdateUndoButtons() {
    const bool bUndo = m_bEdit && m_pUndo->CanUndo();
    const bool bRedo = m_bEdit && m_pUndo->CanRedo();
    m_toolBar.EnableButton(kMsgUndo, bUndo ? TRUE : FALSE);
    m_toolBar.EnableButton(kMsgRedo, bRedo ? TRUE : FALSE);
}

LibraryView CDlgPipeLibManage::CurrentView() {
    LibraryView view;
    if (HTREEITEM hSelected = m_treeLib.GetSelectedItem()) {
        if (m_treeLib.GetParentItem(hSelected) == nullptr) {
            view.eNode = hSelected == m_hUserRoot ? LibraryView::Node::UserRoot
                                                  : LibraryView::Node::SystemRoot;
        } else {
            HTREEITEM hTypeNode = nullptr;
            HTREEITEM hMaterialNode = nullptr;
            view.bUserSide = GetSelNodes(hTypeNode, hMaterialNode);
            view.pType = TypeOf(hTypeNode);
            view.pItem = MaterialOf(hMaterialNode);
            view.eNode =
                view.pItem != nullptr ? LibraryView::Node::Material : LibraryView::Node::Type;
        }
    }
    if (m_pageProp.GetSafeHwnd() != nullptr) {
        view.pPageType = m_pageProp.GetTypeItem();
        view.pPageItem = m_pageProp.GetMaterial();
    }
    return view;
}

void CDlgPipeLibManage::RecordCommand(std::unique_ptr<CMaterialUndoStep> pStep,
                                      const LibraryView& before, bool bEdit) {
    if (pStep == nullptr) return;
    pStep->NoteAfter();
    if (pStep->IsEmpty()) return;  // an edit confirmed as it was, a move that could not move
    LibraryCommand command;
    command.pStep = std::move(pStep);
    command.before = before;
    command.after = CurrentView();
    command.bEdit = bEdit;
    m_pUndo->Push(std::move(command));
    UpdateUndoButtons();
}

LRESULT CDlgPipeLibManage::OnUndo(WPARAM, LPARAM) {
    // A key while OK's save waits (the buttons are disabled then, the keys not): the save
    // is writing the catalogue the step would change.
    if (!m_bEdit || m_bSaving) return 0;
    if (LibraryCommand* pCommand = m_pUndo->TakeUndo()) ApplyCommand(*pCommand, false);
    return 0;
}

LRESULT CDlgPipeLibManage::OnRedo(WPARAM, LPARAM) {
    // A key while OK's save waits (the buttons are disabled then, the keys not): the save
    // is writing the catalogue the step would change.
    if (!m_bEdit || m_bSaving) return 0;
    if (LibraryCommand* pCommand = m_pUndo->TakeRedo()) ApplyCommand(*pCommand, true);
    return 0;
}

void CDlgPipeLibManage::ApplyCommand(LibraryCommand& command, bool bRedo) {
    // The page lets go first: the step replaces value objects and takes materials out.
    if (m_pageProp.GetSafeHwnd() != nullptr) m_pageProp.ShowMaterial(nullptr, nullptr, true);
    const std::vector<CMaterialLibItem*> materials = command.pStep->Materials();
    CMaterialLibItem* pEdited = command.bEdit && !materials.empty() ? materials.front() : nullptr;
    const CString strOldName = pEdited != nullptr ? pEdited->GetMaterialName() : CString();
    if (bRedo)
        command.pStep->Redo();
    else
        command.pStep->Undo();
    // The host follows renames by these lists: an edit taken back renames again.
    if (pEdited != nullptr) {
        m_arrOldName.Add(strOldName);
        m_arrNewName.Add(pEdited->GetMaterialName());
    }

    // The nodes in line with the catalogue, the search applied; then the names the step gave
    // back to nodes that stayed.
    ApplySearch(nullptr, true, false);
    const std::unordered_set<CMaterialLibItem*> touched(materials.begin(), materials.end());
    for (HTREEITEM hRoot = m_treeLib.GetRootItem(); hRoot != nullptr;
         hRoot = m_treeLib.GetNextSiblingItem(hRoot)) {
        if (hRoot != m_hUserRoot) continue;
        for (HTREEITEM hType = m_treeLib.GetChildItem(hRoot, CTreeCtrl::kWithHidden);
             hType != nullptr;
             hType = m_treeLib.GetNextSiblingItem(hType, CTreeCtrl::kWithHidden)) {
            CMaterialTypeItem* pType = TypeOf(hType);
            if (pType == nullptr) continue;
            for (HTREEITEM hNode = m_treeLib.GetChildItem(hType, CTreeCtrl::kWithHidden);
                 hNode != nullptr;
                 hNode = m_treeLib.GetNextSiblingItem(hNode, CTreeCtrl::kWithHidden)) {
                CMaterialLibItem* pItem = pType->MaterialOf(m_treeLib.GetItemData(hNode));
                if (pItem == nullptr || touched.count(pItem) == 0) continue;
                const CString strName = pItem->GetMaterialName();
                if (m_treeLib.GetItemText(hNode) != strName) m_treeLib.SetItemText(hNode, strName);
            }
        }
    }
    ShowView(bRedo ? command.after : command.before);
    UpdateUndoButtons();
}

HTREEITEM CDlgPipeLibManage::FindViewNode(const LibraryView& view) {
    HTREEITEM hSystemRoot = m_treeLib.GetRootItem();
    if (hSystemRoot == m_hUserRoot) hSystemRoot = m_treeLib.GetNextSiblingItem(hSystemRoot);
    switch (view.eNode) {
        case LibraryView::Node::None:
            return nullptr;
        case LibraryView::Node::SystemRoot:
            return hSystemRoot;
        case LibraryView::Node::UserRoot:
            return m_hUserRoot;
        case LibraryView::Node::Type:
        case LibraryView::Node::Material:
            break;
    }
    HTREEITEM hRoot = view.bUserSide ? m_hUserRoot : hSystemRoot;
    for (HTREEITEM hType = hRoot != nullptr ? m_treeLib.GetChildItem(hRoot, CTreeCtrl::kWithHidden)
                                            : nullptr;
         hType != nullptr; hType = m_treeLib.GetNextSiblingItem(hType, CTreeCtrl::kWithHidden)) {
        if (TypeOf(hType) != view.pType) continue;
        if (view.eNode == LibraryView::Node::Type) return hType;
        // A view may name a material a save has let go of since: its address is only compared.
        for (HTREEITEM hNode = m_treeLib.GetChildItem(hType, CTreeCtrl::kWithHidden);
             hNode != nullptr && view.pType != nullptr;
             hNode = m_treeLib.GetNextSiblingItem(hNode, CTreeCtrl::kWithHidden)) {
            if (view.pType->MaterialOf(m_treeLib.GetItemData(hNode)) == view.pItem) return hNode;
        }
        return hType;  // the material is not there: its type, rather than nothing
    }
    return nullptr;
}

void CDlgPipeLibManage::ShowView(const LibraryView& view) {
    HTREEITEM hNode = FindViewNode(view);
    const auto hidden = [&](HTREEITEM h) {
        for (; h != nullptr; h = m_treeLib.GetParentItem(h)) {
            if (m_treeLib.IsItemHidden(h)) return true;
        }
        return false;
    };
    // A search that hides what was selected is given up.
    if (hNode != nullptr && hidden(hNode)) {
        m_strFind.Empty();
        m_editFind.SetWindowText(CString());  // no refill: the text is what m_strFind says
        ApplySearch(nullptr, true, true);
        hNode = FindViewNode(view);
    }
    if (hNode != nullptr && hNode == m_treeLib.GetSelectedItem()) {
        // No change of selection to tell the buttons and the page: told here.
        NMTREEVIEW notice{};
        notice.hdr.hwndFrom = m_treeLib.GetSafeHwnd();
        notice.hdr.code = TVN_SELCHANGED;
        notice.itemNew.hItem = hNode;
        LRESULT result = 0;
        OnSelchangedTree(&notice.hdr, &result);
    } else {
        m_treeLib.SelectItem(hNode);
    }
    if (hNode != nullptr) m_treeLib.EnsureVisible(hNode);

    if (m_pageProp.GetSafeHwnd() == nullptr) return;
    // The page as it was, if what it showed is still there. Usually the selection has just
    // filled it with that (after the step replaced what it showed): filled again, an undo
    // would take twice as long (bench/README.md, figure (k)).
    CMaterialLibItem* pPage = view.pPageItem;
    const bool bShown = pPage != nullptr && view.pPageType != nullptr &&
                        (pPage->IsSys() || view.pPageType->GetUserIndex(pPage) >= 0);
    CMaterialTypeItem* pShowType = bShown ? view.pPageType : nullptr;
    CMaterialLibItem* pShowItem = bShown ? pPage : nullptr;
    if (m_pageProp.GetMaterial() != pShowItem || m_pageProp.GetTypeItem() != pShowType)
        m_pageProp.ShowMaterial(pShowType, pShowItem, true);
}
