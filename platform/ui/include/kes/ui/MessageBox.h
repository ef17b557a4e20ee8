#pragma once
// Message boxes. The dialogs use the OK button only; the answer is IDOK.

#include "kes/CString.h"
#include "kes/ui/UiExport.h"
#include "kes/ui/WinTypes.h"

// Shows the text over the active window and returns the button pressed. Only MB_OK and the
// icon bits of nType are honoured; nIDHelp is not used.
KES_UI_API int AfxMessageBox(const CString& strText, UINT nType = MB_OK, UINT nIDHelp = 0);
