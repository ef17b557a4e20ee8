/*
 * Asks the user for a file to open or save and keeps the chosen path for the getters. DoModal
 * offers the request to an installed hook first and shows the toolkit's dialog only when there is
 * none.
 */
#include "kes/ui/FileDialog.h"

#include <wx/filedlg.h>
#include <wx/filename.h>

#include "Hooks.h"
#include "Toolkit.h"
#include "kes/ui/Wnd.h"

CFileDialog::CFileDialog(BOOL bOpenFileDialog, const CString& strDefExt, const CString& strFileName,
                         DWORD dwFlags, const CString& strFilter, CWnd* pParentWnd)
    : m_bOpen(bOpenFileDialog != FALSE),
      m_strDefExt(strDefExt),
      m_strFileName(strFileName),
      m_dwFlags(dwFlags),
      m_strFilter(strFilter),
      m_pParent(pParentWnd) {}

INT_PTR CFileDialog::DoModal() {
    // Emptied first, so that a cancelled run does not leave the path of an earlier one.
    m_strPath.Empty();
    bool bChosen = false;
    CString strPath;
    if (kes::ui::RunFileDialogHook(m_bOpen, m_strFileName, m_strFilter, bChosen, strPath)) {
        // A path the hook may have written is dropped when it reports no choice.
        if (!bChosen) return IDCANCEL;
        m_strPath = strPath;
        return IDOK;
    }
    // "text|patterns|text|patterns||" is the toolkit's form without the last separators.
    wxString filter = kes::ui::ToWx(m_strFilter);
    while (filter.EndsWith("|")) filter.RemoveLast();
    long style = m_bOpen ? wxFD_OPEN : wxFD_SAVE;
    if ((m_dwFlags & OFN_OVERWRITEPROMPT) != 0) style |= wxFD_OVERWRITE_PROMPT;
    if ((m_dwFlags & OFN_FILEMUSTEXIST) != 0) style |= wxFD_FILE_MUST_EXIST;
    wxWindow* parent = m_pParent != nullptr ? m_pParent->GetSafeHwnd() : nullptr;
    wxFileDialog dialog(parent, wxFileSelectorPromptStr, wxString(), kes::ui::ToWx(m_strFileName),
                        filter, style);
    if (dialog.ShowModal() != wxID_OK) return IDCANCEL;
    wxFileName chosen(dialog.GetPath());
    // A saved file gets the default extension when the user typed none.
    if (!m_bOpen && chosen.GetExt().empty() && !m_strDefExt.IsEmpty()) {
        chosen.SetExt(kes::ui::ToWx(m_strDefExt));
    }
    m_strPath = kes::ui::FromWx(chosen.GetFullPath());
    return IDOK;
}

// Returns the text after the last dot of the file name, without the dot, or an empty string when
// the name has none. Only dots after the last slash count: in "/a.b/readme" the slash is at 4 and
// no dot follows it, so the result is empty, while "/a/x.tar.gz" gives "gz".
CString CFileDialog::GetFileExt() const {
    const int slash = [&] {
        int at = -1;
        for (int i = 0; i < m_strPath.GetLength(); ++i) {
            if (m_strPath[i] == u'/') at = i;
        }
        return at;
    }();
    for (int i = m_strPath.GetLength() - 1; i > slash; --i) {
        if (m_strPath[i] == u'.') return m_strPath.Mid(i + 1);
    }
    return CString();
}
