/*
 * Keeps a row of image buttons, each with a command id, text and tip, for the toolkit window that
 * shows them. Callers name a button by its id, which IndexOf looks up, while the window works with
 * indexes. Loading a strip or adding a button recomputes the rectangles in Layout, which HitTest
 * and GetButtonRect then read. A click goes to the target window as a message whose number is the
 * button's id.
 */
#include "kes/ui/ButtonToolBar.h"

#include <algorithm>

#include <wx/bitmap.h>

#include "Bitmaps.h"
#include "Toolkit.h"
#include "ToolBarWindow.h"
#include "kes/ui/GlobalWinTypes.h"

IMPLEMENT_DYNAMIC(CButtonToolBar, CWnd)

namespace {
constexpr int kGap = 1;      // between buttons
constexpr int kMargin = 2;   // before the first button
constexpr int kPadding = 3;  // around the image
}  // namespace

CButtonToolBar::CButtonToolBar() = default;

CButtonToolBar::~CButtonToolBar() {
    // The toolkit window was given a pointer to this object when it was made and may outlive it,
    // so it has to be told.
    if (auto* window = dynamic_cast<kes::ui::ToolBarWindow*>(m_hWnd)) window->Disown();
}

HWND CButtonToolBar::CreateToolkitWindow(HWND hParent, UINT nID, const RECT& rect, DWORD,
                                         DWORD dwExStyle) {
    const long border =
        (dwExStyle & (WS_EX_STATICEDGE | WS_EX_CLIENTEDGE)) != 0 ? wxBORDER_THEME : wxBORDER_NONE;
    // A negative extent counts as zero, because the toolkit takes a size of -1 to mean its
    // default.
    return new kes::ui::ToolBarWindow(
        hParent, static_cast<wxWindowID>(nID), wxPoint(rect.left, rect.top),
        wxSize(std::max(0, rect.right - rect.left), std::max(0, rect.bottom - rect.top)), border,
        this);
}

BOOL CButtonToolBar::LoadImageStrip(UINT nIDBitmap, int cx, int cy, UINT) {
    const wxImage strip = kes::ui::LoadBitmapImage(nIDBitmap);
    std::vector<wxBitmap> cells = kes::ui::SplitStrip(strip, cx, cy, std::nullopt);
    // The old images stay in place when the resource is missing or smaller than one cell.
    if (cells.empty()) return FALSE;
    m_images = std::move(cells);
    m_disabledImages.clear();
    // The grey twins are made once per strip and share the index of their originals.
    for (const wxBitmap& cell : m_images) m_disabledImages.push_back(kes::ui::Greyed(cell));
    m_sizeImage = CSize(cx, cy);
    Layout();
    return TRUE;
}

int CButtonToolBar::GetImageCount() const { return static_cast<int>(m_images.size()); }

BOOL CButtonToolBar::AddButton(int nImage, const CString& strText, UINT nID) {
    // Ids must be unique, because IndexOf stops at the first match.
    if (IndexOf(nID) >= 0) return FALSE;
    // The image index is not checked here: ImageOf gives null for one without a picture, so
    // buttons may be added before the strip is loaded.
    m_buttons.push_back(Button{nID, nImage, strText, true, RECT{}, CString()});
    Layout();
    return TRUE;
}

BOOL CButtonToolBar::EnableButton(UINT nID, BOOL bEnable) {
    const int index = IndexOf(nID);
    if (index < 0) return FALSE;
    m_buttons[static_cast<std::size_t>(index)].enabled = bEnable != FALSE;
    if (m_hWnd != nullptr) m_hWnd->Refresh();
    return TRUE;
}

BOOL CButtonToolBar::IsButtonEnabled(UINT nID) const {
    const int index = IndexOf(nID);
    return index >= 0 && m_buttons[static_cast<std::size_t>(index)].enabled ? TRUE : FALSE;
}

