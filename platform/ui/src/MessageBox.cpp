#include "kes/ui/MessageBox.h"

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/clntdata.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <algorithm>
#include <vector>

#include "Hooks.h"
#include "TextWrap.h"
#include "Toolkit.h"
#include "kes/ui/GlobalWinTypes.h"

namespace {

// The texts of the interface are Chinese, so are its buttons.
const char16_t* const kOkLabel = u"确定";
const char16_t* const kCancelLabel = u"取消";
const char16_t* const kYesLabel = u"是";
const char16_t* const kNoLabel = u"否";

// The width of a box's text where the screen leaves room for it.
constexpr int kTextWidthDip = 420;

struct BoxButton {
    int nAnswer;
    const char16_t* label;
};

// The buttons of a box type, in their order on the box.
std::vector<BoxButton> ButtonsOf(UINT nType) {
    switch (nType & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {{IDOK, kOkLabel}, {IDCANCEL, kCancelLabel}};
        case MB_YESNOCANCEL:
            return {{IDYES, kYesLabel}, {IDNO, kNoLabel}, {IDCANCEL, kCancelLabel}};
        case MB_YESNO:
            return {{IDYES, kYesLabel}, {IDNO, kNoLabel}};
        default:
            return {{IDOK, kOkLabel}};
    }
}

// What Escape and the close box answer: Cancel where there is one, else the last button.
int EscapeAnswerOf(const std::vector<BoxButton>& buttons) {
    for (const BoxButton& button : buttons) {
        if (button.nAnswer == IDCANCEL) return IDCANCEL;
    }
    return buttons.back().nAnswer;
}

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
        case MB_ICONQUESTION:
            return wxART_QUESTION;
        default:
            return wxArtID();
    }
}

}  // namespace

int AfxMessageBox(const CString& strText, UINT nType, UINT) {
    int answer = IDOK;
    if (kes::ui::RunMessageBoxHook(strText, nType, answer)) return answer;

    // A box of our own rather than the desktop's: it carries the title of the dialog it
    // speaks for and buttons in the interface's language.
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
    // As wide as a box reads well, and never wider than the screen the box is on leaves
    // for the text beside the icon and the margins.
    const int nDisplay = wxDisplay::GetFromWindow(owner != nullptr ? owner : &box);
    const wxRect rcScreen =
        wxDisplay(nDisplay == wxNOT_FOUND ? 0u : static_cast<unsigned>(nDisplay)).GetClientArea();
    const int nMargins = box.FromDIP(2 * 16 + 2 * 12) + (icon.empty() ? 0 : box.FromDIP(32 + 12));
    const int nTextWidth =
        std::max(box.FromDIP(120), std::min(box.FromDIP(kTextWidthDip), rcScreen.width - nMargins));
    auto* text = new wxStaticText(&box, wxID_ANY, wxString());
    text->SetLabelText(
        kes::ui::WrapText(kes::ui::ToWx(strText), nTextWidth,
                          [text](const wxString& line) { return text->GetTextExtent(line).x; }));
    // The text as given, without the breaks, for whoever reads the box (a test, a reader).
    text->SetClientObject(new wxStringClientData(kes::ui::ToWx(strText)));
    body->Add(text, 1, wxALIGN_CENTER_VERTICAL);

    // The answers stand in as the buttons' ids; none of them is one of wx's own ids, which
    // the dialog would treat on its own.
    constexpr int kFirstButtonId = wxID_HIGHEST + 1;
    const std::vector<BoxButton> buttons = ButtonsOf(nType);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    wxButton* first = nullptr;
    for (const BoxButton& button : buttons) {
        auto* pButton = new wxButton(&box, kFirstButtonId + button.nAnswer,
                                     kes::ui::ToWx(CString(button.label)));
        pButton->Bind(wxEVT_BUTTON, [&box, nAnswer = button.nAnswer](wxCommandEvent&) {
            box.EndModal(kFirstButtonId + nAnswer);
        });
        if (first == nullptr) {
            first = pButton;
            pButton->SetDefault();
        } else {
            row->AddSpacer(box.FromDIP(6));
        }
        row->Add(pButton);
    }
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(body, 1, wxEXPAND | wxALL, 16);
    all->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    box.SetSizerAndFit(all);
    box.SetMinSize(wxSize(box.FromDIP(240), -1));
    box.Fit();
    const int nEscape = EscapeAnswerOf(buttons);
    box.SetEscapeId(kFirstButtonId + nEscape);
    box.SetAffirmativeId(kFirstButtonId + buttons.front().nAnswer);
    box.CentreOnParent();
    first->SetFocus();
    const int nResult = box.ShowModal() - kFirstButtonId;
    for (const BoxButton& button : buttons) {
        if (button.nAnswer == nResult) return nResult;
    }
    return nEscape;
}
