#include "kesdpm/StoreLocation.h"

#include <algorithm>
#include <cctype>

#include "server/ServerAddressForm.h"

namespace kesdpm {
namespace {

constexpr std::size_t kShortestPassword = 3;

// Percent-encoded where a byte would end a part of a URI or the message's line; '/' and ':'
// stay, for socket folders and options read better so.
std::string Encoded(std::string_view text, std::string_view alsoEncoded = {}) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        if (c <= 0x20 || c == 0x7f ||
            std::string_view("%&=?#@[]+\\'\"").find(byte) != std::string_view::npos ||
            alsoEncoded.find(byte) != std::string_view::npos) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += byte;
        }
    }
    return out;
}

bool IsPlainHost(const std::string& host) {
    return !host.empty() && host.find_first_of("/,:") == std::string::npos;
}

bool IsNumber(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

}  // namespace

bool IsServerStore(std::string_view location) { return FormOf(location) != AddressForm::File; }

std::string ServerAddressProblem(std::string_view location) {
    std::string problem;
    if (ReadServerAddress(location, problem)) return {};
    return problem;
}

std::string ShownLocation(std::string_view location) {
    if (FormOf(location) == AddressForm::File) return std::string(location);
    std::string problem;
    const auto options = ReadServerAddress(location, problem);
    if (!options) return "(a server address that cannot be read)";
    const std::string user = AddressOption(*options, "user");
    const bool hasPassword = !AddressOption(*options, "password").empty();
    const std::string host = AddressOption(*options, "host");
    const std::string port = AddressOption(*options, "port");
    std::string shown = "postgresql://";
    if (!user.empty() || hasPassword) {
        shown += Encoded(user, ":/");
        if (hasPassword) shown += ":***";
        shown += '@';
    }
    std::vector<std::string> parameters;
    if (IsPlainHost(host)) {
        shown += Encoded(host);
        if (IsNumber(port)) shown += ':' + port;
    } else if (!host.empty()) {
        parameters.push_back("host=" + Encoded(host));
    }
    if (!port.empty() && !(IsPlainHost(host) && IsNumber(port)))
        parameters.push_back("port=" + Encoded(port));
    shown += '/' + Encoded(AddressOption(*options, "dbname"), "/");
    for (const auto& [keyword, value] : *options) {
        if (keyword == "user" || keyword == "password" || keyword == "host" || keyword == "port" ||
            keyword == "dbname") {
            continue;
        }
        parameters.push_back(keyword + '=' + (keyword == "sslpassword" ? "***" : Encoded(value)));
    }
    for (std::size_t i = 0; i < parameters.size(); ++i)
        shown += (i == 0 ? '?' : '&') + parameters[i];
    return WithoutPasswords(shown, location);
}

std::string WithoutPasswords(std::string text, std::string_view location) {
    if (FormOf(location) == AddressForm::File) return text;
    std::vector<std::string> passwords = PasswordsIn(location);
    // The longest first, so that a password that holds another is replaced whole.
    std::sort(passwords.begin(), passwords.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& password : passwords) {
        if (password.size() < kShortestPassword) continue;
        for (std::size_t at = text.find(password); at != std::string::npos;
             at = text.find(password, at + 3)) {
            text.replace(at, password.size(), "***");
        }
    }
    return text;
}

}  // namespace kesdpm
