#pragma once
// Reaching the server a store address names, and the schema the store lives in there.

#include <memory>
#include <string>

#include "ServerSql.h"

namespace kesdpm {

// The schema the server options of an address name with search_path ("-c search_path=NAME",
// the first of a list), read as the server reads it (unquoted in lower case, "Quoted" as it
// stands); else "kesmaterial". Empty when the value names no schema.
std::string SchemaOf(const std::string& options);

// Connects with the address as libpq takes it (passwords from the address, the password
// file, the service file or the environment). Throws ServerError: eBadFile for an address
// that is not one, eUnreachable for a server that cannot be reached or refuses the login.
std::unique_ptr<ServerConnection> ConnectToServer(const std::string& uri);

}  // namespace kesdpm
