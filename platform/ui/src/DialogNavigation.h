#pragma once
// The dialog's keyboard navigation, as the window system's dialog manager does it: the Tab
// key goes through the controls with WS_TABSTOP in their siblings' order, into the controls
// of a child dialog (a property page) in its place, and through the enabled buttons of a
// toolbar one by one.

#include <wx/window.h>

namespace kes::ui {

// Moves the focus to the next (or previous) stop, wrapping round; false when the dialog has
// none.
bool NavigateTab(wxWindow* dialog, bool forward);

// Gives the focus to the first stop.
void FocusFirstTabStop(wxWindow* dialog);

}  // namespace kes::ui
