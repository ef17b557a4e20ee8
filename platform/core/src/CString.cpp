/*
 * Converts text between UTF-8, wide characters and the UTF-16 held in m_str, and compares,
 * searches, cuts and formats it. Incoming text is decoded to code points and passed to
 * AppendUtf16; outgoing text is read back through NextCodePoint, which joins surrogate pairs.
 * Lengths and positions count UTF-16 code units, so a character beyond U+FFFF takes two of them.
 * Replace and FormatList build their result aside and assign m_str last, so an argument may be the
 * string itself.
 */
#include "kes/CString.h"

#include <algorithm>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Expects cp to be at most 0x10FFFF, which the callers ensure. Above 0xFFFF it writes a surrogate
// pair: U+1F600 less 0x10000 is 0xF600, whose top bits 0x3D give D83D and whose low ten bits 0x200
// give DE00.
void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

// Decodes one UTF-8 sequence at text[i]; returns false for an ill-formed one (overlong
// forms, surrogates and values past U+10FFFF included) and then consumes one byte.
bool DecodeUtf8(std::string_view text, std::size_t& i, char32_t& cp) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    int extra = 0;
    // Smallest code point that needs this many bytes. A smaller result is an overlong form: C0 80
    // decodes to 0, below 0x80, and is refused.
    char32_t min = 0;
    if (lead < 0x80) {
        cp = lead;
        ++i;
        return true;
    }
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
        min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
        min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
        min = 0x10000;
    } else {
        ++i;
        return false;
    }
    // The index of the last continuation byte must lie inside the text before the loop below reads
    // it.
    if (i + static_cast<std::size_t>(extra) >= text.size()) {
        ++i;
        return false;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char c = byte(i + static_cast<std::size_t>(k));
        if ((c & 0xC0) != 0x80) {
            // Stepping over the lead byte alone lets the bytes after it be decoded afresh: E4 41
            // 42 gives U+FFFD, then A and B.
            ++i;
            return false;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return false;
    }
    i += static_cast<std::size_t>(extra) + 1;
    return true;
}

bool Utf8ToUtf16(std::string_view utf8, std::u16string& out, bool strict) {
    out.clear();
    // Enough for the whole result: a sequence of one to three bytes gives one unit, four bytes
    // give two, and an ill-formed byte gives one replacement.
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = 0;
        if (!DecodeUtf8(utf8, i, cp)) {
            // Leaves out holding the part decoded so far, so a strict caller must discard it.
            if (strict) return false;
            cp = kReplacement;
        }
        AppendUtf16(out, cp);
    }
    return true;
}

// Next code point of UTF-16 text; a lone surrogate becomes U+FFFD.
char32_t NextCodePoint(const std::u16string& s, std::size_t& i) {
    const char16_t c = s[i++];
    if (c >= 0xD800 && c <= 0xDBFF && i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
        const char16_t low = s[i++];
        // Reverses AppendUtf16: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (low - 0xDC00);
    }
    if (c >= 0xD800 && c <= 0xDFFF) return kReplacement;
    return c;
}

// Simple case folding (to lower case) of the scripts named in the header.
char16_t FoldCase(char16_t c) {
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
    if (c < 0xC0) return c;
    // 0xD7 is the multiplication sign, which sits among the capitals but has no lower case.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<char16_t>(c + 32);
    // In this range capitals are even and their small letters follow, so setting the low bit folds
    // both to the same value: 0x100 and 0x101 give 0x101.
    if (c >= 0x100 && c <= 0x137) return static_cast<char16_t>(c | 1);
    // Here the pairs start on odd values, so an odd capital moves up by one: 0x139 becomes 0x13A.
    if (c >= 0x139 && c <= 0x148) return (c & 1) ? static_cast<char16_t>(c + 1) : c;
    if (c >= 0x14A && c <= 0x177) return static_cast<char16_t>(c | 1);
    // The small form of this capital lies back in Latin-1, outside the pairing around it.
    if (c == 0x178) return 0xFF;
    if (c >= 0x179 && c <= 0x17E) return (c & 1) ? static_cast<char16_t>(c + 1) : c;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return static_cast<char16_t>(c + 32);
    if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 32);
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
    return c;
}

}  // namespace

// A null pointer gives an empty string.
CString::CString(const char16_t* text) : m_str(text ? text : u"") {}
CString::CString(std::u16string text) noexcept : m_str(std::move(text)) {}
CString::CString(std::u16string_view text) : m_str(text) {}
CString::CString(const char16_t* text, int length)
    : m_str(text, static_cast<std::size_t>(std::max(length, 0))) {}

CString CString::FromUtf8(std::string_view utf8) {
    CString s;
    Utf8ToUtf16(utf8, s.m_str, false);
    return s;
}

