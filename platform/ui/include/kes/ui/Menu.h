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

constexpr kes::win::UINT MF_STRING = 0x0000;
constexpr kes::win::UINT MF_GRAYED = 0x0001;
constexpr kes::win::UINT MF_SEPARATOR = 0x0800;
constexpr kes::win::UINT TPM_LEFTALIGN = 0x0000;
constexpr kes::win::UINT TPM_RETURNCMD = 0x0100;

class KES_UI_API CMenu {
public:
    struct Item {
        kes::win::UINT nID = 0;  // 0 for a separator
        CString strText;
        bool bEnabled = true;
    };

    kes::win::BOOL CreatePopupMenu();
    kes::win::BOOL AppendMenu(kes::win::UINT nFlags, kes::win::UINT_PTR nIDNewItem = 0,
                              const CString& strText = CString());
    const std::vector<Item>& GetItems() const { return m_arrItem; }

    // Shows the menu at a screen point over pWnd until the user chooses or dismisses it.
    // With TPM_RETURNCMD it returns the chosen command (0 for none); otherwise it sends the
    // command to pWnd as WM_COMMAND and returns whether one was chosen.
    kes::win::UINT TrackPopupMenu(kes::win::UINT nFlags, int x, int y, CWnd* pWnd);

private:
    std::vector<Item> m_arrItem;
    bool m_bCreated = false;
};
