#pragma once
// Module state: the current resource handle, the extension-module records and the chain
// of extension libraries that resource lookups fall back to.
//
// A module library registers itself from its load constructor, which plays the part of
// process attach (and its unload destructor that of process detach), here in the names of
// kes/ui/GlobalWinTypes.h:
//
//   static AFX_EXTENSION_MODULE g_module = {};
//   static BOOL ModuleMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
//       if (dwReason == DLL_PROCESS_ATTACH) {
//           if (!AfxInitExtensionModule(g_module, hInstance)) return FALSE;
//           new CDynLinkLibrary(g_module);   // the chain owns it from here on
//       } else if (dwReason == DLL_PROCESS_DETACH) {
//           AfxTermExtensionModule(g_module);
//       }
//       return TRUE;
//   }
//   KES_LIBRARY_ENTRY(ModuleMain, &MyModuleResources())

#include "kes/ui/Resources.h"
#include "kes/ui/UiExport.h"
#include "kes/ui/WinTypes.h"

class CDynLinkLibrary;

struct AFX_MODULE_STATE {
    kes::win::HINSTANCE m_hCurrentResourceHandle = nullptr;
    CDynLinkLibrary* m_pFirstLibrary = nullptr;  // the chain, oldest first
};

struct AFX_EXTENSION_MODULE {
    kes::win::BOOL bInitialized = 0;
    kes::win::HINSTANCE hModule = nullptr;
    kes::win::HINSTANCE hResource = nullptr;
};

// The host's module state; there is one per process.
KES_UI_API AFX_MODULE_STATE* AfxGetModuleState();
KES_UI_API kes::win::HINSTANCE AfxGetResourceHandle();
KES_UI_API void AfxSetResourceHandle(kes::win::HINSTANCE hInstResource);

// Fails for a null instance handle; initialising an initialised record succeeds.
KES_UI_API kes::win::BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state,
                                                 kes::win::HINSTANCE hModule);
// Takes the module's libraries out of the chain and frees them.
KES_UI_API void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, kes::win::BOOL bAll = 0);

// A library in the extension-library chain. Created on the heap; joins the chain on
// construction, and is freed by AfxTermExtensionModule of its module.
class KES_UI_API CDynLinkLibrary {
public:
    explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state, kes::win::BOOL bSystem = 0);
    ~CDynLinkLibrary();
    CDynLinkLibrary(const CDynLinkLibrary&) = delete;
    CDynLinkLibrary& operator=(const CDynLinkLibrary&) = delete;

    kes::win::HINSTANCE m_hModule;
    kes::win::HINSTANCE m_hResource;
    kes::win::BOOL m_bSystem;
    CDynLinkLibrary* m_pNextDLL = nullptr;
};

// Makes a resource handle current for a scope and puts the previous one back on every way
// out of it.
class CScopedResourceHandle {
public:
    explicit CScopedResourceHandle(kes::win::HINSTANCE hInstResource)
        : m_hSaved(AfxGetResourceHandle()) {
        AfxSetResourceHandle(hInstResource);
    }
    ~CScopedResourceHandle() { AfxSetResourceHandle(m_hSaved); }
    CScopedResourceHandle(const CScopedResourceHandle&) = delete;
    CScopedResourceHandle& operator=(const CScopedResourceHandle&) = delete;

    kes::win::HINSTANCE GetSaved() const { return m_hSaved; }

private:
    kes::win::HINSTANCE m_hSaved;
};

// Calls mainFn with DLL_PROCESS_ATTACH when the library is loaded and DLL_PROCESS_DETACH
// when it is unloaded. A library cannot refuse to load once the loader has mapped it: one
// whose attach fails stays mapped, with nothing registered.
#define KES_LIBRARY_ENTRY(mainFn, hInstanceExpr)                                       \
    namespace {                                                                        \
    ::kes::win::HINSTANCE g_kesLibraryInstance = nullptr;                              \
    __attribute__((constructor)) void KesLibraryAttach() {                             \
        g_kesLibraryInstance = (hInstanceExpr);                                        \
        (void)(mainFn)(g_kesLibraryInstance, ::kes::win::DLL_PROCESS_ATTACH, nullptr); \
    }                                                                                  \
    __attribute__((destructor)) void KesLibraryDetach() {                              \
        (void)(mainFn)(g_kesLibraryInstance, ::kes::win::DLL_PROCESS_DETACH, nullptr); \
    }                                                                                  \
    }
