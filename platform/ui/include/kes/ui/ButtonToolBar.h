#pragma once
// A small toolbar of image buttons in a child window. Each button has an image from the
// loaded strip, a text (may be empty) and an id, which is also the message that a click
// sends to the target window. A disabled button is drawn greyed and a click on it
// delivers nothing.
//
//   bar.CreateEx(WS_EX_STATICEDGE, u"Static", u"", WS_CHILD | SS_NOTIFY | SS_CENTERIMAGE,
//                rect, this, 11054);
//   bar.m_hWndTarget = m_hWnd;
//   bar.LoadImageStrip(11055, 16, 16, 0);
//   bar.AddButton(0, u"", WM_USER + 1000);
//   bar.EnableButton(WM_USER + 1000, FALSE);

#include <vector>

#include "kes/CString.h"
#include "kes/ui/UiExport.h"
#include "kes/ui/Wnd.h"

class wxBitmap;

class KES_UI_API CButtonToolBar : public CWnd {
    DECLARE_DYNAMIC(CButtonToolBar)
public:
    CButtonToolBar();
    ~CButtonToolBar() override;

    // Where clicks are sent, with the button's id as the message and wParam, lParam 0.
    HWND m_hWndTarget = nullptr;

    // The bitmap is looked up like a dialog template and cut into cells of cx × cy from the
    // left; the colour of each cell's top-left pixel is its transparent background.
    // nFlags is reserved and must be 0. FALSE when the bitmap cannot be found.
    BOOL LoadImageStrip(UINT nIDBitmap, int cx, int cy, UINT nFlags = 0);
    int GetImageCount() const;

    // Appends a button at the right end; FALSE for an id that is already there.
    BOOL AddButton(int nImage, const CString& strText, UINT nID);
    BOOL EnableButton(UINT nID, BOOL bEnable = TRUE);
    BOOL IsButtonEnabled(UINT nID) const;
    // The text shown while the mouse rests on the button; empty for none.
    BOOL SetButtonToolTip(UINT nID, const CString& strTip);
    CString GetButtonToolTip(UINT nID) const;
    int GetButtonCount() const { return static_cast<int>(m_buttons.size()); }
    // 0 for a position below 0 or past the end.
    UINT GetButtonID(int nIndex) const;
    // Where the button is, in the toolbar's client coordinates.
    BOOL GetButtonRect(UINT nID, LPRECT lpRect) const;

    // The button that has the keyboard focus; 0 when the toolbar does not have it.
    UINT GetFocusedButtonID() const;

    // The button under a client point, -1 for none; and a completed click on it.
    int HitTest(POINT pt) const;
    void OnButtonClicked(int nIndex);

    struct Button {
        UINT id = 0;
        int image = -1;
        CString text;
        bool enabled = true;
        RECT rect{};
        CString tip;
    };
    const std::vector<Button>& Buttons() const { return m_buttons; }
    const wxBitmap* ImageOf(int nImage) const;
    const wxBitmap* DisabledImageOf(int nImage) const;
    CSize GetImageSize() const { return m_sizeImage; }

protected:
    HWND CreateToolkitWindow(HWND hParent, UINT nID, const RECT& rect, DWORD dwStyle,
                             DWORD dwExStyle) override;

private:
    void Layout();
    int IndexOf(UINT nID) const;

    std::vector<Button> m_buttons;
    std::vector<wxBitmap> m_images;
    std::vector<wxBitmap> m_disabledImages;
    CSize m_sizeImage{16, 16};
};
