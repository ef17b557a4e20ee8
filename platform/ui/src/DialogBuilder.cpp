/*
 * Builds the toolkit window of a dialog template and turns its input into command messages for the
 * owner. BuildDialogWindow creates the panel or dialog, sets the font, measures the base units,
 * binds the owner, sizes the window and creates the controls in template order. Button clicks,
 * Return, Escape and the close box end up as WM_COMMAND to the object bound to the dialog.
 * CommitOpenEditors runs ahead of a button's IDOK, so that an edit still open in a grid is settled
 * before the OK handler runs.
 */
#include "DialogBuilder.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/propgrid/propgrid.h>
#include <wx/statbox.h>

#include "DialogNavigation.h"
#include "ToolBarWindow.h"
#include "Keyboard.h"
#include "Toolkit.h"
#include "TreeWindow.h"
#include "WindowLink.h"
#include "kes/ui/PropertyGrid.h"
#include "kes/ui/GlobalWinTypes.h"

namespace kes::ui {

namespace {

// Rounds halves away from zero, with a 64-bit product so that it cannot overflow. For 7 × 6 / 4 =
// 10.5 it gives (42 + 2) / 4 = 11, and for -7 the mirrored -11; without the sign split, truncation
// would make that -10. The denominator must be positive.
int MulDiv(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : -((-product + half) / denominator));
}

// The average width of the Latin letters and the line height of the font, which is what
// dialog units are measured against.
CSize BaseUnits(wxWindow* window) {
    int width = 0;
    int height = 0;
    window->GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", &width, &height);
    // The string has 52 letters, so this is width / 52 rounded to the nearest pixel: a width of
    // 340 gives 340 / 26 = 13, then 14 / 2 = 7.
    return CSize((width / 26 + 1) / 2, height);
}

wxRect ToWxRect(const RECT& r) {
    return wxRect(r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
}

// Command messages carry the control id and the notification code in wParam and the
// control in lParam.
void SendCommand(wxWindow* control, UINT notifyCode) {
    // A control whose parent has no bound object sends nothing.
    CWnd* owner = BoundObject(control->GetParent());
    if (owner == nullptr) return;
    const int id = control->GetId();
    // A refused text has been put back with its message; the user goes on from there.
    if (id == IDOK && !CommitOpenEditors(owner->m_hWnd)) return;
    owner->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id), notifyCode),
                       reinterpret_cast<LPARAM>(control));
}

// The property grid that holds the focus, itself or in its editor; null for none.
wxPropertyGrid* FocusedPropertyGrid() {
    // During an edit the focus sits in a child of the grid, so the walk goes up the parents until
    // it meets a grid or a top-level window.
    for (wxWindow* w = wxWindow::FindFocus(); w != nullptr && !w->IsTopLevel(); w = w->GetParent())
        if (auto* grid = dynamic_cast<wxPropertyGrid*>(w)) return grid;
    return nullptr;
}

// Controls that take Return themselves: a grid's editor commits with it (and the grid opens
// its editor), a toolbar clicks its focused button.
bool FocusTakesReturn() {
    return FocusedPropertyGrid() != nullptr ||
           dynamic_cast<ToolBarWindow*>(wxWindow::FindFocus()) != nullptr;
}

long TreeStyle(DWORD style) {
    long wxStyle = wxTR_HIDE_ROOT | wxTR_SINGLE;
    wxStyle |= (style & TVS_HASBUTTONS) != 0 ? wxTR_HAS_BUTTONS : wxTR_NO_BUTTONS;
    if ((style & TVS_HASLINES) == 0) wxStyle |= wxTR_NO_LINES;
    if ((style & TVS_LINESATROOT) != 0) wxStyle |= wxTR_LINES_AT_ROOT;
    return wxStyle;
}

long BorderStyle(DWORD style, DWORD exStyle) {
    if ((exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)) != 0) return wxBORDER_THEME;
    return (style & WS_BORDER) != 0 ? wxBORDER_THEME : wxBORDER_NONE;
}

