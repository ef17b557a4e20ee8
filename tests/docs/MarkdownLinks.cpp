/*
 * Reads Markdown line by line with patterns and hand-written scans, not a full parser, and reports
 * links whose target is missing. BrokenLinks drives the rest: it reads a page, takes its links
 * from RelativeLinks, turns each target into a path from the top of the tree, asks the reader for
 * that file and, for a Markdown file, looks the anchor up among its HeadingAnchors. Links and
 * headings both come through ForEachProseLine, so they agree on what is code. The helpers pass
 * views into the page's text, which must outlive the walk; the results are strings of their own.
 */
#include "MarkdownLinks.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <regex>

namespace kes::testing {
namespace {

// The lines are views into text. A final newline ends the last line instead of starting an empty
// one: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The patterns below must match a whole line and their dot does not match a carriage
        // return, so one left here would hide headings in files with CRLF endings.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        // Without this stop, end + 1 would wrap to 0 after an unterminated last line and the loop
        // would never finish.
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::size_t Indent(std::string_view line) {
    std::size_t n = 0;
    for (char c : line) {
        if (c == ' ') {
            ++n;
        } else if (c == '\t') {
            // A tab goes to the next multiple of four: after two spaces n is 2 and becomes 4, not
            // 6.
            n += 4 - n % 4;
        } else {
            break;
        }
    }
    return n;
}

bool IsBlank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// A fence of three or more backticks or tildes, indented less than a code block would be.
std::string_view FenceOf(std::string_view line) {
    if (Indent(line) > 3) {
        return {};
    }
    line.remove_prefix(line.find_first_not_of(" \t"));
    const char mark = line.empty() ? '\0' : line.front();
    if (mark != '`' && mark != '~') {
        return {};
    }
    // A line made of nothing but marks has no other character to find, hence the minimum with its
    // size. The returned run carries both the mark and its length, which the caller needs to
    // recognise the closing fence.
    const std::size_t run = std::min(line.find_first_not_of(mark), line.size());
    return run >= 3 ? line.substr(0, run) : std::string_view{};
}

// The marker needs a blank or the end of the line after it, so "- a", "12. a" and a lone "-" are
// items while "**bold**" and "---" are not.
bool IsListItem(std::string_view line) {
    static const std::regex item(R"(^ {0,3}([-*+]|[0-9]+[.)])( |\t|$).*)");
    return std::regex_match(line.begin(), line.end(), item);
}

// Walks the lines that hold prose (what a forge renders as text, links included), leaving out
// fenced and indented code blocks.
template <typename Visit>
void ForEachProseLine(std::string_view markdown, Visit visit) {
    // The opening run while inside a fenced block, empty outside. A fence that is never closed
    // hides the rest of the page.
    std::string_view fence;
    // The top of the page counts as following a blank line, so an indented first line is code.
    bool previousBlank = true;
    bool previousCode = false;
    bool inList = false;
    int number = 0;
    for (std::string_view line : Lines(markdown)) {
        // Counted before any line is skipped, so the number given to visit is the line's place in
        // the page, code included.
        ++number;
        if (!fence.empty()) {
            const std::string_view closing = FenceOf(line);
            // Only the same mark, at least as long, closes the block: within a fence of four
            // backticks a line of three is still code.
            if (!closing.empty() && closing.front() == fence.front() &&
                closing.size() >= fence.size()) {
                fence = {};
            }
            continue;
        }
        if (const std::string_view opening = FenceOf(line); !opening.empty()) {
            fence = opening;
            previousBlank = previousCode = false;
            continue;
        }
        const bool blank = IsBlank(line);
        // Inside a list an indented line continues its item; elsewhere, after a blank line,
        // it is code.
        const bool code = !blank && !inList && Indent(line) >= 4 && (previousBlank || previousCode);
        if (!blank && !code) {
            if (IsListItem(line)) {
                inList = true;
            } else if (Indent(line) == 0 && previousBlank) {
                // An unindented line ends the list only after a blank one; directly below an item
                // it still continues that item's text.
                inList = false;
            }
            visit(number, line);
        }
        previousBlank = blank;
        // A code line leaves previousBlank false, so this flag is what keeps the next indented
        // line code too.
        previousCode = code || (previousCode && blank);
    }
}

// The line without its code spans (a run of backticks up to the next run of the same length).
std::string WithoutCodeSpans(std::string_view line) {
    std::string out;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] != '`') {
            out += line[i++];
            continue;
        }
        const std::size_t run = std::min(line.find_first_not_of('`', i), line.size()) - i;
        std::size_t close = i + run;
        bool closed = false;
        // Runs of another length are stepped over whole, so in "``a`b``" the single backtick does
        // not close the span.
        while ((close = line.find('`', close)) != std::string_view::npos) {
            const std::size_t other = std::min(line.find_first_not_of('`', close), line.size());
            if (other - close == run) {
                closed = true;
                break;
            }
            close = other;
        }
        // An unclosed run is ordinary text. It is copied whole, so that its later backticks are
        // not tried again as shorter openers.
        if (!closed) {
            out.append(line.substr(i, run));
            i += run;
            continue;
        }
        // The blank keeps the neighbours apart: without it "]`x`(" would become "](" and read as a
        // link. Code used as link text still leaves its link: "[`x`](y.md)" becomes "[ ](y.md)".
        out += ' ';
        i = close + run;
    }
    return out;
}

