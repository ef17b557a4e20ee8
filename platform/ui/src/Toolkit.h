#pragma once
// Small bridges between the layer's types and the toolkit's.

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include "kes/CString.h"
#include "kes/ui/WinTypes.h"
#include "kes/ui/GlobalWinTypes.h"

class wxTopLevelWindow;
class wxWindow;

namespace kes::ui {

inline wxString ToWx(const CString& text) { return wxString(text.ToWide()); }
inline CString FromWx(const wxString& text) { return CString::FromWide(text.ToStdWstring()); }
inline wxColour ToWxColour(COLORREF c) {
    return wxColour(static_cast<unsigned char>(GetRValue(c)),
                    static_cast<unsigned char>(GetGValue(c)),
                    static_cast<unsigned char>(GetBValue(c)));
}

// The font a dialog template names, on this system. Templates name the Windows shell font,
// which is not here; it maps to a face that carries the CJK glyphs.
wxFont DialogFont(const char16_t* faceName, int pointSize);

// Where the window's client area starts on the screen. The toolkit can tell only for a
// window that is shown; dialogs place their controls before that, so the layer works it
// out from the positions, which agree with the toolkit's once the window is shown.
wxPoint ClientOriginOnScreen(const wxWindow* window);

// wxGTK applies the sizing border only when a window is created; this changes it later.
void SetResizable(wxTopLevelWindow* window, bool resizable);

}  // namespace kes::ui
