#pragma once
// The host framework's wide string: UTF-16 inside, UTF-8 at the edges (files, terminal, wx).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kes/CoreExport.h"

class KES_CORE_API CString {
public:
    CString() = default;
    CString(const char16_t* text);          // NOLINT: implicit, as literals are passed everywhere
    CString(std::u16string text) noexcept;  // NOLINT
    CString(std::u16string_view text);      // NOLINT
    CString(const char16_t* text, int length);

    // UTF-8 at the edges. FromUtf8 replaces ill-formed sequences with U+FFFD;
    // TryFromUtf8 refuses them, for input that must not turn into mojibake.
    static CString FromUtf8(std::string_view utf8);
    static bool TryFromUtf8(std::string_view utf8, CString& out);
    std::string ToUtf8() const;
    // wchar_t is UTF-32 on Linux; wx takes and gives wide text.
    static CString FromWide(std::wstring_view wide);
    std::wstring ToWide() const;

    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    char16_t GetAt(int index) const { return m_str.at(static_cast<std::size_t>(index)); }
    char16_t operator[](int index) const { return GetAt(index); }

    // Ordinal comparison of UTF-16 code units: <0, 0, >0.
    int Compare(const CString& other) const;
    // Ordinal comparison after simple case folding of Latin letters (Basic Latin, Latin-1
    // Supplement and Latin Extended-A), Greek and Cyrillic. Other characters, Chinese
    // among them, compare as they are.
    int CompareNoCase(const CString& other) const;
    // The one code unit after the folding that CompareNoCase compares by.
    static char16_t FoldCase(char16_t ch);

    // Position of the first occurrence at or after start, -1 when there is none.
    int Find(const CString& sub, int start = 0) const;
    int Find(char16_t ch, int start = 0) const;
    // Replaces every occurrence of oldText (non-empty) and returns how many were replaced.
    int Replace(const CString& oldText, const CString& newText);

    CString Left(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;

    // Type-safe printf subset: %d takes an integer, %s a text, %% is a percent sign.
    // An argument of the wrong kind, or a missing one, is written as nothing.
    using FormatArg = std::variant<long long, CString>;
    template <typename... Args>
    void Format(const CString& format, const Args&... args) {
        std::vector<FormatArg> list;
        list.reserve(sizeof...(Args));
        (list.push_back(ToFormatArg(args)), ...);
        FormatList(format, list);
    }
    void FormatList(const CString& format, const std::vector<FormatArg>& args);

    CString& operator+=(const CString& other) {
        m_str += other.m_str;
        return *this;
    }
    CString& operator+=(char16_t ch) {
        m_str += ch;
        return *this;
    }
    friend CString operator+(CString a, const CString& b) {
        a += b;
        return a;
    }

    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    friend bool operator!=(const CString& a, const CString& b) { return a.m_str != b.m_str; }
    friend bool operator<(const CString& a, const CString& b) { return a.m_str < b.m_str; }

    const std::u16string& str() const { return m_str; }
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

template <>
struct std::hash<CString> {
    std::size_t operator()(const CString& s) const noexcept {
        return std::hash<std::u16string>{}(s.str());
    }
};