wxWindow* CreateControl(wxWindow* parent, const DialogItemTemplate& item, const wxRect& rect) {
    const bool visible = (item.style & WS_VISIBLE) != 0;
    const auto id = static_cast<wxWindowID>(item.id);
    const wxString text = item.text != nullptr ? ToWx(CString(item.text)) : wxString();
    wxWindow* control = nullptr;
    switch (item.kind) {
        case ControlKind::PushButton: {
            auto* button = new wxButton;
            // Two-step creation lets Hide come before Create, so that an invisible control does
            // not flash up. The other kinds below do the same.
            if (!visible) button->Hide();
            button->Create(parent, id, text, rect.GetPosition(), rect.GetSize());
            // The low four bits are one button type, not separate flags, so they are compared as a
            // whole.
            if ((item.style & 0x0F) == BS_DEFPUSHBUTTON) button->SetDefault();
            button->Bind(wxEVT_BUTTON,
                         [button](wxCommandEvent&) { SendCommand(button, BN_CLICKED); });
            control = button;
            break;
        }
        case ControlKind::GroupBox: {
            auto* box = new wxStaticBox;
            if (!visible) box->Hide();
            box->Create(parent, id, text, rect.GetPosition(), rect.GetSize());
            control = box;
            break;
        }
        case ControlKind::StaticFrame: {
            auto* frame = new wxWindow;
            if (!visible) frame->Hide();
            frame->Create(parent, id, rect.GetPosition(), rect.GetSize(), wxBORDER_SIMPLE);
            control = frame;
            break;
        }
        case ControlKind::TreeView: {
            auto* tree = new TreeWindow;
            if (!visible) tree->Hide();
            tree->Create(parent, id, rect.GetPosition(), rect.GetSize(),
                         TreeStyle(item.style) | BorderStyle(item.style, item.exStyle));
            control = tree;
            break;
        }
    }
    if (control == nullptr) return nullptr;
    // The link keeps the template's styles beside the toolkit window; Tab navigation later reads
    // WS_TABSTOP from it.
    WindowLink::Ensure(control, item.style | WS_CHILD, item.exStyle);
    if ((item.style & WS_DISABLED) != 0) control->Disable();
    return control;
}

long DialogStyle(DWORD style) {
    long wxStyle = 0;
    // WS_CAPTION is two bits, WS_BORDER among them, so both must be set; a border alone gives no
    // title bar.
    if ((style & WS_CAPTION) == WS_CAPTION) wxStyle |= wxCAPTION;
    if ((style & WS_SYSMENU) != 0) wxStyle |= wxSYSTEM_MENU | wxCLOSE_BOX;
    if ((style & WS_MAXIMIZEBOX) != 0) wxStyle |= wxMAXIMIZE_BOX;
    if ((style & WS_MINIMIZEBOX) != 0) wxStyle |= wxMINIMIZE_BOX;
    if ((style & WS_THICKFRAME) != 0) wxStyle |= wxRESIZE_BORDER;
    return wxStyle;
}

}  // namespace

RECT MapDialogUnits(const RECT& dlu, CSize baseUnits) {
    // Horizontal units are quarters of the base width, vertical ones eighths of the base height.
    // With base units of 6 × 13, an area of 50 × 14 becomes 75 × 23 pixels (182 / 8 = 22.75).
    return RECT{MulDiv(dlu.left, baseUnits.cx, 4), MulDiv(dlu.top, baseUnits.cy, 8),
                MulDiv(dlu.right, baseUnits.cx, 4), MulDiv(dlu.bottom, baseUnits.cy, 8)};
}

