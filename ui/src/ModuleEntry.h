#pragma once
// The module's extension-module record, kept from the library's load to its unload.

#include "kes/ui/ModuleState.h"

namespace kesmaterial::module {

// Initialised when the library is loaded, terminated when it is unloaded.
const AFX_EXTENSION_MODULE& ExtensionModule();

}  // namespace kesmaterial::module
