/*
 * Disables a dialog's controls and shows the busy cursor for the lifetime of an object, while Pump
 * lets the interface handle events in between. The constructor records just the windows it
 * disabled itself, and the destructor enables those again.
 */
#include "kes/ui/BusyWait.h"

#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/utils.h>
#include <wx/weakref.h>
#include <wx/window.h>

struct CBusyWait::Disabled {
    std::vector<wxWeakRef<wxWindow>> windows;
};

namespace {

void DisableDescendants(wxWindow* parent, wxWindow* keep, std::vector<wxWeakRef<wxWindow>>& out) {
    for (wxWindow* child : parent->GetChildren()) {
        if (child == keep || child->IsTopLevel()) continue;
        // A control that was already disabled stays off the list, or the destructor would enable
        // it.
        if (child->IsThisEnabled()) {
            child->Disable();
            out.emplace_back(child);
        }
    }
}

}  // namespace

CBusyWait::CBusyWait(CWnd& dialog, int nKeepId) : m_pDisabled(new Disabled) {
    CWnd* keep = dialog.GetDlgItem(nKeepId);
    if (wxWindow* window = dialog.m_hWnd)
        DisableDescendants(window, keep != nullptr ? keep->m_hWnd : nullptr, m_pDisabled->windows);
    wxBeginBusyCursor();
}

CBusyWait::~CBusyWait() {
    wxEndBusyCursor();
    for (wxWeakRef<wxWindow>& window : m_pDisabled->windows) {
        // The weak reference is null if the window was destroyed during the wait.
        if (window) window->Enable();
    }
    delete m_pDisabled;
}

void CBusyWait::Pump() {
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->YieldFor(wxEVT_CATEGORY_ALL);
    else if (wxTheApp != nullptr)
        wxTheApp->ProcessPendingEvents();
}
