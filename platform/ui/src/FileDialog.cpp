#include "kes/ui/FileDialog.h"

#include <wx/filedlg.h>
#include <wx/filename.h>

#include "Hooks.h"
#include "kes/ui/MessageBox.h"
#include "Toolkit.h"
#include "kes/ui/Wnd.h"
#include "kes/ui/GlobalWinTypes.h"

CFileDialog::CFileDialog(BOOL bOpenFileDialog, const CString& strDefExt, const CString& strFileName,
                         DWORD dwFlags, const CString& strFilter, CWnd* pParentWnd)
    : m_bOpen(bOpenFileDialog != FALSE),
      m_strDefExt(strDefExt),
      m_strFileName(strFileName),
      m_dwFlags(dwFlags),
      m_strFilter(strFilter),
      m_pParent(pParentWnd) {}

namespace {

const char16_t* const kOpenTitle = u"打开";
const char16_t* const kSaveTitle = u"另存为";
const char16_t* const kReplaceQuestion = u"%s 已存在。\n要替换它吗？";

}  // namespace

bool CFileDialog::AskForFile(const CString& strFileName, CString& strPath) const {
    bool bChosen = false;
    if (kes::ui::RunFileDialogHook(m_bOpen, strFileName, m_strFilter, bChosen, strPath))
        return bChosen;
    // "text|patterns|text|patterns||" is the toolkit's form without the last separators.
    wxString filter = kes::ui::ToWx(m_strFilter);
    while (filter.EndsWith("|")) filter.RemoveLast();
    // No overwrite prompt of the toolkit's: it would judge the name before the default
    // extension is added (DoModal asks).
    long style = m_bOpen ? wxFD_OPEN : wxFD_SAVE;
    if ((m_dwFlags & OFN_FILEMUSTEXIST) != 0) style |= wxFD_FILE_MUST_EXIST;
    wxWindow* parent = m_pParent != nullptr ? m_pParent->GetSafeHwnd() : nullptr;
    const CString strTitle =
        !m_strTitle.IsEmpty() ? m_strTitle : CString(m_bOpen ? kOpenTitle : kSaveTitle);
    // A name with a folder opens the dialog in that folder.
    const wxFileName proposed(kes::ui::ToWx(strFileName));
    wxFileDialog dialog(parent, kes::ui::ToWx(strTitle), proposed.GetPath(), proposed.GetFullName(),
                        filter, style);
    if (dialog.ShowModal() != wxID_OK) return false;
    strPath = kes::ui::FromWx(dialog.GetPath());
    return true;
}

INT_PTR CFileDialog::DoModal() {
    m_strPath.Empty();
    CString strFileName = m_strFileName;
    for (;;) {
        CString strAnswer;
        if (!AskForFile(strFileName, strAnswer)) return IDCANCEL;
        wxFileName chosen(kes::ui::ToWx(strAnswer));
        // A saved file gets the default extension when the user typed none.
        if (!m_bOpen && chosen.GetExt().empty() && !m_strDefExt.IsEmpty()) {
            chosen.SetExt(kes::ui::ToWx(m_strDefExt));
        }
        const CString strPath = kes::ui::FromWx(chosen.GetFullPath());
        if (!m_bOpen && (m_dwFlags & OFN_OVERWRITEPROMPT) != 0 && chosen.Exists()) {
            CString strQuestion;
            strQuestion.Format(kReplaceQuestion, kes::ui::FromWx(chosen.GetFullName()));
            if (AfxMessageBox(strQuestion, MB_YESNO | MB_ICONWARNING) != IDYES) {
                // Back to the dialog, on the name the user gave.
                strFileName = strPath;
                continue;
            }
        }
        m_strPath = strPath;
        return IDOK;
    }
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
