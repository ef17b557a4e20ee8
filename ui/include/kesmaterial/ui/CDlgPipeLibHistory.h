#pragma once
/// @file
/// "历史", the history of one user material, newest first.

#include <vector>

#include "kes/ui/Afx.h"
#include "kesdpm/CKesDPMHistory.h"
#include "kesmaterial/ui/DialogsExport.h"

/// "历史", the modal dialog that lists the history entries of one user material, newest
/// first (revision, time, who, what it did, what changed), and lets the user choose one to
/// restore. It changes nothing itself: the library dialog restores the chosen revision into
/// its catalogue, which OK then saves.
///
/// @code
/// CDlgPipeLibHistory dlg(this);
/// dlg.SetEntries(entries);            // oldest first, as CKesDPMManager::GetHistory gives
/// if (dlg.DoModal() == kes::win::IDOK) restore(dlg.GetChosenRevision());
/// @endcode
class KESMATERIAL_DIALOGS_API CDlgPipeLibHistory : public CDialog {
    DECLARE_DYNAMIC(CDlgPipeLibHistory)
public:
    /// A dialog of template 11003 over `pParent` (null: no parent).
    explicit CDlgPipeLibHistory(CWnd* pParent = nullptr);
    ~CDlgPipeLibHistory() override;

    /// The entries to list, oldest first; called before DoModal.
    void SetEntries(std::vector<CKesDPMHistoryEntry> entries);
    /// Lists the entries, newest first, the newest selected.
    kes::win::BOOL OnInitDialog() override;
    /// The revision the user chose with "恢复"; 0 before (and after Cancel).
    long long GetChosenRevision() const { return m_nChosen; }
    CTreeCtrl& GetList() { return m_list; }  ///< The list of entries, one item each.
    /// One entry as the list shows it: revision, time, who, action and what changed.
    static CString EntryText(const CKesDPMHistoryEntry& entry);

    // The dialog's own workings, which no host calls, stay out of the reference.
    /// @cond
protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnBnClickedRestore();

    DECLARE_MESSAGE_MAP()

    CTreeCtrl m_list;
    std::vector<CKesDPMHistoryEntry> m_entries;
    long long m_nChosen = 0;
    /// @endcond
};
