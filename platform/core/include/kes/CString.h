#pragma once
/// @file
/// The host framework's wide string: UTF-16 inside, UTF-8 at the edges (files, terminal, wx).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kes/CoreExport.h"

/// The host framework's wide string: UTF-16 code units inside, UTF-8 or wide text at the
/// edges. A value type; positions and lengths count UTF-16 code units.
class KES_CORE_API CString {
public:
    CString() = default;  ///< The empty text.
    /// A copy of a terminated text; null gives the empty text.
    CString(const char16_t* text);  // NOLINT: implicit, as literals are passed everywhere
    /// Takes the text over.
    CString(std::u16string text) noexcept;  // NOLINT
    /// A copy of the text.
    CString(std::u16string_view text);  // NOLINT
    /// A copy of the first `length` code units of `text`; none for a negative length.
    CString(const char16_t* text, int length);

    /// UTF-8 at the edges; ill-formed sequences become U+FFFD.
    static CString FromUtf8(std::string_view utf8);
    /// The same, but false (and `out` untouched) for ill-formed UTF-8, for input that must
    /// not turn into mojibake.
    static bool TryFromUtf8(std::string_view utf8, CString& out);
    /// The text as UTF-8; a lone surrogate becomes U+FFFD.
    std::string ToUtf8() const;
    /// Wide text (wchar_t is UTF-32 on Linux; wx takes and gives it); a value that is no
    /// character becomes U+FFFD.
    static CString FromWide(std::wstring_view wide);
    std::wstring ToWide() const;  ///< The text as wide text, one wchar_t per character.

    int GetLength() const { return static_cast<int>(m_str.size()); }  ///< In code units.
    bool IsEmpty() const { return m_str.empty(); }                    ///< Whether the length is 0.
    void Empty() { m_str.clear(); }                                   ///< Makes it the empty text.
    /// The code unit at that position, which must be in range (std::out_of_range else).
    char16_t GetAt(int index) const { return m_str.at(static_cast<std::size_t>(index)); }
    char16_t operator[](int index) const { return GetAt(index); }  ///< The same as GetAt.

    /// Ordinal comparison of UTF-16 code units: <0, 0, >0.
    int Compare(const CString& other) const;
    /// Ordinal comparison after simple case folding of Latin letters (Basic Latin, Latin-1
    /// Supplement and Latin Extended-A), Greek and Cyrillic. Other characters, Chinese
    /// among them, compare as they are.
    int CompareNoCase(const CString& other) const;
    /// The one code unit after the folding that CompareNoCase compares by.
    static char16_t FoldCase(char16_t ch);

    /// Position of the first occurrence at or after start, -1 when there is none or start
    /// is outside the text.
    int Find(const CString& sub, int start = 0) const;
    /// Position of the first `ch` at or after start, as the other Find.
    int Find(char16_t ch, int start = 0) const;
    /// Replaces every occurrence of oldText and returns how many were replaced; an empty
    /// oldText replaces nothing.
    int Replace(const CString& oldText, const CString& newText);

    /// The first `count` code units; a count outside the text is brought within it.
    CString Left(int count) const;
    /// From position `first` to the end; a position outside the text is brought within it.
    CString Mid(int first) const;
    /// `count` code units from position `first`, both brought within the text.
    CString Mid(int first, int count) const;

    /// An argument of Format: an integer or a text.
    using FormatArg = std::variant<long long, CString>;
    /// Type-safe printf subset: %d takes an integer, %s a text, %% is a percent sign.
    /// An argument of the wrong kind, or a missing one, is written as nothing. The result
    /// replaces the text.
    template <typename... Args>
    void Format(const CString& format, const Args&... args) {
        std::vector<FormatArg> list;
        list.reserve(sizeof...(Args));
        (list.push_back(ToFormatArg(args)), ...);
        FormatList(format, list);
    }
    /// Format with its arguments in a list.
    void FormatList(const CString& format, const std::vector<FormatArg>& args);

    /// Appends a text.
    CString& operator+=(const CString& other) {
        m_str += other.m_str;
        return *this;
    }
    /// Appends one code unit.
    CString& operator+=(char16_t ch) {
        m_str += ch;
        return *this;
    }
    /// The two texts one after the other.
    friend CString operator+(CString a, const CString& b) {
        a += b;
        return a;
    }

    /// Equal code units; no case folding.
    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    /// Not equal, as operator== compares.
    friend bool operator!=(const CString& a, const CString& b) { return a.m_str != b.m_str; }
    /// Ordinal order of code units, for sorted containers.
    friend bool operator<(const CString& a, const CString& b) { return a.m_str < b.m_str; }

    /// The text itself; valid while the CString lives unchanged.
    const std::u16string& str() const { return m_str; }
    /// The text, terminated; valid while the CString lives unchanged.
    const char16_t* c_str() const { return m_str.c_str(); }

private:
    template <typename T>
    static FormatArg ToFormatArg(const T& value) {
        if constexpr (std::is_integral_v<T>)
            return static_cast<long long>(value);
        else
            return CString(value);
    }

    std::u16string m_str;
};

/// CString as a key of unordered containers: the hash of its code units.
template <>
struct std::hash<CString> {
    /// The same as the hash of `s.str()`.
    std::size_t operator()(const CString& s) const noexcept {
        return std::hash<std::u16string>{}(s.str());
    }
};
