#pragma once
// CWnd: a C++ object bound to a toolkit window. The window handle (m_hWnd) is null until
// the window is made, when making it failed, and again once the window is gone.

#include "kes/CString.h"
#include "kes/ui/MessageMap.h"
#include "kes/ui/RuntimeClass.h"
#include "kes/ui/UiExport.h"
#include "kes/ui/WinTypes.h"

namespace kes::ui {
class WindowLink;
}

class KES_UI_API CWnd : public CObject {
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd() = default;
    ~CWnd() override;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The object bound to a window; FromHandle makes a temporary one for a window that has
    // none (it lives as long as the window does).
    static CWnd* FromHandle(HWND hWnd);
    static CWnd* FromHandlePermanent(HWND hWnd);
    // Binds this object to the child with that id, which must not be bound to another.
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    BOOL Attach(HWND hWnd);
    HWND Detach();

    // A plain child window; the class name is not used. False when the parent has no
    // window.
    BOOL CreateEx(DWORD dwExStyle, const CString& strClassName, const CString& strWindowName,
                  DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    BOOL DestroyWindow();

    // Messages go through the message map of the object's class chain.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Default handling of the message being dispatched.
    LRESULT Default();
    // A key pressed in a dialog comes here first, for the window with the focus and then
    // each window around it up to the dialog; TRUE when it was handled, and the key goes no
    // further.
    virtual BOOL PreTranslateMessage(MSG* pMsg);

    // Rectangles: the window's in screen coordinates, the client area's from (0, 0).
    void GetWindowRect(LPRECT lpRect) const;
    void GetClientRect(LPRECT lpRect) const;
    void ScreenToClient(LPPOINT lpPoint) const;
    void ScreenToClient(LPRECT lpRect) const;
    void ClientToScreen(LPPOINT lpPoint) const;
    void ClientToScreen(LPRECT lpRect) const;
    // A child moves in its parent's client coordinates, a top-level window on the screen.
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
    // Moves, sizes and places the window in its siblings' order, which is the order the Tab
    // key follows: after pWndInsertAfter, or first for &wndTop. Flags leave out what is to
    // stay (SWP_NOMOVE, SWP_NOSIZE, SWP_NOZORDER).
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    static const CWnd wndTop;

    BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    CWnd* SetFocus();
    static CWnd* GetFocus();
    void Invalidate(BOOL bErase = TRUE);
    void UpdateWindow();

    CWnd* GetParent() const;
    CWnd* GetDlgItem(int nID) const;
    int GetDlgCtrlID() const;

    void SetWindowText(const CString& strText);
    void GetWindowText(CString& strText) const;

    // Window styles as style bits. ModifyStyle changes what the window can change after
    // creation (the sizing border, visibility, enabled state) and records the rest.
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);

    // Window icons; null clears one.
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);
    HICON GetIcon(BOOL bBigIcon) const;

    afx_msg void OnSize(UINT nType, int cx, int cy);

protected:
    static const ::kes::ui::MessageMap* GetThisMessageMap();
    virtual const ::kes::ui::MessageMap* GetMessageMap() const;

    // Makes the toolkit window for CreateEx; classes with a window of their own override it.
    virtual HWND CreateToolkitWindow(HWND hParent, UINT nID, const RECT& rect, DWORD dwStyle,
                                     DWORD dwExStyle);
    // The window is going away (or this object is being detached from it).
    virtual void OnWindowDetached() {}

private:
    friend class kes::ui::WindowLink;
};

// Whether a key is down: negative when it is. While a key is being translated, the shift,
// control and alt keys are read from that key's event.
KES_UI_API short GetKeyState(int nVirtKey);

// Sends to the object bound to the window; 0 when none is.
KES_UI_API LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
