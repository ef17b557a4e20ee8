/*
 * Gives a window object its behaviour on top of a toolkit window. The object holds only a handle;
 * the link attached to that window records which object is bound to it, the style bits, icons and
 * timers. Messages are direct calls: SendMessage enters WindowProc, which searches the message
 * maps and falls back to DefWindowProc. Size changes made through these methods are reported as
 * WM_SIZE before the call returns. Methods that need a window test the handle first, since it
 * becomes null as soon as the window is detached or destroyed.
 */
#include "kes/ui/Wnd.h"

#include <algorithm>

#include <wx/iconbndl.h>
#include <wx/textentry.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "Toolkit.h"
#include "WindowLink.h"
#include "kes/ui/GlobalWinTypes.h"

using kes::ui::WindowLink;

const CRuntimeClass* CObject::GetThisClass() {
    // Built on the first call, so initialisers of static objects can ask for it in whatever order
    // they run.
    static const CRuntimeClass info{"CObject", nullptr};
    return &info;
}
const CRuntimeClass* CObject::GetRuntimeClass() const { return GetThisClass(); }

IMPLEMENT_DYNAMIC(CWnd, CObject)

namespace {

struct CurrentMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Points at a message on the stack of the running WindowProc, and is null when none is running on
// this thread.
thread_local const CurrentMessage* t_currentMessage = nullptr;

// Handlers may send further messages, so the outer message is saved here and put back when the
// inner one ends. Without that, a Default() called after a nested SendMessage would see the wrong
// message or a dead stack object.
class CurrentMessageScope {
public:
    explicit CurrentMessageScope(const CurrentMessage& message) : m_saved(t_currentMessage) {
        t_currentMessage = &message;
    }
    ~CurrentMessageScope() { t_currentMessage = m_saved; }
    CurrentMessageScope(const CurrentMessageScope&) = delete;
    CurrentMessageScope& operator=(const CurrentMessageScope&) = delete;

private:
    const CurrentMessage* m_saved;
};

bool Matches(const kes::ui::MessageMapEntry& entry, UINT message, WPARAM wParam, LPARAM lParam) {
    if (entry.message != message) return false;
    switch (entry.match) {
        case kes::ui::MessageMatch::Message:
            return true;
        case kes::ui::MessageMatch::Command:
            // The low word holds the control's id and the high word the notification code: wParam
            // 0x000103E9 matches an entry with id 1001 and code 1.
            return LOWORD(wParam) == entry.id && HIWORD(wParam) == entry.code;
        case kes::ui::MessageMatch::Notify: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            return header != nullptr && header->idFrom == entry.id && header->code == entry.code;
        }
    }
    return false;
}

// Right and bottom lie one past the last pixel: position (10, 20) with size 50 x 30 becomes {10,
// 20, 60, 50}.
RECT ToRect(const wxRect& r) { return RECT{r.x, r.y, r.x + r.width, r.y + r.height}; }

}  // namespace

// An object that still holds a handle takes its window with it; call Detach first to keep the
// window. Temporary objects don't destroy theirs, because the link clears their handle before
// deleting them.
CWnd::~CWnd() {
    if (m_hWnd != nullptr) DestroyWindow();
}

const kes::ui::MessageMap* CWnd::GetThisMessageMap() {
    // The single empty entry has message 0, which ends the search loop in OnWndMsg, and the null
    // base map ends the walk up the classes.
    static const kes::ui::MessageMapEntry entries[] = {kes::ui::MessageMapEntry{}};
    static const kes::ui::MessageMap map{nullptr, entries};
    return &map;
}
const kes::ui::MessageMap* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

// A window with no bound object gets a temporary one, owned by its link: callers must not delete
// it or keep it beyond the life of the window. The link is created here if the window has none
// yet.
CWnd* CWnd::FromHandle(HWND hWnd) {
    if (hWnd == nullptr) return nullptr;
    WindowLink& link = WindowLink::Ensure(hWnd);
    return link.Permanent() != nullptr ? link.Permanent() : link.Temporary();
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
    WindowLink* link = WindowLink::Find(hWnd);
    return link != nullptr ? link->Permanent() : nullptr;
}

// Fails when this object already has a window, or when Bind finds another object bound to that
// one.
BOOL CWnd::Attach(HWND hWnd) {
    if (hWnd == nullptr || m_hWnd != nullptr) return FALSE;
    return WindowLink::Ensure(hWnd).Bind(*this) ? TRUE : FALSE;
}