// Decodes into a local text first, so out keeps its old value when the input is refused.
bool CString::TryFromUtf8(std::string_view utf8, CString& out) {
    std::u16string text;
    if (!Utf8ToUtf16(utf8, text, true)) return false;
    out.m_str = std::move(text);
    return true;
}

std::string CString::ToUtf8() const {
    std::string out;
    // One unit needs at most three bytes, and a surrogate pair needs four for its two units.
    out.reserve(m_str.size() * 3);
    std::size_t i = 0;
    while (i < m_str.size()) {
        const char32_t cp = NextCodePoint(m_str, i);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

CString CString::FromWide(std::wstring_view wide) {
    CString s;
    s.m_str.reserve(wide.size());
    for (const wchar_t w : wide) {
        auto cp = static_cast<char32_t>(w);
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
        AppendUtf16(s.m_str, cp);
    }
    return s;
}

std::wstring CString::ToWide() const {
    std::wstring out;
    out.reserve(m_str.size());
    std::size_t i = 0;
    while (i < m_str.size()) out += static_cast<wchar_t>(NextCodePoint(m_str, i));
    return out;
}

int CString::Compare(const CString& other) const {
    const int r = m_str.compare(other.m_str);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// The leading :: selects the file's own function; without it the call would find this member and
// recurse forever.
char16_t CString::FoldCase(char16_t ch) { return ::FoldCase(ch); }

int CString::CompareNoCase(const CString& other) const {
    const std::size_t n = std::min(m_str.size(), other.m_str.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t a = FoldCase(m_str[i]);
        const char16_t b = FoldCase(other.m_str[i]);
        if (a != b) return a < b ? -1 : 1;
    }
    // With equal folded prefixes the shorter text sorts first.
    if (m_str.size() == other.m_str.size()) return 0;
    return m_str.size() < other.m_str.size() ? -1 : 1;
}

int CString::Find(const CString& sub, int start) const {
    // A start equal to the length is allowed, so an empty sub is found there; a start beyond it
    // gives -1.
    if (start < 0 || static_cast<std::size_t>(start) > m_str.size()) return -1;
    const auto pos = m_str.find(sub.m_str, static_cast<std::size_t>(start));
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(char16_t ch, int start) const {
    if (start < 0 || static_cast<std::size_t>(start) > m_str.size()) return -1;
    const auto pos = m_str.find(ch, static_cast<std::size_t>(start));
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CString::Replace(const CString& oldText, const CString& newText) {
    // An empty oldText would match at every position without moving from forward, and the loop
    // would not end.
    if (oldText.m_str.empty()) return 0;
    int count = 0;
    std::u16string out;
    std::size_t from = 0;
    for (;;) {
        const auto pos = m_str.find(oldText.m_str, from);
        if (pos == std::u16string::npos) break;
        out.append(m_str, from, pos - from);
        out += newText.m_str;
        // The search resumes after the match in the old text, so inserted text is not searched
        // again: replacing aa by b in aaa gives ba and returns 1.
        from = pos + oldText.m_str.size();
        ++count;
    }
    if (count == 0) return 0;
    out.append(m_str, from, std::u16string::npos);
    m_str = std::move(out);
    return count;
}

CString CString::Left(int count) const {
    return CString(m_str.substr(0, static_cast<std::size_t>(std::clamp(count, 0, GetLength()))));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
    // first is clamped before count, since the room left depends on it: Mid(2, 10) on five units
    // returns the last three.
    first = std::clamp(first, 0, GetLength());
    count = std::clamp(count, 0, GetLength() - first);
    return CString(m_str.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
}

void CString::FormatList(const CString& format, const std::vector<FormatArg>& args) {
    std::u16string out;
    std::size_t next = 0;
    const std::u16string& f = format.m_str;
    for (std::size_t i = 0; i < f.size(); ++i) {
        // A percent sign at the very end has no conversion after it and is copied as it is.
        if (f[i] != u'%' || i + 1 >= f.size()) {
            out += f[i];
            continue;
        }
        const char16_t conversion = f[++i];
        if (conversion == u'%') {
            out += u'%';
            continue;
        }
        // An unknown conversion is copied unchanged and uses up no argument.
        if (conversion != u'd' && conversion != u's') {
            out += u'%';
            out += conversion;
            continue;
        }
        if (next >= args.size()) continue;
        // The argument is consumed even if its kind does not match, so later ones keep their
        // places: %d/%s with the texts a and b gives /b.
        const FormatArg& arg = args[next++];
        if (conversion == u'd' && std::holds_alternative<long long>(arg)) {
            const std::string digits = std::to_string(std::get<long long>(arg));
            out.append(digits.begin(), digits.end());
        } else if (conversion == u's' && std::holds_alternative<CString>(arg)) {
            out += std::get<CString>(arg).m_str;
        }
    }
    m_str = std::move(out);
}
