/*
 * Brings the bytes of a CSV file to UTF-8 and names the encoding they were in. DecodeCsvText tries
 * UTF-16 by its mark, then UTF-8, then GB18030, and takes the first that holds for the whole text.
 * Converter wraps iconv for the encodings that need converting, and its result must pass IsUtf8
 * too.
 */
#include "CsvText.h"

#include <iconv.h>

#include <cerrno>

#include "kes/CString.h"

namespace kesmaterial::exchange::detail {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// Owns one conversion descriptor of the C library's iconv.
class Converter {
public:
    explicit Converter(const char* from) : m_cd(iconv_open("UTF-8", from)) {}
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() {
        if (Ready()) iconv_close(m_cd);
    }
    bool Ready() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // The whole input converted, or false at the first byte sequence that is not the
    // encoding's (or at a truncated one at the end).
    bool Convert(std::string_view in, std::string& out) {
        out.clear();
        char* pIn = const_cast<char*>(in.data());
        std::size_t inLeft = in.size();
        char buffer[4096];
        // Each round converts what fits the buffer. E2BIG only says that it is full: iconv has
        // moved pIn and inLeft on, so the next round continues from there, while any other error
        // ends the conversion.
        while (inLeft > 0) {
            char* pOut = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t done = iconv(m_cd, &pIn, &inLeft, &pOut, &outLeft);
            out.append(buffer, sizeof buffer - outLeft);
            if (done == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
        }
        char* pOut = buffer;
        std::size_t outLeft = sizeof buffer;
        // A call without input makes iconv write out whatever it still holds back.
        if (iconv(m_cd, nullptr, nullptr, &pOut, &outLeft) == static_cast<std::size_t>(-1))
            return false;
        out.append(buffer, sizeof buffer - outLeft);
        return true;
    }

private:
    iconv_t m_cd;
};

bool IsUtf8(std::string_view bytes) {
    CString ignored;
    return CString::TryFromUtf8(bytes, ignored);
}

}  // namespace

bool DecodeCsvText(std::string_view bytes, CsvText& text, std::string& error) {
    text = CsvText();
    const auto convert = [&](std::string_view body, const char* encoding) {
        Converter converter(encoding);
        if (!converter.Ready() || !converter.Convert(body, text.utf8) || !IsUtf8(text.utf8))
            return false;
        text.encoding = encoding;
        return true;
    };
    // The mark is cut off first, since under a name that fixes the byte order iconv would keep it
    // as a character of the text.
    if (bytes.substr(0, kUtf16LeMark.size()) == kUtf16LeMark &&
        convert(bytes.substr(kUtf16LeMark.size()), "UTF-16LE"))
        return true;
    if (bytes.substr(0, kUtf16BeMark.size()) == kUtf16BeMark &&
        convert(bytes.substr(kUtf16BeMark.size()), "UTF-16BE"))
        return true;
    std::string_view body = bytes;
    const bool bMarked = body.substr(0, kUtf8Mark.size()) == kUtf8Mark;
    if (bMarked) body.remove_prefix(kUtf8Mark.size());
    // Tested before GB18030 because UTF-8 text can pass as that too: 中文, the bytes E4 B8 AD E6 96
    // 87, also splits into three two-byte GB18030 characters.
    if (IsUtf8(body)) {
        text.utf8 = std::string(body);
        text.encoding = "UTF-8";
        return true;
    }
    // A file with a UTF-8 mark claims to be UTF-8; its faults are its own, not another code.
    if (!bMarked && convert(body, "GB18030")) return true;
    error =
        "the file is neither UTF-8, UTF-16 with a byte-order mark nor GB18030: save it "
        "from the spreadsheet program as \"CSV UTF-8\"";
    return false;
}

}  // namespace kesmaterial::exchange::detail
