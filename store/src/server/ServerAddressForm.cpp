#include "server/ServerAddressForm.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace kesdpm {
namespace {

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (Lower(text[i]) != prefix[i]) return false;
    }
    return true;
}

std::string_view WithoutLeadingSpace(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && IsSpace(text[start])) ++start;
    return text.substr(start);
}

// libpq's connection keywords ("dbname", "user", "password", ...), as its parser of an empty
// address lists them.
const std::vector<std::string>& ConnectionKeywords() {
    static const std::vector<std::string> keywords = [] {
        std::vector<std::string> names;
        char* error = nullptr;
        PQconninfoOption* options = PQconninfoParse("", &error);
        PQfreemem(error);
        if (options == nullptr) return names;
        for (PQconninfoOption* option = options; option->keyword != nullptr; ++option)
            names.emplace_back(option->keyword);
        PQconninfoFree(options);
        return names;
    }();
    return keywords;
}

// Whether some word of the text, at its start or after a space, is a libpq keyword (in any
// letter case) followed by '=': the keyword form, or a mistyped one, never a file's name.
bool HasKeywordSetting(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && IsSpace(text[at])) ++at;
        std::string word;
        while (at < text.size() &&
               (std::isalnum(static_cast<unsigned char>(text[at])) != 0 || text[at] == '_')) {
            word += Lower(text[at++]);
        }
        std::size_t equals = at;
        while (equals < text.size() && IsSpace(text[equals])) ++equals;
        if (!word.empty() && equals < text.size() && text[equals] == '=') {
            const auto& keywords = ConnectionKeywords();
            if (std::find(keywords.begin(), keywords.end(), word) != keywords.end()) return true;
        }
        while (at < text.size() && !IsSpace(text[at])) ++at;
    }
    return false;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX decoded; a '%' that starts no such pair stays as it is.
std::string Decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
            HexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// libpq's reason in words of our own: its messages quote the tokens they stumble on, and a
// token may be a piece of a password.
std::string ParseProblem(const char* libpqMessage) {
    struct Reason {
        const char* libpqStart;
        const char* ours;
    };
    static const Reason kReasons[] = {
        {"invalid percent-encoded token", "a %-escape in it is not %XX (write % itself as %25)"},
        {"forbidden value %00", "it holds %00, which no value may"},
        {"invalid URI query parameter", "a parameter after '?' is not a libpq keyword"},
        {"missing key/value separator",
         "a parameter after '?' has no '=' (write & and = in "
         "values as %26 and %3D)"},
        {"extra key/value separator",
         "a parameter after '?' has two '=' (write = in values as "
         "%3D)"},
        {"end of string reached when looking for matching \"]\"", "the host's '[' has no ']'"},
        {"IPv6 host address may not be empty", "the host between '[' and ']' is empty"},
        {"unexpected character", "the host is not written as a name, [IPv6] or a port"},
        {"missing \"=\" after", "a word in it is not written KEYWORD=VALUE"},
        {"unterminated quoted string", "a quoted value in it has no closing quote"},
        {"invalid connection option", "it names a connection keyword libpq does not know"},
        {"out of memory", "out of memory"},
    };
    const std::string message = libpqMessage != nullptr ? libpqMessage : "";
    for (const Reason& reason : kReasons) {
        if (StartsWith(message, reason.libpqStart)) return reason.ours;
    }
    return "libpq cannot read it";
}

std::string UnreadableReason(std::string_view location) {
    const std::string_view trimmed = WithoutLeadingSpace(location);
    if (StartsWith(trimmed, "postgresql://") || StartsWith(trimmed, "postgres://"))
        return "it has spaces before its postgresql://";
    if (StartsWithNoCase(trimmed, "postgresql://") || StartsWithNoCase(trimmed, "postgres://"))
        return "its scheme is written in capitals (write postgresql:// or postgres://)";
    if (StartsWithNoCase(trimmed, "postgresql:") || StartsWithNoCase(trimmed, "postgres:"))
        return "a server address begins with postgresql:// or postgres://";
    return "only a postgresql:// or postgres:// address names a server (and no file has :// in "
           "its name)";
}

