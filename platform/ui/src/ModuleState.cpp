#include "kes/ui/ModuleState.h"
#include "kes/ui/GlobalWinTypes.h"

namespace {
// Plain data, so that it is usable from any library's load constructor and unload
// destructor, whatever order the loader runs them in.
constinit AFX_MODULE_STATE g_moduleState{};
}  // namespace

AFX_MODULE_STATE* AfxGetModuleState() { return &g_moduleState; }

HINSTANCE AfxGetResourceHandle() { return g_moduleState.m_hCurrentResourceHandle; }

void AfxSetResourceHandle(HINSTANCE hInstResource) {
    g_moduleState.m_hCurrentResourceHandle = hInstResource;
}

BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HINSTANCE hModule) {
    if (hModule == nullptr) return FALSE;
    // A repeated call succeeds and keeps the handles of the first.
    if (state.bInitialized) return TRUE;
    state.hModule = hModule;
    state.hResource = hModule;
    state.bInitialized = TRUE;
    return TRUE;
}

void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll) {
    if (!state.bInitialized) return;
    CDynLinkLibrary* lib = g_moduleState.m_pFirstLibrary;
    while (lib != nullptr) {
        // Read before the delete, which frees the node. Since nodes are deleted here, they must
        // have been made with new.
        CDynLinkLibrary* next = lib->m_pNextDLL;
        if (bAll || lib->m_hModule == state.hModule) delete lib;  // leaves the chain itself
        lib = next;
    }
    state.bInitialized = FALSE;
    state.hModule = nullptr;
    state.hResource = nullptr;
}

// Copies the handles out of the state, so the state must be initialized by then. The node goes to
// the tail, which keeps the chain in order of creation.
CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem)
    : m_hModule(state.hModule), m_hResource(state.hResource), m_bSystem(bSystem) {
    CDynLinkLibrary** tail = &g_moduleState.m_pFirstLibrary;
    while (*tail != nullptr) tail = &(*tail)->m_pNextDLL;
    *tail = this;
}

CDynLinkLibrary::~CDynLinkLibrary() {
    // Walking the links rather than the nodes lets the first node be removed like any other.
    for (CDynLinkLibrary** link = &g_moduleState.m_pFirstLibrary; *link != nullptr;
         link = &(*link)->m_pNextDLL) {
        if (*link == this) {
            *link = m_pNextDLL;
            break;
        }
    }
}

namespace kes::ui {

namespace {
template <typename Find>
auto FindResource(Find find) -> decltype(find(HINSTANCE{})) {
    if (HINSTANCE current = AfxGetResourceHandle()) {
        if (auto* found = find(current)) return found;
    }
    // Application libraries before the framework's own, as the lookup has always gone.
    for (int pass = 0; pass < 2; ++pass) {
        for (const CDynLinkLibrary* lib = g_moduleState.m_pFirstLibrary; lib != nullptr;
             lib = lib->m_pNextDLL) {
            // Pass 0 takes the libraries with m_bSystem unset, pass 1 the others. Within a pass
            // the library created first wins when two hold the same id.
            if ((lib->m_bSystem != FALSE) != (pass == 1) || lib->m_hResource == nullptr) continue;
            if (auto* found = find(lib->m_hResource)) return found;
        }
    }
    return nullptr;
}
}  // namespace

const DialogTemplate* FindDialogTemplate(UINT id) {
    return FindResource([id](HINSTANCE h) { return h->FindDialog(id); });
}

const BitmapResource* FindBitmapResource(UINT id) {
    return FindResource([id](HINSTANCE h) { return h->FindBitmap(id); });
}

}  // namespace kes::ui