// The window lives on without this object, and the caller gets its handle. Messages sent to it
// then find no bound object until another one is attached.
HWND CWnd::Detach() {
    HWND hWnd = m_hWnd;
    if (WindowLink* link = WindowLink::Find(hWnd)) link->Unbind(*this);
    m_hWnd = nullptr;
    return hWnd;
}

// Only the handle is taken from the item found, which may be a temporary object. Attach refuses if
// the control already has a bound object of its own.
BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    if (pParent == nullptr || pParent->m_hWnd == nullptr) return FALSE;
    CWnd* item = pParent->GetDlgItem(static_cast<int>(nID));
    return item != nullptr ? Attach(item->m_hWnd) : FALSE;
}

// Negative extents become 0, because the toolkit reads a width or height of -1 as a request for
// its default size: left 50 and right 49 give width 0.
HWND CWnd::CreateToolkitWindow(HWND hParent, UINT nID, const RECT& rect, DWORD, DWORD) {
    return new wxWindow(
        hParent, static_cast<wxWindowID>(nID), wxPoint(rect.left, rect.top),
        wxSize(std::max(0, rect.right - rect.left), std::max(0, rect.bottom - rect.top)));
}

BOOL CWnd::CreateEx(DWORD dwExStyle, const CString&, const CString& strWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID) {
    if (m_hWnd != nullptr || pParentWnd == nullptr || pParentWnd->m_hWnd == nullptr) return FALSE;
    HWND hWnd = CreateToolkitWindow(pParentWnd->m_hWnd, nID, rect, dwStyle, dwExStyle);
    if (hWnd == nullptr) return FALSE;
    // Ensure stores the style bits only when it creates the link; a link already attached during
    // creation would keep its own.
    WindowLink& link = WindowLink::Ensure(hWnd, dwStyle, dwExStyle);
    // Must come before the text and the size report: SetWindowText needs the handle, and
    // ReportSizeIfChanged sends WM_SIZE only to a bound object.
    link.Bind(*this);
    if (!strWindowName.IsEmpty()) SetWindowText(strWindowName);
    if ((dwStyle & WS_DISABLED) != 0) hWnd->Disable();
    hWnd->Show((dwStyle & WS_VISIBLE) != 0);
    kes::ui::ReportSizeIfChanged(hWnd);
    return TRUE;
}

BOOL CWnd::DestroyWindow() {
    // Copied because detaching the tree clears m_hWnd, while the window itself is still needed for
    // Destroy.
    HWND hWnd = m_hWnd;
    if (hWnd == nullptr) return FALSE;
    kes::ui::DetachWindowTree(hWnd);
    hWnd->Destroy();
    return TRUE;
}

// Runs the handler before returning, with no queue in between. An object without a window answers
// 0 and no handler is called.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_hWnd == nullptr) return 0;
    return WindowProc(message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const CurrentMessage current{message, wParam, lParam};
    CurrentMessageScope scope(current);
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

// Searches from the most derived class's map towards the base, and the first match wins, so a
// derived entry hides a base entry for the same message. A result is written only when a handler
// was found.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    for (const kes::ui::MessageMap* map = GetMessageMap(); map != nullptr;
         map = map->baseMap != nullptr ? map->baseMap() : nullptr) {
        for (const kes::ui::MessageMapEntry* entry = map->entries; entry->message != 0; ++entry) {
            if (Matches(*entry, message, wParam, lParam)) {
                *pResult = entry->handler(this, wParam, lParam);
                return TRUE;
            }
        }
    }
    return FALSE;
}

// The toolkit has already done a window's own handling of what it reports, so the default
// handling of a message has nothing left to do.
LRESULT CWnd::DefWindowProc(UINT, WPARAM, LPARAM) { return 0; }

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Passes on the message as it arrived, so a handler that changed its own arguments doesn't affect
// what the default handling gets. Outside a message it returns 0.
LRESULT CWnd::Default() {
    if (t_currentMessage == nullptr) return 0;
    return DefWindowProc(t_currentMessage->message, t_currentMessage->wParam,
                         t_currentMessage->lParam);
}

