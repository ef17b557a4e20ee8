/*
 * Builds, from compile-time arrays, the dialog templates and bitmaps that the module hands out as
 * one resource table. Data runs one way: each item array feeds its entry in the dialog list, and
 * that list and the bitmap list feed the table returned by the accessor. An item array reaches
 * callers only through its entry in the dialog list.
 */
#include "kes/resources/ModuleResources.h"

#include <array>

#include "kes/resources/ResourceIds.h"

namespace kes::resources {

namespace {

#include "../bitmaps/toolbar_11055.xpm"
#include "../bitmaps/tree_11056.xpm"
#include "kes/ui/GlobalWinTypes.h"

using kes::ui::BitmapResource;
using kes::ui::ControlKind;
using kes::ui::DialogItemTemplate;
using kes::ui::DialogTemplate;

// Dialog units scale with the font, so another face or size would resize every dialog below along
// with its text.
constexpr const char16_t* kDialogFont = u"MS Shell Dlg";

// Positions are dialog units within the 339 by 214 template: the group box ends at 129 + 206 =
// 335. The toolbar frame and the group box lack WS_VISIBLE, unlike the tree and the buttons.
constexpr std::array kManageItems{
    DialogItemTemplate{IDC_TREE_PIPELIB, ControlKind::TreeView, 7, 7, 115, 184, u"",
                       WS_VISIBLE | WS_BORDER | WS_HSCROLL | WS_TABSTOP | TVS_HASBUTTONS |
                           TVS_HASLINES | TVS_LINESATROOT,
                       0},
    DialogItemTemplate{IDOK, ControlKind::PushButton, 229, 193, 50, 14, u"确定",
                       WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    DialogItemTemplate{IDCANCEL, ControlKind::PushButton, 283, 193, 50, 14, u"取消",
                       WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    DialogItemTemplate{IDC_STATIC_TOOLBAR, ControlKind::StaticFrame, 7, 192, 115, 15, u"",
                       SS_BLACKFRAME, 0},
    DialogItemTemplate{IDC_STATIC_PAGE, ControlKind::GroupBox, 129, 3, 206, 184, u"", BS_GROUPBOX,
                       0},
};

constexpr std::array kPropEditItems{
    DialogItemTemplate{IDOK, ControlKind::PushButton, 141, 174, 50, 14, u"确定",
                       WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    DialogItemTemplate{IDCANCEL, ControlKind::PushButton, 195, 174, 50, 14, u"取消",
                       WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    DialogItemTemplate{IDC_STATIC_PROPPAGE, ControlKind::StaticFrame, 7, 7, 237, 160, u"",
                       SS_BLACKFRAME, 0},
};

constexpr std::array kPropPageItems{
    DialogItemTemplate{IDC_STATIC_GRID, ControlKind::StaticFrame, 7, 7, 190, 210, u"",
                       SS_BLACKFRAME, 0},
};

// Restore is the default button but has its own id, so a handler for IDOK does not cover it. Close
// carries IDCANCEL. Its right edge, 343 + 50 = 393, lines up with the tree's, 7 + 386.
constexpr std::array kHistoryItems{
    DialogItemTemplate{IDC_TREE_HISTORY, ControlKind::TreeView, 7, 7, 386, 160, u"",
                       WS_VISIBLE | WS_BORDER | WS_HSCROLL | WS_TABSTOP, 0},
    DialogItemTemplate{IDC_BUTTON_RESTORE, ControlKind::PushButton, 289, 173, 50, 14, u"恢复",
                       WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    DialogItemTemplate{IDCANCEL, ControlKind::PushButton, 343, 173, 50, 14, u"关闭",
                       WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
};

// The property page is the one WS_CHILD entry, without caption or popup style, so it needs a
// parent window.
constexpr std::array kDialogs{
    DialogTemplate{
        IDD_PIPELIB_MANAGE,
        DS_SHELLFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MAXIMIZEBOX, 0, 0, 0,
        339, 214, u"材料库", kDialogFont, 8, kManageItems},
    DialogTemplate{IDD_PIPELIB_PROPEDIT,
                   DS_SHELLFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 251,
                   195, u"材料编辑", kDialogFont, 8, kPropEditItems},
    DialogTemplate{IDD_PIPELIB_HISTORY,
                   DS_SHELLFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 400,
                   194, u"历史", kDialogFont, 8, kHistoryItems},
    DialogTemplate{IDD_PAGE_PIPELIB_PROP, DS_SHELLFONT | WS_CHILD, 0, 0, 0, 203, 224, u"",
                   kDialogFont, 8, kPropPageItems},
};

const std::array kBitmaps{
    BitmapResource{IDB_PIPELIB_TOOLBAR, toolbar_11055_xpm},
    BitmapResource{IDB_PIPELIB_TREE, tree_11056_xpm},
};

}  // namespace

const kes::ui::ResourceTable& ModuleResources() {
    // Built on the first call, with thread-safe initialisation; later calls return the same
    // object.
    static const kes::ui::ResourceTable table{"kesmaterial", kDialogs, kBitmaps};
    return table;
}

}  // namespace kes::resources
