#include "kes/testing/AddressForms.h"

namespace kes::testing {

std::vector<AddressForm> AddressForms(const std::string& nowhere) {
    const std::string at = "@/postgres?host=" + nowhere;
    const std::string socket = "host=" + nowhere;
    constexpr auto Refused = AddressForm::Refused;
    constexpr auto Connects = AddressForm::Connects;
    return {
        // libpq reads these whole; a '?' in a password is no parameter.
        {"QuestionMarkInThePassword", "postgresql://u:Tr?cky-Zq81" + at, Connects,
         {"Tr?cky-Zq81", "cky-Zq81"}, "cannot connect to the server"},
        {"EncodedKeyOfThePassword", "postgresql://" + at + "&pass%77ord=Secr3tQ9", Connects,
         {"Secr3tQ9"}, "cannot connect to the server"},
        {"TwoPasswords", "postgresql://u:First7Qx" + at + "&password=Second8Qx", Connects,
         {"First7Qx", "Second8Qx"}, "cannot connect to the server"},
        {"EncodedSlashInThePassword", "postgresql://u:Xq7%2Fret9Z" + at, Connects,
         {"Xq7%2Fret9Z", "Xq7/ret9Z"}, "cannot connect to the server"},
        {"PostgresScheme", "postgres://u:Secr3tQ9" + at, Connects, {"Secr3tQ9"},
         "cannot connect to the server"},
        {"PortThatIsNoNumber", "postgresql://u:Secr3tQ9@:notaport/postgres?" + socket, Connects,
         {"Secr3tQ9"}, "invalid integer value"},
        {"UnknownSslMode", "postgresql://u:Secr3tQ9" + at + "&sslmode=bogus", Connects,
         {"Secr3tQ9"}, "sslmode"},
        {"Keywords", "dbname=postgres user=u password=Secr3tQ9 " + socket, Connects,
         {"Secr3tQ9"}, "cannot connect to the server"},
        {"KeywordsQuotedPassword", "user=u password='Secr3t Q9\\'x' " + socket, Connects,
         {"Secr3t Q9'x", "Secr3t"}, "cannot connect to the server"},
        {"KeywordsSpacedEquals", "dbname = postgres password = Secr3tQ9 " + socket, Connects,
         {"Secr3tQ9"}, "cannot connect to the server"},
        {"KeywordsUnknownService", "service=no_such_service password=Secr3tQ9", Connects,
         {"Secr3tQ9"}, "no_such_service"},
        // libpq would read these otherwise than they were meant, or not at all.
        {"SlashInThePassword", "postgresql://u:Xq7sec/ret9Z" + at, Refused,
         {"Xq7sec", "ret9Z"}, "%2F"},
        {"AtSignInThePassword", "postgresql://u:Xq7sec@ret9Z" + at, Refused, {"Xq7sec", "ret9Z"},
         "%40"},
        {"CapitalScheme", "POSTGRESQL://u:Secr3tQ9" + at, Refused, {"Secr3tQ9"}, "capitals"},
        {"MixedCaseScheme", "Postgres://u:Secr3tQ9" + at, Refused, {"Secr3tQ9"}, "capitals"},
        {"SchemeWithoutSlashes", "postgresql:office", Refused, {}, "postgresql://", {"office"}},
        {"SpacesBeforeTheScheme", "  postgresql://u:Secr3tQ9" + at, Refused, {"Secr3tQ9"},
         "spaces"},
        {"BadEscapeInThePassword", "postgresql://u:Secr%zz3tQ9" + at, Refused,
         {"Secr%zz3tQ9", "zz3tQ9"}, "%-escape"},
        {"BadEscapeAfterThePassword", "postgresql://u:Secr3tQ9" + at + "&application_name=%g1",
         Refused, {"Secr3tQ9"}, "%-escape"},
        {"NulEscape", "postgresql://u:Secr%003tQ9" + at, Refused, {"Secr%003tQ9", "3tQ9"},
         "%00"},
        {"AmpersandInAPasswordParameter", "postgresql://" + at + "&password=Secr3t&Q9Zx",
         Refused, {"Secr3t&Q9Zx", "Q9Zx"}, "'='"},
        {"UnknownParameter", "postgresql://u:Secr3tQ9" + at + "&nosuchoption=1", Refused,
         {"Secr3tQ9"}, "libpq keyword", {"nosuchoption"}},
        {"UnclosedIpv6HostAndBadEscape", "postgresql://a:Secr3tQ9@[::1/x?host=%zz", Refused,
         {"Secr3tQ9"}, "']'", {"%zz"}},
        {"UnclosedIpv6Host", "postgresql://u:Secr3tQ9@[::1/postgres", Refused, {"Secr3tQ9"},
         "']'"},
        {"KeywordsSpaceInThePassword", "dbname=postgres password=Secr3tQ9 Zq81word", Refused,
         {"Secr3tQ9 Zq81word", "Secr3tQ9"}, "KEYWORD=VALUE", {"Zq81word"}},
        {"KeywordsMistyped", "dbname=postgres user=u pasword=Secr3tQ9", Refused, {"Secr3tQ9"},
         "keyword", {"pasword"}},
        {"KeywordsInCapitals", "DBNAME=postgres PASSWORD=Secr3tQ9", Refused,
         {"Secr3tQ9"}, "keyword"},
        {"KeywordsUnclosedQuote", "dbname=postgres password='Secr3tQ9", Refused, {"Secr3tQ9"},
         "quote"},
        {"AnotherScheme", "jdbc:postgresql://db/office?user=u&password=Secr3tQ9", Refused,
         {"Secr3tQ9"}, "postgresql://"},
        {"UriInsideKeywords", "dbname='postgresql://u:Secr3tQ9@/x' " + socket, Refused,
         {"Secr3tQ9"}, "postgresql://"},
    };
}

std::string ShownSecret(const AddressForm& form, const std::string& text) {
    for (const auto* texts : {&form.secrets, &form.tokens}) {
        for (const std::string& secret : *texts) {
            if (text.find(secret) != std::string::npos) return secret;
        }
    }
    return {};
}

std::string ShownPassword(const AddressForm& form, const std::string& text) {
    for (const std::string& secret : form.secrets) {
        if (text.find(secret) != std::string::npos) return secret;
    }
    return {};
}

}  // namespace kes::testing
