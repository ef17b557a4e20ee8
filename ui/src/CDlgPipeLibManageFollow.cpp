// Other programs' saves while the library dialog is open: with no changes of its own the
// dialog shows them, with changes it tells of them and its OK saves beside them (or offers
// the merge when they changed the same material).

#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/ui/CDlgPipeLibManage.h"
#include "LibraryDialogTexts.h"

using namespace kesmaterial::ui;

namespace {

constexpr kes::win::UINT_PTR kFollowTimer = 0x4B45;
// Within two seconds of another program's save: the store itself looks at most every
// quarter second (a server through a pooler every second).
constexpr kes::win::UINT kFollowEveryMs = 500;

}  // namespace

void CDlgPipeLibManage::StartFollowing() {
    GetWindowText(m_strTitle);
    m_nOtherSavesSeen = CKesDPMManager::GetKesDPMManager()->GetOtherSavesTaken();
    SetTimer(kFollowTimer, kFollowEveryMs);
}

kes::win::LRESULT CDlgPipeLibManage::OnTimerMessage(kes::win::WPARAM wParam, kes::win::LPARAM) {
    if (wParam == kFollowTimer) FollowOtherSaves();
    return 0;
}

void CDlgPipeLibManage::NoteOtherSaves() {
    if (m_bOtherSavesNoted) return;
    m_bOtherSavesNoted = true;
    SetWindowText(m_strTitle + u"（" + kOthersSavedNote + u"）");
}

void CDlgPipeLibManage::FollowOtherSaves() {
    // A save under way, a failed one or a merge still to be decided: the dialog's own work
    // comes first.
    if (m_pManage == nullptr || m_bSaving || m_bSaveFailed || !m_arrPendingConflict.empty()) return;
    CKesDPMManager* pStore = CKesDPMManager::GetKesDPMManager();
    pStore->CheckOtherSaves();
    if (m_pManage->HasUnsavedWork()) {
        // The store keeps this dialog's view; OK lands beside the other save.
        if (pStore->HasOtherSavesPending()) NoteOtherSaves();
        return;
    }
    if (pStore->GetOtherSavesTaken() == m_nOtherSavesSeen) return;
    m_nOtherSavesSeen = pStore->GetOtherSavesTaken();
    if (!m_pManage->IsStale()) return;
    // The catalogue built again from what the store now holds, shown as a merge's outcome is:
    // the same material selected on the same side, the search as it was.
    kes::win::HTREEITEM hTypeNode = nullptr;
    kes::win::HTREEITEM hMaterialNode = nullptr;
    const bool bUserSide = GetSelNodes(hTypeNode, hMaterialNode);
    const CString strChosen = m_pCurItem != nullptr ? m_pCurItem->GetGUID() : CString();
    // The nodes hold the types by address: they let go before Init destroys them.
    LetGoOfCatalogue();
    if (!m_pManage->Init()) {
        FillTree();
        return;
    }
    ShowMergedCatalogue(strChosen, bUserSide);
    UpdateSelection();
    NoteOtherSaves();
}
