#include "TextWrap.h"

namespace kes::ui {
namespace {

bool IsCjk(wxUniChar ch) {
    const auto c = static_cast<unsigned long>(ch.GetValue());
    return (c >= 0x2E80 && c <= 0x9FFF) ||  // radicals, punctuation, kana, unified ideographs
           (c >= 0xAC00 && c <= 0xD7AF) ||  // Hangul
           (c >= 0xF900 && c <= 0xFAFF) ||  // compatibility ideographs
           (c >= 0xFE30 && c <= 0xFE4F) ||  // compatibility forms
           (c >= 0xFF00 && c <= 0xFFEF) ||  // full-width forms: ，：（）
           (c >= 0x20000 && c <= 0x3FFFF);  // the supplementary ideographs
}

// Marks that close a phrase and read wrongly at the start of a line.
bool IsClosingMark(wxUniChar ch) {
    static const wxString kMarks = wxString::FromUTF8("，。、；：？！）》」』】〕…—”’");
    return kMarks.Find(ch) != wxNOT_FOUND;
}

bool IsBlank(wxUniChar ch) { return ch == ' ' || ch == '\t' || ch == 0x3000; }

// One paragraph (no line feed in it) broken into lines.
void WrapParagraph(const wxString& paragraph, int maxWidth,
                   const std::function<int(const wxString&)>& width, wxString& out) {
    wxString line;
    // Where the line may end: its length up to the break, and where the next line begins
    // in the paragraph.
    long breakLength = -1;
    std::size_t breakResume = 0;
    std::size_t i = 0;
    while (i < paragraph.length()) {
        const wxUniChar ch = paragraph[i];
        if (!line.empty()) {
            const wxUniChar last = line.Last();
            if (IsBlank(ch)) {
                breakLength = static_cast<long>(line.length());
                breakResume = i + 1;
            } else if (IsCjk(last) && IsCjk(ch) && !IsClosingMark(ch)) {
                breakLength = static_cast<long>(line.length());
                breakResume = i;
            }
        }
        const wxString longer = line + ch;
        if (!line.empty() && width(longer) > maxWidth) {
            if (breakLength > 0) {
                wxString kept = line.Left(static_cast<std::size_t>(breakLength));
                while (!kept.empty() && IsBlank(kept.Last())) kept.RemoveLast();
                out << kept << '\n';
                line.clear();
                i = breakResume;
            } else {
                // Nowhere to break (a long path or number): the line ends where it must.
                out << line << '\n';
                line.clear();
            }
            breakLength = -1;
            // A blank that begins the new line is dropped.
            while (i < paragraph.length() && IsBlank(paragraph[i])) ++i;
            continue;
        }
        line = longer;
        ++i;
    }
    out << line;
}

}  // namespace

wxString WrapText(const wxString& text, int maxWidth,
                  const std::function<int(const wxString&)>& width) {
    wxString out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        WrapParagraph(text.substr(start, end == wxString::npos ? wxString::npos : end - start),
                      maxWidth, width, out);
        if (end == wxString::npos) break;
        out << '\n';
        start = end + 1;
    }
    return out;
}

}  // namespace kes::ui
