#pragma once
// The toolkit's dialog for choosing a file to open or to save.
//
//   CFileDialog dlg(FALSE, u"json", u"材料.json", OFN_OVERWRITEPROMPT,
//                   u"材料文件 (*.json)|*.json|CSV 文件 (*.csv)|*.csv||", this);
//   dlg.SetTitle(u"导出材料");
//   if (dlg.DoModal() == IDOK) ... dlg.GetPathName()
//
// A file to save gets the default extension when the user typed none; with
// OFN_OVERWRITEPROMPT, a file of the name then chosen that exists already is replaced only
// when the user says so (否 opens the file dialog again), whether the extension was typed or
// added.

#include "kes/CString.h"
#include "kes/ui/UiExport.h"
#include "kes/ui/WinTypes.h"

class CWnd;

constexpr kes::win::DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr kes::win::DWORD OFN_FILEMUSTEXIST = 0x00001000;

class KES_UI_API CFileDialog {
public:
    // bOpenFileDialog TRUE to open a file, FALSE to save one. The filter is pairs of a text
    // and its patterns separated by '|', ending in "||".
    CFileDialog(kes::win::BOOL bOpenFileDialog, const CString& strDefExt = CString(),
                const CString& strFileName = CString(), kes::win::DWORD dwFlags = 0,
                const CString& strFilter = CString(), CWnd* pParentWnd = nullptr);

    // The dialog's title; without one it is 打开 or 另存为.
    void SetTitle(const CString& strTitle) { m_strTitle = strTitle; }
    // IDOK once a file is chosen, IDCANCEL otherwise.
    kes::win::INT_PTR DoModal();
    CString GetPathName() const { return m_strPath; }
    // The chosen file's extension, without the point.
    CString GetFileExt() const;

private:
    // The toolkit's dialog (or the test hook in its place) once: false for cancel.
    bool AskForFile(const CString& strFileName, CString& strPath) const;

    bool m_bOpen;
    CString m_strDefExt;
    CString m_strFileName;
    kes::win::DWORD m_dwFlags;
    CString m_strFilter;
    CWnd* m_pParent;
    CString m_strTitle;
    CString m_strPath;
};
