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
using GetWindowFn = void* (*)(void*);
using SetBitsFn = void (*)(void*, int);
template <typename Fn>
Fn GtkFunction(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, name));
}
// GDK's window-manager functions and decorations of a sizing border.
constexpr int kGdkFuncResize = 1 << 1;
constexpr int kGdkDecorResizeHandle = 1 << 2;
}  // namespace

void SetResizable(wxTopLevelWindow* window, bool resizable) {
    if (window == nullptr) return;
    long style = window->GetWindowStyleFlag();
    style = resizable ? (style | wxRESIZE_BORDER) : (style & ~static_cast<long>(wxRESIZE_BORDER));
    window->SetWindowStyleFlag(style);
    // The window manager offers a resize only when the window's Motif hints allow it; the
    // toolkit takes them from the style at creation and applies them when the window is
    // realised, so both are brought up to date here.
    if (resizable) {
        window->m_gdkFunc |= kGdkFuncResize;
        window->m_gdkDecor |= kGdkDecorResizeHandle;
    } else {
        window->m_gdkFunc &= ~kGdkFuncResize;
        window->m_gdkDecor &= ~kGdkDecorResizeHandle;
    }
    void* widget = window->GetHandle();
    if (widget == nullptr) return;
    static const auto setResizable = GtkFunction<SetResizableFn>("gtk_window_set_resizable");
    if (setResizable != nullptr) setResizable(widget, resizable ? 1 : 0);
    static const auto gdkWindowOf = GtkFunction<GetWindowFn>("gtk_widget_get_window");
    static const auto setFunctions = GtkFunction<SetBitsFn>("gdk_window_set_functions");
    static const auto setDecorations = GtkFunction<SetBitsFn>("gdk_window_set_decorations");
    if (void* gdkWindow = gdkWindowOf != nullptr ? gdkWindowOf(widget) : nullptr) {
        if (setFunctions != nullptr) setFunctions(gdkWindow, window->m_gdkFunc);
        if (setDecorations != nullptr) setDecorations(gdkWindow, window->m_gdkDecor);
    }
}

}  // namespace kes::ui
