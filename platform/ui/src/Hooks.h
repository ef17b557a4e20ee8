#pragma once
// The layer's side of the test hooks.

#include "kes/ui/UiHooks.h"

namespace kes::ui {

bool HasModalShownHook();
void RunModalShownHook(CDialog& dialog);
// True when a hook answered; `answer` then holds its result.
bool RunMessageBoxHook(const CString& text, UINT nType, int& answer);

}  // namespace kes::ui
