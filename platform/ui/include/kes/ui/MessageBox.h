#pragma once
// Message boxes: OK for a message, Yes/No (and Cancel) for a question; the answer is the
// button's id.

#include "kes/CString.h"
#include "kes/ui/UiExport.h"
#include "kes/ui/WinTypes.h"

// Shows the text over the window that has the focus (or the active one), with that window's
// title and the buttons of nType: MB_OK "确定" (IDOK), MB_OKCANCEL adds "取消" (IDCANCEL),
// MB_YESNO "是" (IDYES) and "否" (IDNO), MB_YESNOCANCEL adds "取消". The first button is the
// default; Escape and the close box answer IDCANCEL where there is a Cancel button, IDNO for
// MB_YESNO and IDOK for MB_OK. The icon bits are honoured; nIDHelp is not used.
KES_UI_API int AfxMessageBox(const CString& strText, kes::win::UINT nType = kes::win::MB_OK,
                             kes::win::UINT nIDHelp = 0);

// The text is broken into lines that fit the box (between any two CJK characters, at blanks
// otherwise); its text control carries the text as given as its client object
// (wxStringClientData).
// The toolkit name of the box's window, by which a test finds it among the windows.
inline constexpr const char* kMessageBoxName = "kesMessageBox";
