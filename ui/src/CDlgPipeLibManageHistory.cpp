// The library dialog's view of a user material's history, and the restore of one of its
// revisions into the catalogue.

#include <memory>

#include "LibraryDialogTexts.h"
#include "LibraryUndoHistory.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/CMaterialUndoStep.h"
#include "kesmaterial/MaterialRestore.h"
#include "kesmaterial/ui/CDlgPipeLibHistory.h"
#include "kesmaterial/ui/CDlgPipeLibManage.h"
#include "kes/ui/GlobalWinTypes.h"

using namespace kesmaterial::ui;

void CDlgPipeLibManage::ShowHistory(CMaterialTypeItem* pType, CMaterialLibItem* pItem) {
    CKesDPMManager& store = *CKesDPMManager::GetKesDPMManager();
    const CString strGuid = pItem->GetGUID();
    CKesDPMHistoryQuery query;
    query.guid = strGuid;
    std::vector<CKesDPMHistoryEntry> entries;
    if (store.GetHistory(query, entries) != KES::eOk) {
        AfxMessageBox(CString(kHistoryUnreadableText) + CString::FromUtf8(store.GetLastError()),
                      MB_OK);
        return;
    }
    CDlgPipeLibHistory dlg(this);
    dlg.SetEntries(entries);
    if (dlg.DoModal() != IDOK || dlg.GetChosenRevision() == 0) return;

    // As any command of the dialog: undoable, and saved only with OK.
    const LibraryView before = CurrentView();
    auto pStep = std::make_unique<CMaterialUndoStep>();
    pStep->NoteBefore(*pType, *pItem, true);
    CString strProblem;
    if (MaterialRestore::Restore(*m_pManage, entries, dlg.GetChosenRevision(), strProblem) ==
        nullptr) {
        AfxMessageBox(strProblem, MB_OK);
        return;
    }
    m_arrRestored.push_back(strGuid);
    RefillUserTree();
    RecordCommand(std::move(pStep), before);
    ShowView(before);
}
