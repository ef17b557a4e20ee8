#include "Toolkit.h"

#include <dlfcn.h>

#include <algorithm>

#include <wx/fontenum.h>
#include <wx/settings.h>
#include <wx/toplevel.h>

namespace kes::ui {

wxFont DialogFont(const char16_t*, int pointSize) {
    // Windows draws its 8 point shell font about as large as a 9 point face here.
    const int size = pointSize > 0 ? pointSize + 1 : 9;
    static const wxString faces[] = {"Noto Sans CJK SC", "Noto Sans SC", "WenQuanYi Micro Hei",
                                     "Droid Sans Fallback"};
    for (const wxString& face : faces) {
        if (wxFontEnumerator::IsValidFacename(face)) return wxFont(wxFontInfo(size).FaceName(face));
    }
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPointSize(size);
    return font;
}

wxPoint ClientOriginOnScreen(const wxWindow* window) {
    if (window == nullptr) return wxPoint();
    if (window->IsTopLevel()) {
        if (window->IsShownOnScreen()) return window->ClientToScreen(wxPoint(0, 0));
        // The frame's borders are not known before it is shown: take the sides and the
        // bottom as equal and the rest as the caption.
        const wxSize outer = window->GetSize();
        const wxSize inner = window->GetClientSize();
        const int side = std::max(0, (outer.x - inner.x) / 2);
        const int top = std::max(0, outer.y - inner.y - side);
        return window->GetPosition() + wxPoint(side, top);
    }
    const wxSize border = window->GetWindowBorderSize();
    return ClientOriginOnScreen(window->GetParent()) + window->GetPosition() +
           wxPoint(border.x / 2, border.y / 2);
}

namespace {
// GTK is loaded with the toolkit; its calls are looked up rather than linked, as only its
// runtime library is installed.
using SetResizableFn = void (*)(void*, int);
template <typename Fn>
Fn GtkFunction(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, name));
}
}  // namespace

void SetResizable(wxTopLevelWindow* window, bool resizable) {
    if (window == nullptr) return;
    long style = window->GetWindowStyleFlag();
    style = resizable ? (style | wxRESIZE_BORDER) : (style & ~static_cast<long>(wxRESIZE_BORDER));
    window->SetWindowStyleFlag(style);
    static const auto setResizable = GtkFunction<SetResizableFn>("gtk_window_set_resizable");
    if (setResizable != nullptr && window->GetHandle() != nullptr)
        setResizable(window->GetHandle(), resizable ? 1 : 0);
}

}  // namespace kes::ui
