#include "Keyboard.h"

#include <wx/event.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "WindowLink.h"
#include "kes/ui/Wnd.h"
#include "kes/ui/GlobalWinTypes.h"

namespace kes::ui {

namespace {

// The key event being translated, whose modifiers GetKeyState answers with.
const wxKeyEvent* g_pTranslating = nullptr;

// 0 for a key no dialog acts on.
int VirtualKey(int wxKey) {
    if ((wxKey >= 'A' && wxKey <= 'Z') || (wxKey >= '0' && wxKey <= '9')) return wxKey;
    if (wxKey >= 'a' && wxKey <= 'z') return wxKey - 'a' + 'A';
    // Both ranges run without gaps, so the offset carries over: F5 is 4 past F1 in each.
    if (wxKey >= WXK_F1 && wxKey <= WXK_F12) return VK_F1 + (wxKey - WXK_F1);
    switch (wxKey) {
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            return VK_RETURN;
        case WXK_ESCAPE:
            return VK_ESCAPE;
        case WXK_DELETE:
        case WXK_NUMPAD_DELETE:
            return VK_DELETE;
        default:
            return 0;
    }
}

}  // namespace

bool PreTranslateKey(wxWindow* dialog, const wxKeyEvent& event) {
    const int vk = VirtualKey(event.GetKeyCode());
    if (vk == 0 || dialog == nullptr) return false;
    wxWindow* focus = wxWindow::FindFocus();
    // A key sent to the dialog itself, or with the focus outside it, starts at the dialog.
    wxWindow* start = dialog;
    // Climbs from the focus to see whether it lies in the dialog; a null focus skips the loop.
    for (wxWindow* w = focus; w != nullptr; w = w->GetParent()) {
        if (w == dialog) {
            start = focus;
            break;
        }
    }
    MSG msg;
    msg.hwnd = start;
    msg.message = WM_KEYDOWN;
    msg.wParam = static_cast<WPARAM>(vk);
    // Saved and restored because a handler may open another dialog whose keys come through here
    // before this call returns.
    const wxKeyEvent* previous = g_pTranslating;
    g_pTranslating = &event;
    bool handled = false;
    // The dialog is the last window asked, and windows without a permanent object are passed over.
    // The message keeps the starting window in hwnd all the way up.
    for (wxWindow* w = start; w != nullptr && !handled;
         w = w == dialog ? nullptr : w->GetParent()) {
        const WindowLink* link = WindowLink::Find(w);
        if (CWnd* wnd = link != nullptr ? link->Permanent() : nullptr)
            handled = wnd->PreTranslateMessage(&msg) != FALSE;
    }
    g_pTranslating = previous;
    return handled;
}

}  // namespace kes::ui

short GetKeyState(int nVirtKey) {
    // The high bit makes the short negative (-32768), so callers may test either for < 0 or with &
    // 0x8000.
    constexpr short kDown = static_cast<short>(0x8000);
    const wxKeyEvent* event = kes::ui::g_pTranslating;
    switch (nVirtKey) {
        case VK_SHIFT:
            return (event != nullptr ? event->ShiftDown() : wxGetKeyState(WXK_SHIFT)) ? kDown : 0;
        case VK_CONTROL:
            return (event != nullptr ? event->ControlDown() : wxGetKeyState(WXK_CONTROL)) ? kDown
                                                                                          : 0;
        case VK_MENU:
            return (event != nullptr ? event->AltDown() : wxGetKeyState(WXK_ALT)) ? kDown : 0;
        default:
            return 0;
    }
}
