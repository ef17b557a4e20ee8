#pragma once
// The text of a statement for either backend.

#include <cstddef>

namespace kesdpm {

// The text of a statement, which can only be made from a string literal (or a constant
// array of characters) at compile time: no data can ever become part of a statement's SQL,
// values are bound as parameters. (On the server, {S} in the text stands for the store's
// schema, quoted as an identifier by libpq.)
class SqlText {
public:
    template <std::size_t N>
    consteval SqlText(const char (&text)[N])
        : m_pText(text) {}  // NOLINT: implicit, as literals are passed
    const char* Get() const { return m_pText; }

private:
    const char* m_pText;
};

}  // namespace kesdpm
