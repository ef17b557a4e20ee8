#include "kes/ui/Edit.h"

#include <algorithm>

#include <wx/textctrl.h>

#include "Toolkit.h"
#include "WindowLink.h"
#include "kes/ui/GlobalWinTypes.h"

IMPLEMENT_DYNAMIC(CEdit, CWnd)

CEdit::~CEdit() = default;

HWND CEdit::CreateToolkitWindow(HWND hParent, UINT nID, const RECT& rect, DWORD, DWORD dwExStyle) {
    const long border =
        (dwExStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)) != 0 ? wxBORDER_THEME : wxBORDER_NONE;
    // Sizes are clamped at 0 because the toolkit reads -1 as "choose a default".
    auto* text = new wxTextCtrl(
        hParent, static_cast<wxWindowID>(nID), wxString(), wxPoint(rect.left, rect.top),
        wxSize(std::max(0, rect.right - rect.left), std::max(0, rect.bottom - rect.top)), border);
    text->Bind(wxEVT_TEXT, [text](wxCommandEvent&) {
        // The parent object is looked up at each event; without one the change goes unreported.
        CWnd* parent = kes::ui::BoundObject(text->GetParent());
        if (parent == nullptr) return;
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(text->GetId()), EN_CHANGE),
                            reinterpret_cast<LPARAM>(text));
    });
    return text;
}

BOOL CEdit::SetCueBanner(const CString& strText) {
    auto* text = dynamic_cast<wxTextCtrl*>(m_hWnd);
    return text != nullptr && text->SetHint(kes::ui::ToWx(strText)) ? TRUE : FALSE;
}

void CEdit::SetSel(int nStart, int nEnd) {
    auto* text = dynamic_cast<wxTextCtrl*>(m_hWnd);
    if (text == nullptr) return;
    // A negative end means the end of the text: SetSel(0, -1) on 12 characters selects 0 to 12.
    if (nEnd < 0)
        text->SetSelection(nStart, text->GetLastPosition());
    else
        text->SetSelection(nStart, nEnd);
}

CString CEdit::GetCueBanner() const {
    const auto* text = dynamic_cast<const wxTextCtrl*>(m_hWnd);
    return text != nullptr ? kes::ui::FromWx(text->GetHint()) : CString();
}