// libpq takes the user part up to the first '@' that comes before any '/'; an '@' after
// that, before the parameters, is a password's (or a user name's) that was not
// percent-encoded, whose pieces libpq would take for the host or the database.
bool HasAtSignOutsideUserPart(std::string_view uri) {
    std::string_view rest = uri.substr(uri.find("://") + 3);
    const std::size_t userEnd = rest.find_first_of("@/");
    if (userEnd != std::string_view::npos && rest[userEnd] == '@') rest = rest.substr(userEnd + 1);
    return rest.substr(0, rest.find('?')).find('@') != std::string_view::npos;
}

// A keyword-form value as written after "password=": quoted, or up to the next space.
std::string KeywordValueAt(std::string_view text, std::size_t at) {
    std::string value;
    if (at < text.size() && text[at] == '\'') {
        for (++at; at < text.size() && text[at] != '\''; ++at) {
            if (text[at] == '\\' && at + 1 < text.size()) ++at;
            value += text[at];
        }
        return value;
    }
    for (; at < text.size() && !IsSpace(text[at]); ++at) {
        if (text[at] == '\\' && at + 1 < text.size()) ++at;
        value += text[at];
    }
    return value;
}

// Edits (a letter put in, left out, changed, or two swapped) that make `a` of `b`.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// A key that names a password, or was meant to: "password", "sslpassword", "PASSWORD",
// "pasword", "passwd", "pwd".
bool IsPasswordKey(std::string_view text) {
    std::string key;
    for (const char c : text) {
        if (!IsSpace(c)) key += Lower(c);
    }
    if (key.empty() || key.size() > 24) return false;
    if (key.find("pass") != std::string::npos || key.find("pwd") != std::string::npos) return true;
    constexpr std::string_view kPassword = "password";
    return EditDistance(key, kPassword) <= 2 ||
           (key.size() > kPassword.size() &&
            EditDistance(std::string_view(key).substr(key.size() - kPassword.size()), kPassword) <=
                1);
}

// Whether a keyword setting ("word =") starts at `at`, the word any word: what ends an
// unquoted password that has spaces in it.
bool SettingStartsAt(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() &&
           (std::isalnum(static_cast<unsigned char>(text[end])) != 0 || text[end] == '_')) {
        ++end;
    }
    if (end == at) return false;
    while (end < text.size() && IsSpace(text[end])) ++end;
    return end < text.size() && text[end] == '=';
}

}  // namespace

AddressForm FormOf(std::string_view location) {
    if (StartsWith(location, "postgresql://") || StartsWith(location, "postgres://"))
        return AddressForm::Uri;
    const std::string_view trimmed = WithoutLeadingSpace(location);
    if (StartsWithNoCase(trimmed, "postgresql:") || StartsWithNoCase(trimmed, "postgres:") ||
        location.find("://") != std::string_view::npos) {
        return AddressForm::Unreadable;
    }
    if (HasKeywordSetting(trimmed)) return AddressForm::Keywords;
    return AddressForm::File;
}

std::optional<AddressOptions> ReadServerAddress(std::string_view location, std::string& problem) {
    const AddressForm form = FormOf(location);
    if (form == AddressForm::File) {
        problem = "it is a file's path";
        return std::nullopt;
    }
    if (form == AddressForm::Unreadable) {
        problem = UnreadableReason(location);
        return std::nullopt;
    }
    if (location.find('\0') != std::string_view::npos) {
        problem = "it holds a NUL character";
        return std::nullopt;
    }
    const std::string text(location);
    char* error = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(text.c_str(), &error);
    if (parsed == nullptr) {
        problem = ParseProblem(error);
        PQfreemem(error);
        return std::nullopt;
    }
    AddressOptions options;
    for (PQconninfoOption* option = parsed; option->keyword != nullptr; ++option) {
        if (option->val != nullptr) options.emplace_back(option->keyword, option->val);
    }
    PQconninfoFree(parsed);
    if (form == AddressForm::Uri && HasAtSignOutsideUserPart(location)) {
        problem =
            "it has an '@' past its user part (write '@' and '/' in a user name, a password or a "
            "database name as %40 and %2F)";
        return std::nullopt;
    }
    return options;
}

