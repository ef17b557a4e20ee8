#include "kes/ui/MessageBox.h"

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "Hooks.h"
#include "Toolkit.h"

namespace {

// The texts of the interface are Chinese, so is its one button.
const char16_t* const kOkLabel = u"确定";

// The window the box speaks for: the innermost modal dialog that is shown (the only one the
// user can work in), else the window with the keyboard focus, else the active one.
wxWindow* OwnerWindow() {
    wxWindow* owner = nullptr;
    for (wxWindow* top : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(top);
        if (dialog != nullptr && dialog->IsModal() && dialog->IsShown() &&
            dialog->GetName() != kMessageBoxName)
            owner = dialog;
    }
    if (owner != nullptr) return owner;
    if (wxWindow* focus = wxWindow::FindFocus()) return wxGetTopLevelParent(focus);
    if (wxWindow* active = wxGetActiveWindow()) return wxGetTopLevelParent(active);
    return nullptr;
}

wxArtID IconOf(UINT nType) {
    switch (nType & MB_ICONMASK) {
        case MB_ICONERROR:
            return wxART_ERROR;
        case MB_ICONWARNING:
            return wxART_WARNING;
        case MB_ICONINFORMATION:
            return wxART_INFORMATION;
        default:
            return wxArtID();
    }
}

}  // namespace

int AfxMessageBox(const CString& strText, UINT nType, UINT) {
    int answer = IDOK;
    if (kes::ui::RunMessageBoxHook(strText, nType, answer)) return answer;

    // A box of our own rather than the desktop's: it carries the title of the dialog it
    // speaks for and a button in the interface's language.
    wxWindow* owner = OwnerWindow();
    wxString title;
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(owner)) title = top->GetTitle();
    if (title.empty() && wxTheApp != nullptr) title = wxTheApp->GetAppDisplayName();

    wxDialog box(owner, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, kMessageBoxName);
    box.SetFont(owner != nullptr ? owner->GetFont() : kes::ui::DialogFont(nullptr, 8));
    auto* body = new wxBoxSizer(wxHORIZONTAL);
    const wxArtID icon = IconOf(nType);
    if (!icon.empty()) {
        body->Add(
            new wxStaticBitmap(&box, wxID_ANY, wxArtProvider::GetBitmap(icon, wxART_MESSAGE_BOX)),
            0, wxALIGN_TOP | wxRIGHT, 12);
    }
    auto* text = new wxStaticText(&box, wxID_ANY, kes::ui::ToWx(strText));
    text->Wrap(box.FromDIP(420));
    body->Add(text, 1, wxALIGN_CENTER_VERTICAL);

    auto* ok = new wxButton(&box, wxID_OK, kes::ui::ToWx(CString(kOkLabel)));
    ok->SetDefault();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok);

    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(body, 1, wxEXPAND | wxALL, 16);
    all->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    box.SetSizerAndFit(all);
    box.SetMinSize(wxSize(box.FromDIP(240), -1));
    box.Fit();
    // Escape and the close box answer as the one button does.
    box.SetEscapeId(wxID_OK);
    box.CentreOnParent();
    ok->SetFocus();
    box.ShowModal();
    return IDOK;
}
