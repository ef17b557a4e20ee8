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

    kes::win::HWND m_hWnd = nullptr;
    kes::win::HWND GetSafeHwnd() const { return m_hWnd; }

    // The object bound to a window; FromHandle makes a temporary one for a window that has
    // none (it lives as long as the window does).
    static CWnd* FromHandle(kes::win::HWND hWnd);
    static CWnd* FromHandlePermanent(kes::win::HWND hWnd);
    // Binds this object to the child with that id, which must not be bound to another.
    kes::win::BOOL SubclassDlgItem(kes::win::UINT nID, CWnd* pParent);
    kes::win::BOOL Attach(kes::win::HWND hWnd);
    kes::win::HWND Detach();

    // A plain child window; the class name is not used. False when the parent has no
    // window.
    kes::win::BOOL CreateEx(kes::win::DWORD dwExStyle, const CString& strClassName,
                            const CString& strWindowName, kes::win::DWORD dwStyle,
                            const kes::win::RECT& rect, CWnd* pParentWnd, kes::win::UINT nID);
    kes::win::BOOL DestroyWindow();

    // Messages go through the message map of the object's class chain.
    kes::win::LRESULT SendMessage(kes::win::UINT message, kes::win::WPARAM wParam = 0,
                                  kes::win::LPARAM lParam = 0);
    virtual kes::win::LRESULT WindowProc(kes::win::UINT message, kes::win::WPARAM wParam,
                                         kes::win::LPARAM lParam);
    virtual kes::win::BOOL OnWndMsg(kes::win::UINT message, kes::win::WPARAM wParam,
                                    kes::win::LPARAM lParam, kes::win::LRESULT* pResult);
    virtual kes::win::LRESULT DefWindowProc(kes::win::UINT message, kes::win::WPARAM wParam,
                                            kes::win::LPARAM lParam);
    // Default handling of the message being dispatched.
    kes::win::LRESULT Default();
    // A key pressed in a dialog comes here first, for the window with the focus and then
    // each window around it up to the dialog; TRUE when it was handled, and the key goes no
    // further.
    virtual kes::win::BOOL PreTranslateMessage(kes::win::MSG* pMsg);

    // Rectangles: the window's in screen coordinates, the client area's from (0, 0).
    void GetWindowRect(kes::win::LPRECT lpRect) const;
    void GetClientRect(kes::win::LPRECT lpRect) const;
    void ScreenToClient(kes::win::LPPOINT lpPoint) const;
    void ScreenToClient(kes::win::LPRECT lpRect) const;
    void ClientToScreen(kes::win::LPPOINT lpPoint) const;
    void ClientToScreen(kes::win::LPRECT lpRect) const;
    // A child moves in its parent's client coordinates, a top-level window on the screen.
    void MoveWindow(int x, int y, int nWidth, int nHeight, kes::win::BOOL bRepaint = 1);
    void MoveWindow(kes::win::LPCRECT lpRect, kes::win::BOOL bRepaint = 1);
    // Moves, sizes and places the window in its siblings' order, which is the order the Tab
    // key follows: after pWndInsertAfter, or first for &wndTop. Flags leave out what is to
    // stay (SWP_NOMOVE, SWP_NOSIZE, SWP_NOZORDER).
    kes::win::BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy,
                                kes::win::UINT nFlags);
    static const CWnd wndTop;

    kes::win::BOOL ShowWindow(int nCmdShow);
    kes::win::BOOL IsWindowVisible() const;
    kes::win::BOOL EnableWindow(kes::win::BOOL bEnable = 1);
    kes::win::BOOL IsWindowEnabled() const;
    CWnd* SetFocus();
    static CWnd* GetFocus();
    void Invalidate(kes::win::BOOL bErase = 1);
    void UpdateWindow();

    CWnd* GetParent() const;
    CWnd* GetDlgItem(int nID) const;
    int GetDlgCtrlID() const;

    void SetWindowText(const CString& strText);
    void GetWindowText(CString& strText) const;

    // Window styles as style bits. ModifyStyle changes what the window can change after
    // creation (the sizing border, visibility, enabled state) and records the rest.
    kes::win::DWORD GetStyle() const;
    kes::win::DWORD GetExStyle() const;
    kes::win::BOOL ModifyStyle(kes::win::DWORD dwRemove, kes::win::DWORD dwAdd,
                               kes::win::UINT nFlags = 0);

    // Window icons; null clears one.
    kes::win::HICON SetIcon(kes::win::HICON hIcon, kes::win::BOOL bBigIcon);
    kes::win::HICON GetIcon(kes::win::BOOL bBigIcon) const;

    void OnSize(kes::win::UINT nType, int cx, int cy);

    // WM_TIMER (wParam: nIDEvent) to this object every nElapse ms from the event loop, until
    // KillTimer or the window goes; an id set again starts anew. 0 when there is no window.
    kes::win::UINT_PTR SetTimer(kes::win::UINT_PTR nIDEvent, kes::win::UINT nElapse);
    kes::win::BOOL KillTimer(kes::win::UINT_PTR nIDEvent);

protected:
    static const ::kes::ui::MessageMap* GetThisMessageMap();
    virtual const ::kes::ui::MessageMap* GetMessageMap() const;

    // Makes the toolkit window for CreateEx; classes with a window of their own override it.
    virtual kes::win::HWND CreateToolkitWindow(kes::win::HWND hParent, kes::win::UINT nID,
                                               const kes::win::RECT& rect, kes::win::DWORD dwStyle,
                                               kes::win::DWORD dwExStyle);
    // The window is going away (or this object is being detached from it).
    virtual void OnWindowDetached() {}

private:
    friend class kes::ui::WindowLink;
};

// Whether a key is down: negative when it is. While a key is being translated, the shift,
// control and alt keys are read from that key's event.
KES_UI_API short GetKeyState(int nVirtKey);

// Sends to the object bound to the window; 0 when none is.
KES_UI_API kes::win::LRESULT SendMessage(kes::win::HWND hWnd, kes::win::UINT message,
                                         kes::win::WPARAM wParam = 0, kes::win::LPARAM lParam = 0);
