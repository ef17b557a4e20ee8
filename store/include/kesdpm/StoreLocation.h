#pragma once
/// @file
/// A store is a file path or the address of a PostgreSQL server: a libpq connection URI
/// ("postgresql://..." or "postgres://...") or libpq's keyword form ("dbname=office
/// user=alice host=db.office.example").

#include <string>
#include <string_view>

#include "kesdpm/KesDPMExport.h"

namespace kesdpm {

/// True for a store on a server, and for every location that looks as if it meant one: a
/// URI, the keyword form (a word that is a libpq keyword, followed by '='), the scheme in
/// other letters, without its "//" or after spaces, another scheme's "://". Such a location
/// is never taken as a file, so that a mistyped address never becomes a file with a password
/// in its name.
KESDPM_API bool IsServerStore(std::string_view location);

/// Why a server location cannot be used, "" when it can: libpq cannot read it, or would read
/// it otherwise than it was meant (an '@' or '/' of a password left unencoded). The words
/// quote nothing of the location.
KESDPM_API std::string ServerAddressProblem(std::string_view location);

/// The location as it may be shown: a file path unchanged; a server address as a URI built
/// from what libpq read of it, with "***" for its password; a server address that cannot be
/// used, as a placeholder that quotes nothing of it.
KESDPM_API std::string ShownLocation(std::string_view location);

/// `text` with every text of the location that is or may be a password replaced by "***",
/// however the password was written: the last check of a message that may quote pieces of an
/// address (libpq's own messages quote the host, the user and the database). Texts shorter
/// than three bytes are left, for they are in every other word.
KESDPM_API std::string WithoutPasswords(std::string text, std::string_view location);

}  // namespace kesdpm
