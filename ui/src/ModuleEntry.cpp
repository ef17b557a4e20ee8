// The library entry: loading the module registers it in the host's chain of extension
// libraries, so that its dialog templates and bitmaps are found; unloading takes it out.

#include "ModuleEntry.h"

#include "kes/resources/ModuleResources.h"
#include "kes/ui/GlobalWinTypes.h"

namespace {

AFX_EXTENSION_MODULE g_extensionModule = {};

BOOL ModuleMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
    if (dwReason == DLL_PROCESS_ATTACH) {
        if (!AfxInitExtensionModule(g_extensionModule, hInstance)) return FALSE;
        new CDynLinkLibrary(g_extensionModule);  // freed by AfxTermExtensionModule
    } else if (dwReason == DLL_PROCESS_DETACH) {
        AfxTermExtensionModule(g_extensionModule);
    }
    return TRUE;
}

}  // namespace

namespace kesmaterial::module {

const AFX_EXTENSION_MODULE& ExtensionModule() { return g_extensionModule; }

}  // namespace kesmaterial::module

KES_LIBRARY_ENTRY(ModuleMain, &kes::resources::ModuleResources())
