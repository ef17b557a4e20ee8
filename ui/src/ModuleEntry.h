#pragma once
// The module's extension-module record, kept from the library's load to its unload.

#include "kes/ui/ModuleState.h"
#include "kesmaterial/ui/DialogsExport.h"

namespace kesmaterial::module {

// Initialised when the library is loaded, terminated when it is unloaded. Exported so that
// a program that loads the library at run time can look the record up.
KESMATERIAL_DIALOGS_API const AFX_EXTENSION_MODULE& ExtensionModule();

}  // namespace kesmaterial::module
