#pragma once
// Popup menus: items with a command id and a text, shown at a point of the screen.
//
//   CMenu menu;
//   menu.CreatePopupMenu();
//   menu.AppendMenu(MF_STRING, kCmdExport, u"导出…");
//   const UINT nCmd = menu.TrackPopupMenu(TPM_RETURNCMD, pt.x, pt.y, this);

#include <vector>

#include "kes/CString.h"
#include "kes/ui/UiExport.h"
#include "kes/ui/WinTypes.h"

class CWnd;

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_RETURNCMD = 0x0100;

class KES_UI_API CMenu {
public:
    struct Item {
        UINT nID = 0;  // 0 for a separator
        CString strText;
        bool bEnabled = true;
    };

    BOOL CreatePopupMenu();
    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, const CString& strText = CString());
    const std::vector<Item>& GetItems() const { return m_arrItem; }

    // Shows the menu at a screen point over pWnd until the user chooses or dismisses it.
    // With TPM_RETURNCMD it returns the chosen command (0 for none); otherwise it sends the
    // command to pWnd as WM_COMMAND and returns whether one was chosen.
    UINT TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd);

private:
    std::vector<Item> m_arrItem;
    bool m_bCreated = false;
};
