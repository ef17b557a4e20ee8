#pragma once
// The material library module's resources. The module registers this table as its
// instance handle, so that its dialogs find their templates and bitmaps while its
// resources are current or through the extension-library chain.

#include "kes/ui/Resources.h"

namespace kes::resources {

const kes::ui::ResourceTable& ModuleResources();

}  // namespace kes::resources
