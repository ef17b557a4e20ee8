/*
 * Runs a dialog from its template, modally through DoModal or modeless through Create. Both find
 * the template, build and bind the toolkit window, then call OnInitDialog, which by default fills
 * the controls through UpdateData(FALSE). IDOK and IDCANCEL arrive as commands and lead to
 * EndDialog, which stores the result and sets m_bEnded. DoModal destroys the window before it
 * returns; a modeless one is just hidden by EndDialog and stays until it is destroyed.
 */
#include "kes/ui/Dialog.h"

#include <wx/dialog.h>

#include "AssertLogging.h"
#include "DialogBuilder.h"
#include "DialogNavigation.h"
#include "Hooks.h"
#include "WindowLink.h"
#include "kes/ui/GlobalWinTypes.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)
IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    // DoDataExchange runs on each UpdateData, so a control that is already attached is left alone.
    if (pDX == nullptr || rControl.m_hWnd != nullptr) return;
    rControl.SubclassDlgItem(static_cast<UINT>(nIDC), pDX->m_pDlgWnd);
}

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() { DestroyDialogWindow(); }

// Returns the value given to EndDialog, or -1 when the dialog cannot run: it already has a window,
// the template is missing or has WS_CHILD, or the window cannot be built.
INT_PTR CDialog::DoModal() {
    if (m_hWnd != nullptr) return -1;
    // Also in a host's toolkit: no assertion box over the module's dialogs.
    const kes::ui::ScopedAssertLogging assertLogging;
    const kes::ui::DialogTemplate* tpl = kes::ui::FindDialogTemplate(m_nIDTemplate);
    if (tpl == nullptr || (tpl->style & WS_CHILD) != 0) return -1;
    wxWindow* parent = m_pParentWnd != nullptr && m_pParentWnd->m_hWnd != nullptr
                           ? wxGetTopLevelParent(m_pParentWnd->m_hWnd)
                           : nullptr;
    wxWindow* window = kes::ui::BuildDialogWindow(*tpl, *this, parent);
    auto* dialog = dynamic_cast<wxDialog*>(window);
    if (dialog == nullptr) {
        delete window;
        return -1;
    }
    m_nModalResult = -1;
    m_bEnded = false;
    const BOOL bSetFocus = OnInitDialog();
    if (m_hWnd == nullptr) return -1;  // destroyed during initialisation
    if (bSetFocus) kes::ui::FocusFirstTabStop(dialog);
    kes::ui::ApplyTrackSizes(dialog);
    // OnInitDialog may already have called EndDialog; then the loop is not entered and that result
    // is returned.
    if (!m_bEnded) {
        if (kes::ui::HasModalShownHook()) {
            // This runs later, from the event loop, so it checks again that the dialog still has
            // its window and has not ended.
            dialog->CallAfter([this] {
                if (m_hWnd != nullptr && m_bInModalLoop && !m_bEnded)
                    kes::ui::RunModalShownHook(*this);
            });
        }
        m_bInModalLoop = true;
        dialog->ShowModal();
        m_bInModalLoop = false;
    }
    const int result = m_nModalResult;
    DestroyDialogWindow();
    return result;
}

// Uses the parent window itself, not its top-level window as DoModal does, because a WS_CHILD
// template becomes a panel inside it.
BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    if (m_hWnd != nullptr) return FALSE;
    m_nIDTemplate = nIDTemplate;
    m_pParentWnd = pParentWnd;
    const kes::ui::DialogTemplate* tpl = kes::ui::FindDialogTemplate(nIDTemplate);
    if (tpl == nullptr) return FALSE;
    wxWindow* parent = pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr;
    wxWindow* window = kes::ui::BuildDialogWindow(*tpl, *this, parent);
    if (window == nullptr) return FALSE;
    m_nModalResult = -1;
    m_bEnded = false;
    OnInitDialog();
    if (m_hWnd == nullptr) return FALSE;
    if ((tpl->style & WS_VISIBLE) != 0) window->Show();
    return TRUE;
}

void CDialog::EndDialog(int nResult) {
    m_nModalResult = nResult;
    m_bEnded = true;
    if (m_hWnd == nullptr) return;
    // EndModal is valid only while the toolkit's modal loop runs. With m_bInModalLoop set but
    // IsModal false, DoModal still does the closing, so nothing is hidden here.
    if (auto* dialog = dynamic_cast<wxDialog*>(m_hWnd); dialog != nullptr && dialog->IsModal())
        dialog->EndModal(nResult);
    else if (!m_bInModalLoop)
        m_hWnd->Hide();
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    if (m_hWnd == nullptr) return FALSE;
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

void CDialog::MapDialogRect(LPRECT lpRect) const {
    if (lpRect != nullptr) *lpRect = kes::ui::MapDialogUnits(*lpRect, m_sizeBaseUnits);
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK() {
    if (UpdateData(TRUE)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DestroyDialogWindow() {
    wxWindow* window = m_hWnd;
    if (window == nullptr) return;
    kes::ui::DetachWindowTree(window);
    // The modal loop has ended, so no handler of this window is on the stack.
    delete window;
}

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT) : CDialog(nIDTemplate, nullptr) {}

CPropertyPage::~CPropertyPage() = default;
