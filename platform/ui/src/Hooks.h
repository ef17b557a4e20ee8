#pragma once
// The layer's side of the test hooks.

#include "kes/ui/UiHooks.h"
#include "kes/ui/GlobalWinTypes.h"

namespace kes::ui {

bool HasModalShownHook();
void RunModalShownHook(CDialog& dialog);
// True when a hook answered; `answer` then holds its result.
bool RunMessageBoxHook(const CString& text, UINT nType, int& answer);
bool RunMenuHook(const std::vector<MenuHookItem>& items, UINT& chosen);
bool RunFileDialogHook(bool bOpen, const CString& strFileName, const CString& strFilter,
                       bool& bChosen, CString& strPath);
void RunAssertHook(const CString& text);

}  // namespace kes::ui
