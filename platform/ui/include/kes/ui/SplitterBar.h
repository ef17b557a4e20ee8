#pragma once
// A thin vertical bar between two panes of a dialog that the user drags sideways. The bar
// does not move itself: while it is dragged, its parent gets SBN_DRAGGED in a WM_NOTIFY with
// the left edge the user asks for, and places the panes and the bar as its layout allows.
//
//   m_splitter.Create(CRect(rcTree.right, rcTree.top, rcPage.left, rcTree.bottom), this, 11070);
//   ON_NOTIFY(SBN_DRAGGED, 11070, &CMyDialog::OnSplitterDragged)

#include "kes/ui/MessageMap.h"
#include "kes/ui/UiExport.h"
#include "kes/ui/Wnd.h"

constexpr kes::win::UINT SBN_DRAGGED = 0U - 1250U;

struct NMSPLITTERBAR {
    NMHDR hdr;
    int xLeft = 0;  // the bar's left edge the user asks for, in the parent's client coordinates
};

class KES_UI_API CSplitterBar : public CWnd {
    DECLARE_DYNAMIC(CSplitterBar)
public:
    CSplitterBar() = default;
    ~CSplitterBar() override;

    // A visible child over the rectangle (parent's client coordinates); FALSE when the parent
    // has no window.
    kes::win::BOOL Create(const kes::win::RECT& rect, CWnd* pParentWnd, kes::win::UINT nID);

protected:
    kes::win::HWND CreateToolkitWindow(kes::win::HWND hParent, kes::win::UINT nID,
                                       const kes::win::RECT& rect, kes::win::DWORD dwStyle,
                                       kes::win::DWORD dwExStyle) override;
};
