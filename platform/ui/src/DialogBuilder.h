#pragma once
// Makes the toolkit window of a dialog template with all its controls.

#include <wx/window.h>

#include "kes/ui/Dialog.h"
#include "kes/ui/Resources.h"
#include "kes/ui/GlobalWinTypes.h"

namespace kes::ui {

// A pop-up template becomes a wxDialog (parent may be null), a WS_CHILD template a panel in
// the parent. The window is bound to `owner`, which gets its first WM_SIZE before the
// controls exist, as during the window system's creation of a dialog. Null when the window
// cannot be made.
wxWindow* BuildDialogWindow(const DialogTemplate& tpl, CDialog& owner, wxWindow* parent);

// Pixels from dialog units, rounding as the window system does.
RECT MapDialogUnits(const RECT& dlu, CSize baseUnits);

// Commits the in-place editors still open in any property grid under the window; false when
// a grid's owner refused a text.
bool CommitOpenEditors(wxWindow* root);

}  // namespace kes::ui