// A leading "//" counts as well, since such a target names another host, while "/docs/a.md" stays
// a path in the tree.
bool HasScheme(const std::string& target) {
    static const std::regex scheme(R"(^([A-Za-z][A-Za-z0-9+.-]*:|//).*)");
    return std::regex_match(target, scheme);
}

// The destination after "](": in angle brackets, or up to a blank or the ")" that closes it
// (parentheses inside it balanced).
std::string Destination(std::string_view rest) {
    std::size_t i = rest.find_first_not_of(' ');
    if (i == std::string_view::npos) {
        return {};
    }
    if (rest[i] == '<') {
        const std::size_t end = rest.find('>', i);
        // An unclosed bracket gives an empty destination, which BrokenLinks then reports as an
        // empty link.
        return std::string(rest.substr(i + 1, end == std::string_view::npos ? 0 : end - i - 1));
    }
    int depth = 0;
    std::size_t end = i;
    for (; end < rest.size(); ++end) {
        const char c = rest[end];
        // Stopping at a blank leaves out a title after the target. In "a_(b).md)" the inner pair
        // takes depth to 1 and back to 0, so the last ")" ends it and "a_(b).md" remains.
        if (c == ' ' || (c == ')' && depth == 0)) {
            break;
        }
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
    }
    return std::string(rest.substr(i, end - i));
}

// Decodes one UTF-8 code point at text[i], moving i past it (a stray byte as itself).
std::uint32_t NextCodePoint(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    const std::size_t length = lead < 0x80         ? 1
                               : lead >> 5 == 0x6  ? 2
                               : lead >> 4 == 0xE  ? 3
                               : lead >> 3 == 0x1E ? 4
                                                   : 1;
    // A sequence cut off by the end of the text yields its lead byte alone. Each path moves i
    // forward, which Slug's loop relies on to end.
    if (i + length > text.size()) {
        ++i;
        return lead;
    }
    // The shift leaves the lead byte's payload bits: for 0xC3 0xA9 the mask is 0x1F, giving 3, and
    // the next byte makes it 0xE9.
    std::uint32_t cp = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    i += length;
    return cp;
}

// Punctuation and symbols beyond ASCII that an anchor drops: Latin-1's, the general
// punctuation block, CJK symbols and punctuation, and the full-width forms of ASCII's.
bool IsWidePunctuation(std::uint32_t cp) {
    // 0xD7 and 0xF7 are the multiplication and division signs, which sit among Latin-1's letters.
    // The gaps between the full-width ranges are digits and letters, which an anchor keeps.
    return (cp >= 0xA0 && cp <= 0xBF) || cp == 0xD7 || cp == 0xF7 ||
           (cp >= 0x2000 && cp <= 0x206F) || (cp >= 0x3000 && cp <= 0x303F) ||
           (cp >= 0xFF01 && cp <= 0xFF0F) || (cp >= 0xFF1A && cp <= 0xFF20) ||
           (cp >= 0xFF3B && cp <= 0xFF40) || (cp >= 0xFF5B && cp <= 0xFF65);
}

// Dropped characters leave nothing behind, and hyphens are not merged: "What's new?" gives
// "whats-new" and "A & B" gives "a--b".
std::string Slug(std::string_view heading) {
    // A link in a heading shows its text only.
    static const std::regex link(R"(!?\[([^\]]*)\]\([^)]*\))");
    const std::string text = std::regex_replace(std::string(heading), link, "$1");
    std::string slug;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const std::uint32_t cp = NextCodePoint(text, i);
        if (cp < 0x80) {
            const char c = static_cast<char>(cp);
            if ((c >= 'A' && c <= 'Z')) {
                slug += static_cast<char>(c - 'A' + 'a');
            } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
                slug += c;
            } else if (c == ' ') {
                slug += '-';
            }
        } else if (!IsWidePunctuation(cp)) {
            // Copies the original bytes, so the code point needs no encoding back.
            slug.append(text, start, i - start);
        }
    }
    return slug;
}