std::string AddressOption(const AddressOptions& options, std::string_view keyword) {
    for (const auto& [name, value] : options) {
        if (name == keyword) return value;
    }
    return {};
}

std::vector<std::string> PasswordsIn(std::string_view location) {
    std::vector<std::string> found;
    const auto add = [&found](std::string_view text) {
        if (text.empty()) return;
        found.emplace_back(text);
        std::string decoded = Decoded(text);
        if (decoded != text) found.push_back(std::move(decoded));
    };
    // As libpq reads it.
    if (FormOf(location) != AddressForm::File && location.find('\0') == std::string_view::npos) {
        const std::string text(location);
        char* error = nullptr;
        if (PQconninfoOption* parsed = PQconninfoParse(text.c_str(), &error)) {
            for (PQconninfoOption* option = parsed; option->keyword != nullptr; ++option) {
                if (option->val != nullptr && IsPasswordKey(option->keyword)) add(option->val);
            }
            PQconninfoFree(parsed);
        }
        PQfreemem(error);
    }
    // As written: the user part of each "scheme://user:password@", up to any '@' after it.
    for (std::size_t scheme = location.find("://"); scheme != std::string_view::npos;
         scheme = location.find("://", scheme + 3)) {
        const std::size_t start = scheme + 3;
        const std::size_t colon = location.find(':', start);
        const std::size_t firstAt = location.find('@', start);
        if (colon == std::string_view::npos || firstAt == std::string_view::npos ||
            colon > firstAt) {
            continue;
        }
        for (std::size_t at = firstAt; at != std::string_view::npos;
             at = location.find('@', at + 1)) {
            add(location.substr(colon + 1, at - colon - 1));
        }
    }
    // Each parameter whose key, decoded, ends in "password": "?password=" or "&pass%77ord="
    // up to the next '&', and the keyword form's "password = value".
    std::size_t pieceStart = 0;
    while (pieceStart <= location.size()) {
        std::size_t pieceEnd = location.find_first_of("?&", pieceStart);
        if (pieceEnd == std::string_view::npos) pieceEnd = location.size();
        const std::string_view piece = location.substr(pieceStart, pieceEnd - pieceStart);
        const std::size_t equals = piece.find('=');
        if (equals != std::string_view::npos && IsPasswordKey(Decoded(piece.substr(0, equals)))) {
            add(piece.substr(equals + 1));
            // And over the pieces after it that are no parameters: an '&' left unencoded.
            std::size_t end = pieceEnd;
            while (end < location.size()) {
                std::size_t next = location.find_first_of("?&", end + 1);
                if (next == std::string_view::npos) next = location.size();
                if (location.substr(end + 1, next - end - 1).find('=') != std::string_view::npos)
                    break;
                end = next;
            }
            if (end != pieceEnd)
                add(location.substr(pieceStart + equals + 1, end - pieceStart - equals - 1));
        }
        pieceStart = pieceEnd + 1;
    }
    // The keyword form's "KEY = value" of every key that names a password: the value as libpq
    // reads it, as written up to the next space, and up to the next setting (a password with
    // spaces that nobody quoted).
    for (std::size_t at = 0; at < location.size(); ++at) {
        if (at > 0 && !IsSpace(location[at - 1])) continue;
        if (!SettingStartsAt(location, at)) continue;
        const std::size_t equals = location.find('=', at);
        if (!IsPasswordKey(location.substr(at, equals - at))) continue;
        std::size_t value = equals + 1;
        while (value < location.size() && IsSpace(location[value])) ++value;
        add(KeywordValueAt(location, value));
        std::size_t end = value;
        while (end < location.size() && !IsSpace(location[end])) ++end;
        add(location.substr(value, end - value));
        while (end < location.size() &&
               !(IsSpace(location[end - 1]) && SettingStartsAt(location, end)))
            ++end;
        std::string_view upToSetting = location.substr(value, end - value);
        while (!upToSetting.empty() && IsSpace(upToSetting.back())) upToSetting.remove_suffix(1);
        add(upToSetting);
    }
    return found;
}

}  // namespace kesdpm
