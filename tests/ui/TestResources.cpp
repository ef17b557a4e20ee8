/*
 * Builds the tests' own resource table from constants: item lists go into dialog templates, and
 * the templates into one table that is made on the first call and shared by later ones.
 */
#include "TestResources.h"
#include "kes/ui/GlobalWinTypes.h"

#include <array>

namespace kes::testing {

namespace {

using kes::ui::ControlKind;
using kes::ui::DialogItemTemplate;
using kes::ui::DialogTemplate;

constexpr std::array kPlainItems{
    DialogItemTemplate{IDOK, ControlKind::PushButton, 10, 40, 50, 14, u"确定",
                       WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    DialogItemTemplate{IDCANCEL, ControlKind::PushButton, 70, 40, 50, 14, u"取消",
                       WS_VISIBLE | WS_TABSTOP, 0},
};

constexpr std::array kChildItems{
    DialogItemTemplate{IDC_TEST_CHILD_BUTTON, ControlKind::PushButton, 4, 4, 40, 14, u"按钮",
                       WS_VISIBLE | WS_TABSTOP, 0},
};

// The item counts follow from the arrays, so a control is added to a template by extending its
// list above. The child template has no caption and no pop-up style, as it is meant to sit inside
// another window.
constexpr std::array kDialogs{
    DialogTemplate{IDD_TEST_PLAIN, DS_SHELLFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 130,
                   60, u"测试", u"MS Shell Dlg", 8, kPlainItems},
    DialogTemplate{IDD_TEST_CHILD, DS_SHELLFONT | WS_CHILD, 0, 0, 0, 60, 30, u"", u"MS Shell Dlg",
                   8, kChildItems},
};

}  // namespace

const kes::ui::ResourceTable& TestResources() {
    static const kes::ui::ResourceTable table{"tests", kDialogs, {}};
    return table;
}

}  // namespace kes::testing
