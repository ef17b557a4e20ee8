// A module library of the tests: it registers its resources in the extension-library chain
// when it is loaded and leaves the chain when it is unloaded.

#include <array>

#include "kes/ui/ModuleState.h"
#include "kes/ui/GlobalWinTypes.h"

namespace {

using kes::ui::ControlKind;
using kes::ui::DialogItemTemplate;
using kes::ui::DialogTemplate;

constexpr std::array kItems{
    DialogItemTemplate{IDOK, ControlKind::PushButton, 10, 20, 50, 14, u"确定",
                       WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
};
constexpr std::array kDialogs{
    DialogTemplate{950, DS_SHELLFONT | WS_POPUP | WS_CAPTION, 0, 0, 0, 80, 40, u"扩展",
                   u"MS Shell Dlg", 8, kItems},
};

const kes::ui::ResourceTable& Resources() {
    static const kes::ui::ResourceTable table{"extension", kDialogs, {}};
    return table;
}

AFX_EXTENSION_MODULE g_module = {};

BOOL ModuleMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
    if (dwReason == DLL_PROCESS_ATTACH) {
        if (!AfxInitExtensionModule(g_module, hInstance)) return FALSE;
        new CDynLinkLibrary(g_module);  // freed by AfxTermExtensionModule
    } else if (dwReason == DLL_PROCESS_DETACH) {
        AfxTermExtensionModule(g_module);
    }
    return TRUE;
}

}  // namespace

KES_LIBRARY_ENTRY(ModuleMain, &Resources())