void CWnd::OnSize(UINT, int, int) { Default(); }

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse) {
    if (m_hWnd == nullptr) return 0;
    kes::ui::WindowLink::Ensure(m_hWnd).SetTimer(nIDEvent, nElapse);
    return nIDEvent;
}

// True for an id that was set before, even if its timer is already stopped, since the link keeps
// the entry for reuse.
BOOL CWnd::KillTimer(UINT_PTR nIDEvent) {
    kes::ui::WindowLink* link = kes::ui::WindowLink::Find(m_hWnd);
    return link != nullptr && link->KillTimer(nIDEvent) ? TRUE : FALSE;
}

void CWnd::GetWindowRect(LPRECT lpRect) const {
    if (lpRect == nullptr) return;
    if (m_hWnd == nullptr) {
        *lpRect = RECT{};
        return;
    }
    wxWindow* parent = m_hWnd->GetParent();
    // A top-level window that isn't on screen reports the rectangle the toolkit holds for it
    // instead of a screen position.
    if (m_hWnd->IsTopLevel() || parent == nullptr) {
        *lpRect = ToRect(m_hWnd->IsShownOnScreen() ? m_hWnd->GetScreenRect() : m_hWnd->GetRect());
        return;
    }
    wxRect rect = m_hWnd->GetRect();
    // A child's position is relative to its parent's client area. With that area's origin at (100,
    // 80) on screen, a child at (10, 20) is reported at (110, 100).
    rect.SetPosition(rect.GetPosition() + kes::ui::ClientOriginOnScreen(parent));
    *lpRect = ToRect(rect);
}

void CWnd::GetClientRect(LPRECT lpRect) const {
    if (lpRect == nullptr) return;
    if (m_hWnd == nullptr) {
        *lpRect = RECT{};
        return;
    }
    const wxSize size = m_hWnd->GetClientSize();
    *lpRect = RECT{0, 0, size.x, size.y};
}

void CWnd::ScreenToClient(LPPOINT lpPoint) const {
    if (lpPoint == nullptr || m_hWnd == nullptr) return;
    const wxPoint origin = kes::ui::ClientOriginOnScreen(m_hWnd);
    *lpPoint = POINT{lpPoint->x - origin.x, lpPoint->y - origin.y};
}

// Both corners move by the same offset, so the size is unchanged.
void CWnd::ScreenToClient(LPRECT lpRect) const {
    if (lpRect == nullptr || m_hWnd == nullptr) return;
    const wxPoint origin = kes::ui::ClientOriginOnScreen(m_hWnd);
    *lpRect = RECT{lpRect->left - origin.x, lpRect->top - origin.y, lpRect->right - origin.x,
                   lpRect->bottom - origin.y};
}

void CWnd::ClientToScreen(LPPOINT lpPoint) const {
    if (lpPoint == nullptr || m_hWnd == nullptr) return;
    const wxPoint origin = kes::ui::ClientOriginOnScreen(m_hWnd);
    *lpPoint = POINT{lpPoint->x + origin.x, lpPoint->y + origin.y};
}

void CWnd::ClientToScreen(LPRECT lpRect) const {
    if (lpRect == nullptr || m_hWnd == nullptr) return;
    const wxPoint origin = kes::ui::ClientOriginOnScreen(m_hWnd);
    *lpRect = RECT{lpRect->left + origin.x, lpRect->top + origin.y, lpRect->right + origin.x,
                   lpRect->bottom + origin.y};
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
    if (m_hWnd == nullptr) return;
    // The flag makes an x or y of -1 a real coordinate; without it the toolkit would take -1 as
    // "leave this as it is".
    m_hWnd->SetSize(x, y, std::max(0, nWidth), std::max(0, nHeight), wxSIZE_ALLOW_MINUS_ONE);
    if (bRepaint) m_hWnd->Refresh();
    // Reported at once, as the window system does, rather than when the toolkit gets round
    // to its size event.
    kes::ui::ReportSizeIfChanged(m_hWnd);
}

void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint) {
    if (lpRect == nullptr) return;
    MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left,
               lpRect->bottom - lpRect->top, bRepaint);
}

