/*
 * Shows the recorded changes of a material as one text row each and lets the user pick the
 * revision to bring back. The entries handed over before the dialog runs become rows when it
 * opens, and each row carries its entry's index. The restore button follows that index back to the
 * entry, keeps its revision number and closes the dialog with IDOK.
 */
#include "kesmaterial/ui/CDlgPipeLibHistory.h"

#include <string>

#include "LibraryDialogTexts.h"
#include "kes/resources/ResourceIds.h"
#include "kes/ui/GlobalWinTypes.h"

IMPLEMENT_DYNAMIC(CDlgPipeLibHistory, CDialog)

BEGIN_MESSAGE_MAP(CDlgPipeLibHistory, CDialog)
ON_BN_CLICKED(IDC_BUTTON_RESTORE, &CDlgPipeLibHistory::OnBnClickedRestore)
END_MESSAGE_MAP()

namespace {

const char16_t* ActionText(CKesDPMHistoryAction action) {
    switch (action) {
        case CKesDPMHistoryAction::eNew:
            return u"新建";
        case CKesDPMHistoryAction::eSet:
            return u"修改";
        case CKesDPMHistoryAction::eDelete:
            return u"删除";
        case CKesDPMHistoryAction::eMove:
            return u"移动";
        case CKesDPMHistoryAction::eImport:
            return u"导入";
        case CKesDPMHistoryAction::eLoad:
            return u"载入";
        case CKesDPMHistoryAction::eRestore:
            return u"恢复";
        case CKesDPMHistoryAction::ePrune:
            return u"清理";
    }
    // Reached only by a value outside the cases above; the row then simply lacks its action word.
    return u"";
}

}  // namespace

CDlgPipeLibHistory::CDlgPipeLibHistory(CWnd* pParent) : CDialog(IDD_PIPELIB_HISTORY, pParent) {}

CDlgPipeLibHistory::~CDlgPipeLibHistory() = default;

void CDlgPipeLibHistory::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TREE_HISTORY, m_list);
}

// Call before DoModal: the rows are built once, at start-up, and their indices refer to this
// vector.
void CDlgPipeLibHistory::SetEntries(std::vector<CKesDPMHistoryEntry> entries) {
    m_entries = std::move(entries);
}

CString CDlgPipeLibHistory::EntryText(const CKesDPMHistoryEntry& entry) {
    CString text = CString::FromUtf8(std::to_string(entry.revision) + "  " + entry.time + "  ");
    text += entry.who + u"  " + ActionText(entry.action);
    for (std::size_t i = 0; i < entry.changes.size(); ++i) {
        const CKesDPMHistoryChange& change = entry.changes[i];
        // Two changes read "  a: 1 → 2; b: 3 → 4": the wide gap comes before the first only.
        text += (i == 0 ? u"  " : u"; ") + change.property + u": " + change.oldValue + u" → " +
                change.newValue;
    }
    return text;
}

BOOL CDlgPipeLibHistory::OnInitDialog() {
    CDialog::OnInitDialog();
    SetIcon(nullptr, FALSE);
    SetIcon(nullptr, TRUE);
    HTREEITEM hNewest = nullptr;
    // Runs from the last entry to the first, so three entries give rows 2, 1, 0; an empty vector
    // gives none, without the unsigned index wrapping.
    for (std::size_t i = m_entries.size(); i-- > 0;) {
        HTREEITEM hItem = m_list.InsertItem(EntryText(m_entries[i]));
        m_list.SetItemData(hItem, static_cast<DWORD_PTR>(i));
        if (hNewest == nullptr) hNewest = hItem;
    }
    if (hNewest != nullptr) m_list.SelectItem(hNewest);
    if (CWnd* pRestore = GetDlgItem(IDC_BUTTON_RESTORE)) pRestore->EnableWindow(hNewest != nullptr);
    m_list.SetFocus();
    // FALSE keeps the focus just set on the list.
    return FALSE;
}

void CDlgPipeLibHistory::OnBnClickedRestore() {
    HTREEITEM hSelected = m_list.GetSelectedItem();
    if (hSelected == nullptr) return;
    const auto index = static_cast<std::size_t>(m_list.GetItemData(hSelected));
    if (index >= m_entries.size()) return;
    const CKesDPMHistoryEntry& entry = m_entries[index];
    // The state a delete left is no material: what came before it is what can come back.
    if (entry.action == CKesDPMHistoryAction::eDelete) {
        AfxMessageBox(kesmaterial::ui::kRestoreDeletedText, MB_OK);
        return;
    }
    // Stored before the dialog ends, so the caller can read it after IDOK.
    m_nChosen = entry.revision;
    EndDialog(IDOK);
}
