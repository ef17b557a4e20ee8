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
    kes::win::HWND m_hWndTarget = nullptr;

    // The bitmap is looked up like a dialog template and cut into cells of cx × cy from the
    // left; the colour of each cell's top-left pixel is its transparent background.
    // nFlags is reserved and must be 0. FALSE when the bitmap cannot be found.
    kes::win::BOOL LoadImageStrip(kes::win::UINT nIDBitmap, int cx, int cy,
                                  kes::win::UINT nFlags = 0);
    int GetImageCount() const;

    // Appends a button at the right end; FALSE for an id that is already there.
    kes::win::BOOL AddButton(int nImage, const CString& strText, kes::win::UINT nID);
    kes::win::BOOL EnableButton(kes::win::UINT nID, kes::win::BOOL bEnable = 1);
    kes::win::BOOL IsButtonEnabled(kes::win::UINT nID) const;
    // The text shown while the mouse rests on the button; empty for none.
    kes::win::BOOL SetButtonToolTip(kes::win::UINT nID, const CString& strTip);
    CString GetButtonToolTip(kes::win::UINT nID) const;
    int GetButtonCount() const { return static_cast<int>(m_buttons.size()); }
    // 0 for a position below 0 or past the end.
    kes::win::UINT GetButtonID(int nIndex) const;
    // Where the button is, in the toolbar's client coordinates.
    kes::win::BOOL GetButtonRect(kes::win::UINT nID, kes::win::LPRECT lpRect) const;

    // The button that has the keyboard focus; 0 when the toolbar does not have it.
    kes::win::UINT GetFocusedButtonID() const;

    // The button under a client point, -1 for none; and a completed click on it.
    int HitTest(kes::win::POINT pt) const;
    void OnButtonClicked(int nIndex);

    struct Button {
        kes::win::UINT id = 0;
        int image = -1;
        CString text;
        bool enabled = true;
        kes::win::RECT rect{};
        CString tip;
    };
    const std::vector<Button>& Buttons() const { return m_buttons; }
    const wxBitmap* ImageOf(int nImage) const;
    const wxBitmap* DisabledImageOf(int nImage) const;
    kes::win::CSize GetImageSize() const { return m_sizeImage; }

protected:
    kes::win::HWND CreateToolkitWindow(kes::win::HWND hParent, kes::win::UINT nID,
                                       const kes::win::RECT& rect, kes::win::DWORD dwStyle,
                                       kes::win::DWORD dwExStyle) override;

private:
    void Layout();
    int IndexOf(kes::win::UINT nID) const;

    std::vector<Button> m_buttons;
    std::vector<wxBitmap> m_images;
    std::vector<wxBitmap> m_disabledImages;
    kes::win::CSize m_sizeImage{16, 16};
};
