// A host of the dialogs that also talks to X11 directly: X11's own BOOL, BYTE, Bool, True,
// False and None stand beside the dialog headers, whichever comes first (X11_FIRST or not).
// Compiled, not run, by tests/install/check.

#ifdef X11_FIRST
#include <X11/Xlib.h>
#include <X11/Xmd.h>
#endif

#include "kesmaterial/ui/CDlgPipeLibManage.h"
#include "kesmaterial/ui/CDlgPipeLibPropEdit.h"
#include "kesmaterial/ui/CManageMaterialTool.h"
#include "kesmaterial/ui/CPagePipeLibProp.h"

#ifndef X11_FIRST
#include <X11/Xlib.h>
#include <X11/Xmd.h>
#endif

// X11's names are X11's: one byte each in Xmd.h.
static_assert(sizeof(BOOL) == 1 && sizeof(BYTE) == 1, "BOOL and BYTE are not X11's");
// The platform's are there under their namespace.
static_assert(sizeof(kes::win::BOOL) == sizeof(int), "the platform's BOOL is not an int");

int main() {
    Bool bX11 = True;
    CManageMaterialTool tool;
    const kes::win::UINT nOk = kes::win::IDOK;
    return bX11 == False || tool.m_arrOldName.GetSize() != 0 || nOk != 1U ? 1 : 0;
}
