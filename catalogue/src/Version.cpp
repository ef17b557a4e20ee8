// Compiled into the library, so that it reports the version the library was built as,
// whatever headers the host was built with.

#include "kesmaterial/Version.h"

namespace kesmaterial {

const char* Version() noexcept { return KESMATERIAL_VERSION_STRING; }

int VersionNumber() noexcept { return KESMATERIAL_VERSION; }

}  // namespace kesmaterial
