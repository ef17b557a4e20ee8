#include "kes/ui/Menu.h"

#include <wx/menu.h>
#include <wx/window.h>

#include "Hooks.h"
#include "Toolkit.h"
#include "kes/ui/Wnd.h"
#include "kes/ui/GlobalWinTypes.h"

BOOL CMenu::CreatePopupMenu() {
    m_arrItem.clear();
    m_bCreated = true;
    return TRUE;
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, const CString& strText) {
    if (!m_bCreated) return FALSE;
    if ((nFlags & MF_SEPARATOR) != 0) {
        m_arrItem.push_back({0, CString(), false});
        return TRUE;
    }
    // Id 0 marks a separator in the list and "nothing chosen" in the result, so no command may use
    // it.
    if (nIDNewItem == 0) return FALSE;
    m_arrItem.push_back({static_cast<UINT>(nIDNewItem), strText, (nFlags & MF_GRAYED) == 0});
    return TRUE;
}

UINT CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd) {
    if (!m_bCreated || pWnd == nullptr || pWnd->GetSafeHwnd() == nullptr) return 0;
    UINT nChosen = 0;
    std::vector<kes::ui::MenuHookItem> items;
    for (const Item& item : m_arrItem) items.push_back({item.nID, item.strText, item.bEnabled});
    if (!kes::ui::RunMenuHook(items, nChosen)) {
        // The toolkit takes item ids below 0x7fff only, and a command id may be any UINT: the
        // toolkit's menu numbers its items from kFirstItemId, and the number picks the item.
        constexpr int kFirstItemId = wxID_HIGHEST + 1;
        wxMenu menu;
        for (std::size_t i = 0; i < m_arrItem.size(); ++i) {
            const Item& item = m_arrItem[i];
            if (item.nID == 0) {
                menu.AppendSeparator();
                continue;
            }
            menu.Append(kFirstItemId + static_cast<int>(i), kes::ui::ToWx(item.strText))
                ->Enable(item.bEnabled);
        }
        wxWindow* window = pWnd->GetSafeHwnd();
        const int chosen =
            window->GetPopupMenuSelectionFromUser(menu, window->ScreenToClient(wxPoint(x, y)));
        const std::size_t index = static_cast<std::size_t>(chosen - kFirstItemId);
        if (chosen != wxID_NONE && chosen >= kFirstItemId && index < m_arrItem.size())
            nChosen = m_arrItem[index].nID;
    }
    // A disabled item or one the menu does not hold is no choice.
    bool bKnown = false;
    for (const Item& item : m_arrItem) bKnown = bKnown || (item.nID == nChosen && item.bEnabled);
    if (nChosen == 0 || !bKnown) return 0;
    if ((nFlags & TPM_RETURNCMD) != 0) return nChosen;
    pWnd->SendMessage(WM_COMMAND, MAKEWPARAM(nChosen, BN_CLICKED), 0);
    return TRUE;
}
