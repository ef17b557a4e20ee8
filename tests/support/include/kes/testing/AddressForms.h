#pragma once
// Server addresses written in every way libpq takes or nearly takes, each with a password in
// it that no message may ever show: for the store's own messages and the tool's.

#include <string>
#include <vector>

namespace kes::testing {

struct AddressForm {
    enum Reading {
        Refused,   // not read as a server address: the tool's usage error, never a file
        Connects,  // read: it reaches for the server (none listens at `nowhere`)
    };
    const char* name;
    std::string address;
    Reading reading;
    // The password and each piece of it that a careless reading would show.
    std::vector<std::string> secrets;
    const char* says;  // part of the one error line
    // Other texts of an address libpq cannot read, which its messages would quote (and which
    // may be a password's pieces as well).
    std::vector<std::string> tokens = {};
};

// The forms, each naming `nowhere`, a folder where no server listens, as its socket's.
std::vector<AddressForm> AddressForms(const std::string& nowhere);

// A secret or token of `form` that `text` shows ("" for none).
std::string ShownSecret(const AddressForm& form, const std::string& text);
// A secret of `form` that `text` shows ("" for none).
std::string ShownPassword(const AddressForm& form, const std::string& text);

}  // namespace kes::testing
