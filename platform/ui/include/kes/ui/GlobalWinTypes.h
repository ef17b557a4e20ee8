#pragma once
// The window system's names of kes/ui/WinTypes.h in the global namespace, with TRUE, FALSE
// and afx_msg, for code written against them unqualified: the layer's and the module's own
// sources, a host ported from that system. A host that includes X11's headers keeps to the
// qualified names (kes::win::BOOL): X11 has a BOOL and a BYTE of its own.

#include "kes/ui/WinTypes.h"

using namespace kes::win;  // NOLINT(google-global-names-in-headers): what this header is for

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
// Marks a message handler in a class declaration; expands to nothing.
#ifndef afx_msg
#define afx_msg
#endif
