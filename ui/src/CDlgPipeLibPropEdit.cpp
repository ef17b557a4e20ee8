#include "kesmaterial/ui/CDlgPipeLibPropEdit.h"

#include "kes/resources/ResourceIds.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kes/ui/GlobalWinTypes.h"

IMPLEMENT_DYNAMIC(CDlgPipeLibPropEdit, CDialog)

BEGIN_MESSAGE_MAP(CDlgPipeLibPropEdit, CDialog)
ON_BN_CLICKED(IDOK, &CDlgPipeLibPropEdit::OnBnClickedOk)
ON_BN_CLICKED(IDCANCEL, &CDlgPipeLibPropEdit::OnBnClickedCancel)
ON_WM_SIZE()
ON_WM_GETMINMAXINFO()
END_MESSAGE_MAP()

namespace {

// A control's window rectangle in the dialog's client coordinates, with each edge moved by
// its delta. A control without a window stays as it is.
void MoveEdges(CWnd& dialog, CWnd* pControl, int dLeft, int dTop, int dRight, int dBottom) {
    if (pControl == nullptr || pControl->GetSafeHwnd() == nullptr) return;
    CRect rc;
    pControl->GetWindowRect(rc);
    dialog.ScreenToClient(rc);
    rc.left += dLeft;
    rc.top += dTop;
    rc.right += dRight;
    rc.bottom += dBottom;
    pControl->MoveWindow(rc, TRUE);
}

}  // namespace

CDlgPipeLibPropEdit::CDlgPipeLibPropEdit(CWnd* pParent)
    : CDialog(IDD_PIPELIB_PROPEDIT, pParent), m_pBackup(std::make_unique<CMaterialLibItem>()) {}

CDlgPipeLibPropEdit::~CDlgPipeLibPropEdit() = default;

void CDlgPipeLibPropEdit::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

void CDlgPipeLibPropEdit::SetMaterial(CMaterialTypeItem* pTypeItem, CMaterialLibItem* pMaterial) {
    m_pTypeItem = pTypeItem;
    m_pMaterial = pMaterial;
}

BOOL CDlgPipeLibPropEdit::OnInitDialog() {
    CDialog::OnInitDialog();
    CRect rcWindow;
    GetWindowRect(rcWindow);
    m_sizeMinTrack = rcWindow.Size();
    if (m_pMaterial == nullptr) return TRUE;

    CRect rc;
    if (CWnd* pPlaceholder = GetDlgItem(IDC_STATIC_PROPPAGE)) {
        pPlaceholder->GetWindowRect(rc);
        ScreenToClient(rc);
    }
    m_pageProp.Create(IDD_PAGE_PIPELIB_PROP, this);
    m_pageProp.ShowWindow(SW_SHOW);
    m_pageProp.MoveWindow(rc, TRUE);
    // The grid comes first in the Tab order and takes the focus when the dialog opens.
    m_pageProp.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

    // Values of the backup's own, so that Cancel can put everything back.
    *m_pBackup = *m_pMaterial;
    // The page edits the caller's material itself, not the backup.
    m_pageProp.ShowMaterial(m_pTypeItem, m_pMaterial, false);

    SetIcon(nullptr, FALSE);
    SetIcon(nullptr, TRUE);
    // Resizable from its template's size up; the page follows the border (OnSize).
    ModifyStyle(0, WS_THICKFRAME);
    return TRUE;
}

void CDlgPipeLibPropEdit::OnBnClickedOk() {
    // A text still in its editor goes through the page's check first. Refused, it has been
    // put back with its message, and the dialog stays so that the user can correct it.
    if (!m_pageProp.CommitOpenEditor()) return;
    m_pageProp.ApplyValues();
    CDialog::OnOK();
}

void CDlgPipeLibPropEdit::OnBnClickedCancel() {
    // Only a material whose backup was taken at start-up (the one the page shows) can be
    // restored; the dialog opened without a material has nothing to put back.
    if (m_pBackup && m_pMaterial != nullptr && m_pageProp.GetMaterial() == m_pMaterial) {
        *m_pMaterial = *m_pBackup;
        // The assignment destroyed the value objects that the rows point at. Rebuild the
        // rows before the window goes: closing it commits an editor still open, whose text
        // would otherwise be checked and written through them.
        m_pageProp.ShowMaterial(m_pTypeItem, m_pMaterial, false);
    }
    CDialog::OnCancel();
}

void CDlgPipeLibPropEdit::OnSize(UINT nType, int cx, int cy) {
    CDialog::OnSize(nType, cx, cy);
    // The first notification comes while the window is made: it only records the size.
    if (m_nLastCx > 0 && cx > 0) {
        const int dx = cx - m_nLastCx;
        const int dy = cy - m_nLastCy;
        MoveEdges(*this, &m_pageProp, 0, 0, dx, dy);
        MoveEdges(*this, GetDlgItem(IDC_STATIC_PROPPAGE), 0, 0, dx, dy);
        MoveEdges(*this, GetDlgItem(IDOK), dx, dy, dx, dy);
        MoveEdges(*this, GetDlgItem(IDCANCEL), dx, dy, dx, dy);
    }
    m_nLastCx = cx;
    m_nLastCy = cy;
}

void CDlgPipeLibPropEdit::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
    if (lpMMI == nullptr || m_sizeMinTrack.cx <= 0) return;
    lpMMI->ptMinTrackSize.x = m_sizeMinTrack.cx;
    lpMMI->ptMinTrackSize.y = m_sizeMinTrack.cy;
}
