#pragma once
// How a store location is written: a file path, a libpq URI, libpq's keyword form, or
// something that looks like a server address and that libpq cannot read as we mean it. What
// libpq read of an address, why it cannot, and the texts in it that may be a password.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kesdpm {

enum class AddressForm {
    File,
    Uri,         // "postgresql://..." or "postgres://..."
    Keywords,    // "dbname=office user=alice ..."
    Unreadable,  // another spelling of the scheme, another scheme, spaces before one
};

AddressForm FormOf(std::string_view location);

// The connection options an address gives, keyword and value, as libpq read them (in
// libpq's order of its keywords); nothing when it cannot read the address as we mean it, and
// then `problem` says why in words that quote nothing of the address.
using AddressOptions = std::vector<std::pair<std::string, std::string>>;
std::optional<AddressOptions> ReadServerAddress(std::string_view location, std::string& problem);

// The value of one option of a readable address ("" when it gives none).
std::string AddressOption(const AddressOptions& options, std::string_view keyword);

// Every text of the location that is or may be a password, however libpq or a careless eye
// reads it: what libpq took as one, and, as the address was written, what stands between
// the user's ':' and any '@' after it and after each password key, raw and decoded.
std::vector<std::string> PasswordsIn(std::string_view location);

}  // namespace kesdpm
