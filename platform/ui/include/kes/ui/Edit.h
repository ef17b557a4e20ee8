#pragma once
// A single-line edit control made at run time in a dialog. Every change of its text, typed
// or set from code, sends WM_COMMAND with EN_CHANGE and the control's id to the parent
// (ON_EN_CHANGE in the parent's message map).
//
//   m_edit.CreateEx(WS_EX_CLIENTEDGE, u"Edit", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP,
//                   rect, this, nID);
//   m_edit.SetCueBanner(u"...");
//   m_edit.GetWindowText(strText);

#include "kes/CString.h"
#include "kes/ui/UiExport.h"
#include "kes/ui/Wnd.h"

class KES_UI_API CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    CEdit() = default;
    ~CEdit() override;

    // The grey text shown while the control is empty.
    kes::win::BOOL SetCueBanner(const CString& strText);
    CString GetCueBanner() const;
    // Selects the characters from nStart up to nEnd; (0, -1) selects all of them.
    void SetSel(int nStart, int nEnd);

protected:
    kes::win::HWND CreateToolkitWindow(kes::win::HWND hParent, kes::win::UINT nID,
                                       const kes::win::RECT& rect, kes::win::DWORD dwStyle,
                                       kes::win::DWORD dwExStyle) override;
};
