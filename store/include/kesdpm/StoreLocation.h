#pragma once
// A store is a file path or the address of a PostgreSQL server (a libpq connection URI).

#include <string>
#include <string_view>

#include "kesdpm/KesDPMExport.h"

namespace kesdpm {

// True for "postgresql://..." and "postgres://...": a store on a server, not a file.
KESDPM_API bool IsServerStore(std::string_view location);

// The location as it may be shown: the password of a server address, in its user part or
// as a password= parameter, replaced by "***". A file path comes back unchanged.
KESDPM_API std::string ShownLocation(std::string_view location);

}  // namespace kesdpm