BOOL CButtonToolBar::SetButtonToolTip(UINT nID, const CString& strTip) {
    const int index = IndexOf(nID);
    if (index < 0) return FALSE;
    m_buttons[static_cast<std::size_t>(index)].tip = strTip;
    return TRUE;
}

CString CButtonToolBar::GetButtonToolTip(UINT nID) const {
    const int index = IndexOf(nID);
    return index >= 0 ? m_buttons[static_cast<std::size_t>(index)].tip : CString();
}

UINT CButtonToolBar::GetButtonID(int nIndex) const {
    // 0 means no button; GetFocusedButtonID passes the window's index through here unchecked.
    if (nIndex < 0 || nIndex >= GetButtonCount()) return 0;
    return m_buttons[static_cast<std::size_t>(nIndex)].id;
}

BOOL CButtonToolBar::GetButtonRect(UINT nID, LPRECT lpRect) const {
    const int index = IndexOf(nID);
    if (index < 0 || lpRect == nullptr) return FALSE;
    *lpRect = m_buttons[static_cast<std::size_t>(index)].rect;
    return TRUE;
}

UINT CButtonToolBar::GetFocusedButtonID() const {
    const auto* window = dynamic_cast<const kes::ui::ToolBarWindow*>(m_hWnd);
    return window != nullptr ? GetButtonID(window->FocusedButton()) : 0;
}

int CButtonToolBar::HitTest(POINT pt) const {
    for (int i = 0; i < GetButtonCount(); ++i) {
        const CRect rect(m_buttons[static_cast<std::size_t>(i)].rect);
        if (rect.PtInRect(pt)) return i;
    }
    return -1;
}

void CButtonToolBar::OnButtonClicked(int nIndex) {
    if (nIndex < 0 || nIndex >= GetButtonCount()) return;
    const Button& button = m_buttons[static_cast<std::size_t>(nIndex)];
    if (!button.enabled || m_hWndTarget == nullptr) return;
    // The tip goes first, because SendMessage returns only when the handler is done, and that may
    // open a dialog.
    if (auto* window = dynamic_cast<kes::ui::ToolBarWindow*>(m_hWnd)) window->HideToolTipOf(nIndex);
    ::SendMessage(m_hWndTarget, button.id, 0, 0);
}

// The pointer leads into m_images and is invalid after the next successful LoadImageStrip.
const wxBitmap* CButtonToolBar::ImageOf(int nImage) const {
    if (nImage < 0 || nImage >= GetImageCount()) return nullptr;
    return &m_images[static_cast<std::size_t>(nImage)];
}

const wxBitmap* CButtonToolBar::DisabledImageOf(int nImage) const {
    if (nImage < 0 || nImage >= static_cast<int>(m_disabledImages.size())) return nullptr;
    return &m_disabledImages[static_cast<std::size_t>(nImage)];
}

void CButtonToolBar::Layout() {
    // Buttons side by side from the left, centred in the height of the window.
    const int height = m_sizeImage.cy + 2 * kPadding;
    const int clientHeight = m_hWnd != nullptr ? m_hWnd->GetClientSize().y : height;
    const int top = std::max(0, (clientHeight - height) / 2);
    int left = kMargin;
    for (Button& button : m_buttons) {
        // With 16 × 16 images and no text a button is 22 wide: the first spans 2 to 24, the next
        // starts at 25. In a client height of 30 the top is (30 - 22) / 2 = 4.
        int width = m_sizeImage.cx + 2 * kPadding;
        // Measuring text needs a window; without one the width covers the image alone.
        if (!button.text.IsEmpty() && m_hWnd != nullptr)
            width += m_hWnd->GetTextExtent(kes::ui::ToWx(button.text)).x + kPadding;
        button.rect = RECT{left, top, left + width, top + height};
        left += width + kGap;
    }
    if (m_hWnd != nullptr) m_hWnd->Refresh();
}

int CButtonToolBar::IndexOf(UINT nID) const {
    for (int i = 0; i < GetButtonCount(); ++i)
        if (m_buttons[static_cast<std::size_t>(i)].id == nID) return i;
    return -1;
}
