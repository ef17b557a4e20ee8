// The library dialog's commands: new, edit and delete a user material from the toolbar, and
// OK, which saves the catalogue.

#include "kesdpm/CKesDPMManager.h"
#include "kesdpm/StoreWait.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/CatalogueTexts.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/CMaterialUndoStep.h"
#include "LibraryDialogTexts.h"
#include "LibraryTreeImages.h"
#include "LibraryUndoHistory.h"
#include "kesmaterial/ui/CDlgPipeLibManage.h"
#include "kesmaterial/ui/CDlgPipeLibPropEdit.h"
#include "kes/ui/GlobalWinTypes.h"

INT_PTR CDlgPipeLibManage::RunEditDialog(CMaterialTypeItem* pType, CMaterialLibItem* pItem) {
    CDlgPipeLibPropEdit dlg(nullptr);
    dlg.SetMaterial(pType, pItem);
    return dlg.DoModal();
}

bool CDlgPipeLibManage::StartUserCommand(HTREEITEM& hTypeNode, HTREEITEM& hMaterialNode) {
    // Every command does nothing in browse mode and works on the user side only.
    if (!m_bEdit) return false;
    if (!GetSelNodes(hTypeNode, hMaterialNode)) {
        AfxMessageBox(kSelectUserMaterialText, MB_OK);
        return false;
    }
    return true;
}

LRESULT CDlgPipeLibManage::OnNewMaterial(WPARAM, LPARAM) {
    HTREEITEM hTypeNode = nullptr;
    HTREEITEM hMaterialNode = nullptr;
    if (!StartUserCommand(hTypeNode, hMaterialNode)) return 0;
    CMaterialTypeItem* pType = TypeOf(hTypeNode);
    if (pType == nullptr) return 0;
    const kesmaterial::ui::LibraryView before = CurrentView();
    CMaterialLibItem* pItem = nullptr;
    pType->New(pItem);
    if (pItem == nullptr) {
        AfxMessageBox(kesmaterial::ui::CannotMakeText(kesmaterial::ui::kCannotNewText), MB_OK);
        return 0;
    }
    // Part of the type's user materials while it is edited, so that the name checks see it.
    pType->Add(pItem);
    if (RunEditDialog(pType, pItem) != IDOK) {
        pType->Delete(pItem);
        return 0;
    }
    HTREEITEM hNode =
        m_treeLib.InsertItem(pItem->GetMaterialName(), kesmaterial::ui::kImageMaterial,
                             kesmaterial::ui::kImageMaterialSelected, hTypeNode, TVI_LAST);
    m_treeLib.SetItemData(hNode, pType->HandleOf(pItem));
    m_treeLib.SelectItem(hNode);
    KeepSearchTrue(pItem);
    auto pStep = std::make_unique<CMaterialUndoStep>();
    pStep->NoteAdded(*pType, *pItem);
    RecordCommand(std::move(pStep), before);
    return 0;
}

LRESULT CDlgPipeLibManage::OnEditMaterial(WPARAM, LPARAM) {
    HTREEITEM hTypeNode = nullptr;
    HTREEITEM hMaterialNode = nullptr;
    if (!StartUserCommand(hTypeNode, hMaterialNode)) return 0;
    CMaterialTypeItem* pType = TypeOf(hTypeNode);
    CMaterialLibItem* pItem = MaterialOf(hMaterialNode);
    if (pType == nullptr || pItem == nullptr) return 0;

    const kesmaterial::ui::LibraryView before = CurrentView();
    auto pStep = std::make_unique<CMaterialUndoStep>();
    pStep->NoteBefore(*pType, *pItem, true);
    m_arrOldName.Add(pItem->GetMaterialName());
    const bool bConfirmed = RunEditDialog(pType, pItem) == IDOK;
    if (bConfirmed) {
        m_treeLib.SetItemText(hMaterialNode, pItem->GetMaterialName());
        m_arrNewName.Add(pItem->GetMaterialName());
        KeepSearchTrue(pItem);
    }
    // A cancelled edit puts the material back from a copy, which replaces its value objects:
    // the page's rows would point at the old ones. Fill the page again either way.
    GetSelNodes(hTypeNode, hMaterialNode);
    ShowSelProp(hTypeNode, hMaterialNode);
    if (bConfirmed) RecordCommand(std::move(pStep), before, true);
    return 0;
}