// A marker recognised by its address in SetWindowPos. It never has a window, so its handle stays
// null.
const CWnd CWnd::wndTop;

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    if (m_hWnd == nullptr) return FALSE;
    wxWindow* parent = m_hWnd->GetParent();
    // Stacking order among siblings is expressed through the toolkit's tab order, so this step
    // changes keyboard navigation as well. Top-level windows are left out.
    if ((nFlags & SWP_NOZORDER) == 0 && !m_hWnd->IsTopLevel() && parent != nullptr) {
        if (pWndInsertAfter == &wndTop) {
            for (wxWindow* sibling : parent->GetChildren()) {
                // Reaching the window itself first means it already leads its non-top-level
                // siblings, and nothing has to move.
                if (sibling == m_hWnd) break;
                if (!sibling->IsTopLevel()) {
                    m_hWnd->MoveBeforeInTabOrder(sibling);
                    // The move reorders the very list being walked, so the loop must end here.
                    break;
                }
            }
        } else if (pWndInsertAfter != nullptr && pWndInsertAfter->m_hWnd != nullptr &&
                   pWndInsertAfter->m_hWnd != m_hWnd &&
                   pWndInsertAfter->m_hWnd->GetParent() == parent) {
            m_hWnd->MoveAfterInTabOrder(pWndInsertAfter->m_hWnd);
        }
    }
    if ((nFlags & SWP_NOMOVE) != 0 && (nFlags & SWP_NOSIZE) != 0) return TRUE;
    CRect rc;
    GetWindowRect(rc);
    if (!m_hWnd->IsTopLevel() && parent != nullptr) {
        // x and y are relative to the parent's client area while GetWindowRect gives screen
        // coordinates, so the rectangle is converted before it is changed. With the parent's
        // origin at (100, 80), {110, 100, 160, 130} becomes {10, 20, 60, 50}.
        if (CWnd* owner = FromHandle(parent)) owner->ScreenToClient(rc);
    }
    // Shifting the whole rectangle keeps the old size for a call with SWP_NOSIZE. The new size is
    // applied afterwards because it is measured from the new left and top.
    if ((nFlags & SWP_NOMOVE) == 0) rc.OffsetRect(x - rc.left, y - rc.top);
    if ((nFlags & SWP_NOSIZE) == 0) {
        rc.right = rc.left + cx;
        rc.bottom = rc.top + cy;
    }
    MoveWindow(rc, (nFlags & SWP_NOREDRAW) == 0);
    return TRUE;
}

// Returns whether the window was shown before, not whether the call worked. SW_HIDE hides; every
// other command simply shows.
BOOL CWnd::ShowWindow(int nCmdShow) {
    if (m_hWnd == nullptr) return FALSE;
    const bool wasVisible = m_hWnd->IsShown();
    m_hWnd->Show(nCmdShow != SW_HIDE);
    if (nCmdShow != SW_HIDE) kes::ui::ReportSizeIfChanged(m_hWnd);
    return wasVisible ? TRUE : FALSE;
}

BOOL CWnd::IsWindowVisible() const {
    // Also requires all parents to be shown, unlike the window's own flag that ShowWindow returns.
    return m_hWnd != nullptr && m_hWnd->IsShownOnScreen() ? TRUE : FALSE;
}

BOOL CWnd::EnableWindow(BOOL bEnable) {
    if (m_hWnd == nullptr) return FALSE;
    // Looks at the window's own state, so a disabled parent doesn't count here, whereas
    // IsWindowEnabled takes parents into account.
    const bool wasDisabled = !m_hWnd->IsThisEnabled();
    m_hWnd->Enable(bEnable != FALSE);
    return wasDisabled ? TRUE : FALSE;
}

BOOL CWnd::IsWindowEnabled() const {
    return m_hWnd != nullptr && m_hWnd->IsEnabled() ? TRUE : FALSE;
}

CWnd* CWnd::SetFocus() {
    // Must be read before the focus moves. It is null if no window of the program had the focus,
    // and may be a temporary object.
    CWnd* previous = GetFocus();
    if (m_hWnd != nullptr) m_hWnd->SetFocus();
    return previous;
}

CWnd* CWnd::GetFocus() { return FromHandle(wxWindow::FindFocus()); }

void CWnd::Invalidate(BOOL bErase) {
    if (m_hWnd != nullptr) m_hWnd->Refresh(bErase != FALSE);
}

void CWnd::UpdateWindow() {
    if (m_hWnd != nullptr) m_hWnd->Update();
}

CWnd* CWnd::GetParent() const {
    return m_hWnd != nullptr ? FromHandle(m_hWnd->GetParent()) : nullptr;
}

