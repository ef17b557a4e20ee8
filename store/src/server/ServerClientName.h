#pragma once
// The application_name of the store's server connections (kesdpm/ServerClientName.h).

#include <string>

namespace kesdpm {

// "PROGRAM (LOGIN@HOST)": the program as set, else the program's file name; the login of the
// effective user; the host's name up to its first dot.
std::string ServerClientName();

}  // namespace kesdpm