// A percent sign without two hex digits after it stays as written, so stoi only sees valid input.
// "a%20b.md" becomes "a b.md".
std::string PercentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The path from the top of the tree that a link of a page in folder names, or nothing when
// it climbs out of the tree.
std::optional<std::string> Resolve(const std::string& folder, const std::string& path) {
    std::vector<std::string> parts;
    // The path must not be empty, as front() is read. A leading slash starts from the top of the
    // tree; an empty folder only adds an empty part, dropped below.
    std::string joined = path.front() == '/' ? path.substr(1) : folder + "/" + path;
    std::size_t start = 0;
    while (start <= joined.size()) {
        const std::size_t end = std::min(joined.find('/', start), joined.size());
        const std::string part = joined.substr(start, end - start);
        // From "docs", "../bench/README.md" gives "bench/README.md", while "../../x" finds no part
        // left to remove and yields nothing.
        if (part == "..") {
            if (parts.empty()) {
                return std::nullopt;
            }
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string resolved;
    for (const std::string& part : parts) {
        resolved += (resolved.empty() ? "" : "/") + part;
    }
    return resolved;
}

bool IsMarkdownPage(const std::string& path) {
    return path.size() > 3 && path.compare(path.size() - 3, 3, ".md") == 0;
}

}  // namespace

std::vector<std::string> HeadingAnchors(std::string_view markdown) {
    // The text is matched lazily so that closing marks and blanks stay out of it: "## Use ##"
    // gives "Use". Closing marks need a blank before them, so "## C#" keeps its "#", and "#tag" is
    // no heading.
    static const std::regex heading(R"(^ {0,3}#{1,6}(?:[ \t]+(.*?))?(?:[ \t]+#+)?[ \t]*$)");
    std::vector<std::string> anchors;
    std::map<std::string, int> seen;
    ForEachProseLine(markdown, [&](int, std::string_view line) {
        std::match_results<std::string_view::const_iterator> match;
        if (!std::regex_match(line.begin(), line.end(), match, heading)) {
            return;
        }
        const std::string slug = Slug(match[1].str());
        // The count starts at 0 for a new slug: three headings "Setup" give "setup", "setup-1" and
        // "setup-2".
        const int repeats = seen[slug]++;
        anchors.push_back(repeats == 0 ? slug : slug + "-" + std::to_string(repeats));
    });
    return anchors;
}

std::vector<MarkdownLink> RelativeLinks(std::string_view markdown) {
    static const std::regex definition(R"(^ {0,3}\[[^\]]+\]:[ \t]*(\S+).*)");
    std::vector<MarkdownLink> links;
    ForEachProseLine(markdown, [&](int number, std::string_view line) {
        const std::string prose = WithoutCodeSpans(line);
        std::smatch match;
        if (std::regex_match(prose, match, definition)) {
            if (!HasScheme(match[1].str())) {
                links.push_back({number, match[1].str()});
            }
            return;
        }
        // The search resumes right after the opening, not after the target, so
        // "[![x](a.png)](b.md)" yields both "a.png" and "b.md".
        for (std::size_t at = prose.find("]("); at != std::string::npos;
             at = prose.find("](", at + 2)) {
            std::string target = Destination(std::string_view(prose).substr(at + 2));
            if (!HasScheme(target)) {
                links.push_back({number, std::move(target)});
            }
        }
    });
    return links;
}

std::vector<std::string> BrokenLinks(const std::vector<std::string>& pages,
                                     const TreeReader& read) {
    std::vector<std::string> broken;
    // Keyed by path, so a page that many links point into is parsed for headings once. References
    // into a map stay valid as more pages are added.
    std::map<std::string, std::vector<std::string>> anchorsOf;
    const auto anchors = [&](const std::string& path) -> const std::vector<std::string>& {
        auto [it, fresh] = anchorsOf.try_emplace(path);
        if (fresh) {
            it->second = HeadingAnchors(read(path).value_or(""));
        }
        return it->second;
    };
    for (const std::string& page : pages) {
        const std::optional<std::string> text = read(page);
        if (!text) {
            broken.push_back(page + ": no such page");
            continue;
        }
        const std::size_t slash = page.rfind('/');
        const std::string folder = slash == std::string::npos ? "" : page.substr(0, slash);
        for (const MarkdownLink& link : RelativeLinks(*text)) {
            const std::string where =
                page + ":" + std::to_string(link.line) + ": " + link.target + ": ";
            const std::size_t hash = link.target.find('#');
            // Decoding comes after the split at "#", so an escaped "%23" stays part of the file
            // name.
            const std::string path = PercentDecoded(link.target.substr(0, hash));
            const std::string anchor =
                hash == std::string::npos ? "" : PercentDecoded(link.target.substr(hash + 1));
            if (link.target.empty()) {
                broken.push_back(where + "an empty link");
                continue;
            }
            // A bare "#section" has no path and points into the page itself; this also keeps an
            // empty path away from Resolve.
            const std::optional<std::string> target = path.empty() ? page : Resolve(folder, path);
            if (!target) {
                broken.push_back(where + "leads out of the tree");
                continue;
            }
            // A folder reads as an empty text, not as nothing, so a link to one passes.
            if (!read(*target)) {
                broken.push_back(where + "no such file '" + *target + "'");
                continue;
            }
            if (hash == std::string::npos) {
                continue;
            }
            if (!IsMarkdownPage(*target)) {
                broken.push_back(where + "an anchor into '" + *target + "', which has no headings");
                continue;
            }
            const std::vector<std::string>& names = anchors(*target);
            if (std::find(names.begin(), names.end(), anchor) == names.end()) {
                broken.push_back(where + "no heading of '" + *target + "' has the anchor '" +
                                 anchor + "'");
            }
        }
    }
    return broken;
}

}  // namespace kes::testing