CWnd* CWnd::GetDlgItem(int nID) const {
    if (m_hWnd == nullptr) return nullptr;
    // The first child in creation order, as the window system's lookup finds it.
    for (wxWindow* child : m_hWnd->GetChildren()) {
        if (child->GetId() == nID && !child->IsTopLevel()) return FromHandle(child);
    }
    return nullptr;
}

int CWnd::GetDlgCtrlID() const { return m_hWnd != nullptr ? m_hWnd->GetId() : 0; }

void CWnd::SetWindowText(const CString& strText) {
    if (m_hWnd == nullptr) return;
    // An edit control's text is its value, not its label.
    if (auto* entry = dynamic_cast<wxTextEntry*>(m_hWnd))
        entry->SetValue(kes::ui::ToWx(strText));
    else
        m_hWnd->SetLabel(kes::ui::ToWx(strText));
}

void CWnd::GetWindowText(CString& strText) const {
    if (m_hWnd == nullptr) {
        strText = CString();
    } else if (const auto* entry = dynamic_cast<const wxTextEntry*>(m_hWnd)) {
        strText = kes::ui::FromWx(entry->GetValue());
    } else {
        strText = kes::ui::FromWx(m_hWnd->GetLabel());
    }
}

DWORD CWnd::GetStyle() const {
    if (m_hWnd == nullptr) return 0;
    const WindowLink* link = WindowLink::Find(m_hWnd);
    DWORD style = link != nullptr ? link->style : 0;
    // Show and Enable calls don't update the stored bits, so these two are dropped and taken from
    // the window's present state.
    style &= ~(WS_VISIBLE | WS_DISABLED);
    if (m_hWnd->IsShown()) style |= WS_VISIBLE;
    if (!m_hWnd->IsThisEnabled()) style |= WS_DISABLED;
    return style;
}

DWORD CWnd::GetExStyle() const {
    const WindowLink* link = WindowLink::Find(m_hWnd);
    return link != nullptr ? link->exStyle : 0;
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT) {
    if (m_hWnd == nullptr) return FALSE;
    const DWORD before = GetStyle();
    // Adding comes after removing, so a bit named in both arguments ends up set.
    const DWORD after = (before & ~dwRemove) | dwAdd;
    WindowLink::Ensure(m_hWnd).style = after;
    // The exclusive or leaves just the bits that changed, so the window is not shown, hidden,
    // enabled or disabled again without need.
    if (((before ^ after) & WS_VISIBLE) != 0) m_hWnd->Show((after & WS_VISIBLE) != 0);
    if (((before ^ after) & WS_DISABLED) != 0) m_hWnd->Enable((after & WS_DISABLED) == 0);
    if (((before ^ after) & WS_THICKFRAME) != 0 && m_hWnd->IsTopLevel()) {
        kes::ui::SetResizable(static_cast<wxTopLevelWindow*>(m_hWnd), (after & WS_THICKFRAME) != 0);
        // Asks the object for its size limits again once the border has been switched.
        kes::ui::ApplyTrackSizes(m_hWnd);
    }
    return before != after ? TRUE : FALSE;
}

// The link only remembers the handle for GetIcon. The previous one goes back to the caller and is
// not released here.
HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
    if (m_hWnd == nullptr) return nullptr;
    WindowLink& link = WindowLink::Ensure(m_hWnd);
    HICON& slot = bBigIcon ? link.iconBig : link.iconSmall;
    HICON previous = slot;
    slot = hIcon;
    // There are no icon resources here, so a window either keeps the toolkit's icon or, once
    // both icons are cleared, shows none.
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(m_hWnd);
        top != nullptr && link.iconBig == nullptr && link.iconSmall == nullptr)
        top->SetIcons(wxIconBundle());
    return previous;
}

HICON CWnd::GetIcon(BOOL bBigIcon) const {
    const WindowLink* link = WindowLink::Find(m_hWnd);
    if (link == nullptr) return nullptr;
    return bBigIcon ? link->iconBig : link->iconSmall;
}

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Reaches bound objects only: a window without one gives 0, and no temporary object is created
    // for it. Timer ticks from the link also arrive through here.
    CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
    return wnd != nullptr ? wnd->SendMessage(message, wParam, lParam) : 0;
}
