#pragma once
// Reaching the server a store address names, and the schema the store lives in there.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server/ServerSql.h"

namespace kesdpm {

// The value the server options of an address (libpq's `options`: "-c NAME=VALUE" or
// "--NAME=VALUE", split as the server splits them, at blanks, a backslash taking the next
// character as it is) give the setting `name`, the last one winning; a '-' in a setting's
// name reads as '_'. Nothing when none gives it.
std::optional<std::string> ServerOptionValue(const std::string& options, std::string_view name);

// The schema the server options of an address name with search_path ("-c search_path=NAME",
// the first of a list), read as the server reads it (unquoted in lower case, "Quoted" as it
// stands); else "kesmaterial". Empty when the value names no schema.
std::string SchemaOf(const std::string& options);

// Connects with the address as libpq takes it (passwords from the address, the password
// file, the service file or the environment). Throws ServerError: eBadFile for an address
// that is not one, eUnreachable for a server that cannot be reached or refuses the login.
std::unique_ptr<ServerConnection> ConnectToServer(const std::string& uri);

}  // namespace kesdpm
