#pragma once
// Keys pressed in a dialog, offered to PreTranslateMessage before the dialog's own handling
// (Escape cancels, Enter presses the default button).

class wxKeyEvent;
class wxWindow;

namespace kes::ui {

// Offers the key to the window with the focus and to each window around it up to `dialog`;
// true when one of them handled it.
bool PreTranslateKey(wxWindow* dialog, const wxKeyEvent& event);

}  // namespace kes::ui
