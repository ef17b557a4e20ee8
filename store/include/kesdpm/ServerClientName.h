#pragma once
/// @file
/// Who a program's connections to a store's server say they are (their application_name), so
/// that the server's administrator sees in pg_stat_activity which program of whom holds what:
/// "PROGRAM (LOGIN@HOST)", e.g. "kesmaterial list (alice@ws12)". An address that sets
/// application_name itself (or PGAPPNAME) keeps its own.

#include <string_view>

#include "kesdpm/KesDPMExport.h"

namespace kesdpm {

/// The program part of the name of every connection made from now on; until it is set, the
/// name of the program's file. Connections already open keep their name; any thread may
/// call it.
KESDPM_API void SetServerClientName(std::string_view program);

}  // namespace kesdpm
