#pragma once
// Message boxes. The dialogs use the OK button only; the answer is IDOK.

#include "kes/CString.h"
#include "kes/ui/UiExport.h"
#include "kes/ui/WinTypes.h"

// Shows the text over the window that has the focus (or the active one), with that window's
// title and one button, "确定". Only MB_OK and the icon bits of nType are honoured; nIDHelp
// is not used.
KES_UI_API int AfxMessageBox(const CString& strText, UINT nType = MB_OK, UINT nIDHelp = 0);

// The toolkit name of the box's window, by which a test finds it among the windows.
inline constexpr const char* kMessageBoxName = "kesMessageBox";
