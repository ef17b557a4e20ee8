#pragma once
// Hooks through which a test harness drives the real dialogs: what runs once a modal dialog
// is up, and what answers a message box instead of showing it. Without a hook the layer
// behaves as for a user.

#include <functional>

#include "kes/CString.h"
#include "kes/ui/UiExport.h"
#include "kes/ui/WinTypes.h"

class CDialog;

namespace kes::ui {

// Called inside the dialog's own modal loop, once OnInitDialog has run and the dialog is
// shown. Returns the previous hook.
using ModalShownHook = std::function<void(CDialog& dialog)>;
KES_UI_API ModalShownHook SetModalShownHook(ModalShownHook hook);

// Answers AfxMessageBox in place of the message box; gets the text and the type bits.
using MessageBoxHook = std::function<int(const CString& text, UINT nType)>;
KES_UI_API MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

}  // namespace kes::ui