LRESULT CDlgPipeLibManage::OnDeleteMaterial(WPARAM, LPARAM) {
    HTREEITEM hTypeNode = nullptr;
    HTREEITEM hMaterialNode = nullptr;
    if (!StartUserCommand(hTypeNode, hMaterialNode)) return 0;
    CMaterialTypeItem* pType = TypeOf(hTypeNode);
    CMaterialLibItem* pItem = MaterialOf(hMaterialNode);
    if (pType == nullptr || pItem == nullptr) return 0;

    const kesmaterial::ui::LibraryView before = CurrentView();
    // The page shows the selected material; it lets go of it, as of anything the user no
    // longer sees. A sibling selected below fills it again.
    if (m_pageProp.GetSafeHwnd() != nullptr && m_pageProp.GetMaterial() == pItem)
        m_pageProp.ShowMaterial(nullptr, nullptr, true);
    auto pStep = std::make_unique<CMaterialUndoStep>();
    pStep->NoteBefore(*pType, *pItem, false);
    // Kept, never-saved or not, for an undo to bring back.
    pType->DeleteUndoable(pItem);

    if (m_pShownBeyondSearch == pItem) m_pShownBeyondSearch = nullptr;
    HTREEITEM hNext = m_treeLib.GetNextSiblingItem(hMaterialNode);
    m_treeLib.DeleteItem(hMaterialNode);
    m_treeLib.SelectItem(hNext);
    KeepSearchTrue(nullptr);
    RecordCommand(std::move(pStep), before);
    return 0;
}

bool CDlgPipeLibManage::SaveResponsively() {
    CBusyWait busy(*this, IDCANCEL);
    m_bSaving = true;
    m_bCancelAsked = false;
    bool bSaved = false;
    {
        const kesdpm::ScopedWaitHook hook([this, &busy] {
            busy.Pump();
            return m_bCancelAsked;
        });
        // Named now, not when restored: a Cancel in between must leave nothing behind.
        CKesDPMManager& store = *CKesDPMManager::GetKesDPMManager();
        for (const CString& strGuid : m_arrRestored)
            store.SetSaveAction(CKesDPMHistoryAction::eRestore, strGuid);
        for (const CString& strGuid : m_arrMoved)
            store.SetSaveAction(CKesDPMHistoryAction::eMove, strGuid);
        bSaved = m_pManage->Save();
    }
    if (bSaved) {
        m_arrRestored.clear();
        m_arrMoved.clear();
        CKesDPMManager::GetKesDPMManager()->ForgetSaveActions();
    }
    m_bSaving = false;
    return bSaved;
}

void CDlgPipeLibManage::OnBnClickedOk() {
    // Enter while a save waits: that save is still under way.
    if (m_bSaving) return;
    // Taking the other program's side may refill the tree: the choice is read after it.
    if (!DecidePendingConflicts()) return;
    CMaterialLibItem* pChosen = nullptr;
    if (HTREEITEM hSelected = m_treeLib.GetSelectedItem()) {
        HTREEITEM hParent = m_treeLib.GetParentItem(hSelected);
        if (hParent != nullptr && m_treeLib.GetParentItem(hParent) != nullptr)
            pChosen = MaterialOf(hSelected);
    }
    if (pChosen == nullptr && !m_bEdit) {
        EndDialog(IDOK);
        return;
    }
    if (pChosen != nullptr) m_pCurItem = pChosen;
    if (m_pManage != nullptr && !SaveResponsively()) {
        // Nothing is lost yet: the edits stay in the open dialog, to save again or cancel.
        m_bSaveFailed = true;
        const KES::ErrorStatus status = CKesDPMManager::GetKesDPMManager()->GetLastStatus();
        // The user gave the wait up: the dialog stays as it was, the next Cancel discards.
        if (status == KES::eCancelled) return;
        if (status == KES::eConflict || status == KES::eStale) {
            if (OfferMerge()) CDialog::OnOK();
            return;
        }
        AfxMessageBox(kesmaterial::ui::LastSaveFailureText(), MB_OK);
        return;
    }
    CDialog::OnOK();
}

void CDlgPipeLibManage::OnCancel() {
    // Cancel (the button, Escape, the close box) while a save waits gives up the wait only;
    // the save itself ends the modal loop's step.
    if (m_bSaving) {
        m_bCancelAsked = true;
        return;
    }
    if (m_bSaveFailed) CKesDPMManager::GetKesDPMManager()->DiscardWork();
    CDialog::OnCancel();
}