wxWindow* BuildDialogWindow(const DialogTemplate& tpl, CDialog& owner, wxWindow* parent) {
    const bool child = (tpl.style & WS_CHILD) != 0;
    if (child && parent == nullptr) return nullptr;
    const wxFont font = DialogFont(tpl.fontFace, tpl.fontPointSize);
    const bool visible = (tpl.style & WS_VISIBLE) != 0;

    wxWindow* window = nullptr;
    if (child) {
        auto* panel = new wxPanel;
        if (!visible) panel->Hide();
        if (!panel->Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxTAB_TRAVERSAL | wxBORDER_NONE)) {
            delete panel;
            return nullptr;
        }
        window = panel;
    } else {
        auto* dialog = new wxDialog;
        const wxString caption = tpl.caption != nullptr ? ToWx(CString(tpl.caption)) : wxString();
        if (!dialog->Create(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize,
                            DialogStyle(tpl.style))) {
            delete dialog;
            return nullptr;
        }
        // Escape and the close box both mean IDCANCEL, as a command the dialog can map,
        // except that Escape in a grid's open editor cancels that edit alone. Enter presses
        // the default button, unless the control with the focus takes it itself. Tab goes
        // from control to control.
        dialog->Bind(wxEVT_CHAR_HOOK, [dialog](wxKeyEvent& event) {
            if (PreTranslateKey(dialog, event)) return;
            const int key = event.GetKeyCode();
            if (key == WXK_ESCAPE) {
                wxPropertyGrid* grid = FocusedPropertyGrid();
                auto* gridOwner =
                    grid != nullptr
                        ? dynamic_cast<CXTPPropertyGrid*>(CWnd::FromHandlePermanent(grid))
                        : nullptr;
                if (gridOwner != nullptr && gridOwner->CancelOpenEditor()) return;
                if (CWnd* wnd = BoundObject(dialog))
                    wnd->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                // There is no Skip here, or the toolkit's own Escape handling would act on the
                // dialog as well.
                return;
            }
            if (key == WXK_TAB && !event.ControlDown() && !event.AltDown()) {
                if (NavigateTab(dialog, !event.ShiftDown())) return;
            }
            if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !FocusTakesReturn()) {
                // A button with the focus is the one Return presses; else the default one.
                auto* button = dynamic_cast<wxButton*>(wxWindow::FindFocus());
                if (button == nullptr || wxGetTopLevelParent(button) != dialog)
                    button = dynamic_cast<wxButton*>(dialog->GetDefaultItem());
                // A button that is hidden or disabled is not pressed; the key then goes on to the
                // toolkit.
                if (button != nullptr && button->IsShown() && button->IsEnabled()) {
                    SendCommand(button, BN_CLICKED);
                    return;
                }
            }
            event.Skip();
        });
        dialog->Bind(wxEVT_CLOSE_WINDOW, [dialog](wxCloseEvent& event) {
            // Vetoed so that the toolkit does not close the dialog by itself; the owner's IDCANCEL
            // handler decides, by calling EndDialog or not.
            if (event.CanVeto()) event.Veto();
            if (CWnd* wnd = BoundObject(dialog))
                wnd->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        window = dialog;
    }
    // The font must be set before BaseUnits measures it, or the sizes below would follow another
    // font.
    window->SetFont(font);
    const CSize baseUnits = BaseUnits(window);
    owner.SetDialogBaseUnits(baseUnits);

    WindowLink& link = WindowLink::Ensure(window, tpl.style, tpl.exStyle);
    // Binding comes before the sizing, so that the owner gets its WM_SIZE; the base units are set
    // by then for a handler that maps dialog units.
    link.Bind(owner);
    const RECT frame =
        MapDialogUnits(RECT{tpl.x, tpl.y, tpl.x + tpl.cx, tpl.y + tpl.cy}, baseUnits);
    // A child keeps the template's position; for a pop-up just the extent is used, as its client
    // area, and the window is centred.
    if (child) {
        window->SetSize(ToWxRect(frame));
    } else {
        window->SetClientSize(frame.right - frame.left, frame.bottom - frame.top);
        window->CentreOnParent();
    }
    ReportSizeIfChanged(window);

    // The order of creation becomes the child order that Tab navigation follows.
    for (const DialogItemTemplate& item : tpl.items) {
        const RECT rect =
            MapDialogUnits(RECT{item.x, item.y, item.x + item.cx, item.y + item.cy}, baseUnits);
        CreateControl(window, item, ToWxRect(rect));
    }
    return window;
}

bool CommitOpenEditors(wxWindow* root) {
    if (root == nullptr) return true;
    if (auto* grid = dynamic_cast<wxPropertyGrid*>(root)) {
        // With an owner object the commit goes through it, since it can refuse the text; a bare
        // grid commits directly and counts as accepted.
        if (auto* owner = dynamic_cast<CXTPPropertyGrid*>(CWnd::FromHandlePermanent(grid)))
            return owner->CommitOpenEditor() != FALSE;
        grid->CommitChangesFromEditor();
        return true;
    }
    bool accepted = true;
    for (wxWindow* child : root->GetChildren()) {
        // The loop goes on after a refusal, so that the remaining grids still get their commit.
        if (!child->IsTopLevel() && !CommitOpenEditors(child)) accepted = false;
    }
    return accepted;
}

}  // namespace kes::ui
