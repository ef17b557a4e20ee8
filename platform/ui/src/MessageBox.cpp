#include "kes/ui/MessageBox.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "Hooks.h"
#include "Toolkit.h"

int AfxMessageBox(const CString& strText, UINT nType, UINT) {
    int answer = IDOK;
    if (kes::ui::RunMessageBoxHook(strText, nType, answer)) return answer;
    long style = wxOK;
    switch (nType & MB_ICONMASK) {
    case MB_ICONERROR: style |= wxICON_ERROR; break;
    case MB_ICONWARNING: style |= wxICON_WARNING; break;
    case MB_ICONINFORMATION: style |= wxICON_INFORMATION; break;
    default: style |= wxICON_NONE; break;
    }
    wxWindow* owner = wxGetActiveWindow();
    if (owner != nullptr) owner = wxGetTopLevelParent(owner);
    wxMessageDialog box(owner, kes::ui::ToWx(strText), wxTheApp != nullptr ? wxTheApp->GetAppDisplayName() : wxString(), style);
    box.ShowModal();
    return IDOK;
}
