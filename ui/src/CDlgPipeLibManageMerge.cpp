// OK after another program saved the store: the dialog offers to bring its work over onto
// what the other program saved, asks about the materials both changed, and saves.

#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/CMaterialMerge.h"
#include "kesmaterial/ui/CDlgPipeLibManage.h"
#include "LibraryDialogTexts.h"
#include "LibraryUndoHistory.h"
#include "kes/ui/GlobalWinTypes.h"

using namespace kesmaterial::ui;

namespace {

// A box shows this many materials; a larger list ends with how many more there are.
constexpr std::size_t kMostListed = 15;

CString ConflictList(const std::vector<MaterialMergeConflict>& conflicts) {
    CString strText = kConflictHead;
    for (std::size_t i = 0; i < conflicts.size() && i < kMostListed; ++i) {
        const MaterialMergeConflict& c = conflicts[i];
        CString strWhat = c.eKind == MaterialMergeConflict::THEY_DELETED ? kTheyDeleted
                          : c.eKind == MaterialMergeConflict::I_DELETED  ? kIDeleted
                                                                         : kBothEdited;
        if (!c.strTheirName.IsEmpty() && c.strTheirName != c.strMyName) {
            CString strTheirs;
            strTheirs.Format(kTheirNameFormat, c.strTheirName);
            strWhat += strTheirs;
        }
        strText += CString(u"\n") + c.strTypeName + u"：" + c.strMyName + u"（" + strWhat + u"）";
    }
    if (conflicts.size() > kMostListed) {
        CString strMore;
        strMore.Format(kMoreFormat, static_cast<int>(conflicts.size() - kMostListed));
        strText += CString(u"\n") + strMore;
    }
    return strText + u"\n\n" + kConflictQuestion;
}

CString RenamedList(const std::vector<MaterialMergeRename>& renamed) {
    CString strText = kRenamedHead;
    for (std::size_t i = 0; i < renamed.size() && i < kMostListed; ++i) {
        const MaterialMergeRename& r = renamed[i];
        strText += CString(u"\n") + r.strTypeName + u"：" + r.strWanted + u" → " + r.strGiven;
    }
    if (renamed.size() > kMostListed) {
        CString strMore;
        strMore.Format(kMoreFormat, static_cast<int>(renamed.size() - kMostListed));
        strText += CString(u"\n") + strMore;
    }
    return strText;
}

bool IsConflict(KES::ErrorStatus status) {
    return status == KES::eConflict || status == KES::eStale;
}

}  // namespace

bool CDlgPipeLibManage::OfferMerge() {
    CKesDPMManager* pStore = CKesDPMManager::GetKesDPMManager();
    // Another program may save again while the user decides: then the offer comes again.
    for (;;) {
        if (AfxMessageBox(CString(kesmaterial::ui::kChangedByOthersText) + kMergeQuestion,
                          MB_YESNO | MB_ICONQUESTION) != IDYES) {
            return false;
        }
        CMaterialMerge merge(*m_pManage);
        if (!merge.Prepare()) {
            AfxMessageBox(kesmaterial::ui::LastSaveFailureText(), MB_OK);
            return false;
        }
        HTREEITEM hTypeNode = nullptr;
        HTREEITEM hMaterialNode = nullptr;
        const bool bUserSide = GetSelNodes(hTypeNode, hMaterialNode);
        const CString strChosen = m_pCurItem != nullptr ? m_pCurItem->GetGUID() : CString();
        std::vector<MaterialMergeConflict>& conflicts = merge.GetConflicts();
        if (!conflicts.empty()) {
            const int nAnswer =
                AfxMessageBox(ConflictList(conflicts), MB_YESNOCANCEL | MB_ICONQUESTION);
            if (nAnswer != IDYES && nAnswer != IDNO) {
                // Back to the dialog, on what the store now holds: the catalogue it showed is
                // stale and would refuse new materials. The work comes along, and what both
                // changed waits for the next OK.
                if (!merge.Carry()) {
                    AfxMessageBox(kesmaterial::ui::LastSaveFailureText(), MB_OK);
                    return false;
                }
                m_arrPendingConflict = conflicts;
                ShowMergedCatalogue(strChosen, bUserSide);
                return false;
            }
            for (MaterialMergeConflict& c : conflicts) c.bKeepMine = nAnswer == IDYES;
        }
        if (!merge.Finish()) {
            if (IsConflict(pStore->GetLastStatus())) continue;
            AfxMessageBox(kesmaterial::ui::LastSaveFailureText(), MB_OK);
            return false;
        }
        ShowMergedCatalogue(strChosen, bUserSide);
        if (!merge.GetRenamed().empty())
            AfxMessageBox(RenamedList(merge.GetRenamed()), MB_OK | MB_ICONINFORMATION);
        return true;
    }
}

bool CDlgPipeLibManage::DecidePendingConflicts() {
    if (m_arrPendingConflict.empty()) return true;
    const int nAnswer =
        AfxMessageBox(ConflictList(m_arrPendingConflict), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (nAnswer != IDYES && nAnswer != IDNO) return false;
    if (nAnswer == IDNO) {
        HTREEITEM hTypeNode = nullptr;
        HTREEITEM hMaterialNode = nullptr;
        const bool bUserSide = GetSelNodes(hTypeNode, hMaterialNode);
        const CString strChosen = m_pCurItem != nullptr ? m_pCurItem->GetGUID() : CString();
        CMaterialMerge::TakeTheirs(*m_pManage, m_arrPendingConflict);
        ShowMergedCatalogue(strChosen, bUserSide);
    }
    m_arrPendingConflict.clear();
    return true;
}

void CDlgPipeLibManage::LetGoOfCatalogue() {
    if (m_pageProp.GetSafeHwnd() != nullptr) m_pageProp.ShowMaterial(nullptr, nullptr, true);
    std::vector<HTREEITEM> pending = {m_treeLib.GetRootItem()};
    while (!pending.empty()) {
        HTREEITEM hItem = pending.back();
        pending.pop_back();
        for (; hItem != nullptr; hItem = m_treeLib.GetNextSiblingItem(hItem)) {
            m_treeLib.SetItemData(hItem, 0);
            if (HTREEITEM hChild = m_treeLib.GetChildItem(hItem)) pending.push_back(hChild);
        }
    }
    m_pCurItem = nullptr;
}

void CDlgPipeLibManage::ShowMergedCatalogue(const CString& strChosen, bool bUserSide) {
    // Every node and the page still point into what the catalogue held before: they let go
    // of it before the tree changes its selection on the way.
    LetGoOfCatalogue();
    // The commands worked on the catalogue that is gone.
    m_pUndo->Clear();
    UpdateUndoButtons();
    m_treeLib.DeleteAllItems();
    CMaterialLibItem* pChosen = strChosen.IsEmpty() ? nullptr : m_pManage->FindItem(strChosen);
    HTREEITEM hFound = FillTreeNodes(pChosen, bUserSide);
    m_treeLib.SelectItem(hFound != nullptr ? hFound : m_hUserRoot);
    m_pCurItem = pChosen;
}
