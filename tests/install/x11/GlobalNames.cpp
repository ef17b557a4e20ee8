// A host written against the window system's names unqualified opts in to them, as code
// ported from that system would (no X11 here: its BOOL is another type).
// Compiled, not run, by tests/install/check.

#include "kes/ui/GlobalWinTypes.h"
#include "kesmaterial/ui/CDlgPipeLibManage.h"

class CHostDialog : public CDialog {
public:
    CHostDialog() : CDialog(1) {}
    afx_msg LRESULT OnRefresh(WPARAM, LPARAM) { return TRUE; }
    BOOL OnInitDialog() override { return CDialog::OnInitDialog() ? TRUE : FALSE; }
};

int main() {
    const UINT nMessage = WM_USER + 1;
    const HTREEITEM hRoot = TVI_ROOT;
    const CRect rc(0, 0, 2, 3);
    const DWORD dwStyle = WS_CHILD | WS_VISIBLE;
    return nMessage == 0 || hRoot == nullptr || rc.Width() != 2 || dwStyle == 0 ? 1 : 0;
}
