#include "HistoryCodec.h"

#include <ctime>

#include <nlohmann/json.hpp>

namespace kesdpm {
namespace {

using nlohmann::json;

// Out is std::string (UTF-8) or std::u16string (UTF-16, which a store file holds its texts in,
// so that SQLite need not convert each entry).
template <typename Out>
void AppendAscii(Out& out, std::string_view ascii) {
    out.append(ascii.begin(), ascii.end());
}

void AppendCodePoint(std::string& out, char32_t cp) {
    if (cp < 0x800) {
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

void AppendCodePoint(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
}

// A JSON string of `text`: only the quote, the backslash and the control characters escaped,
// the short forms where JSON has them. Invalid UTF-16 becomes U+FFFD, as ToUtf8 makes it.
template <typename Out>
void AppendJsonText(Out& out, const CString& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    const std::u16string& units = text.str();
    out += '"';
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t cp = units[i];
        if (cp < 0x80) {
            switch (cp) {
                case u'"':
                    AppendAscii(out, "\\\"");
                    break;
                case u'\\':
                    AppendAscii(out, "\\\\");
                    break;
                case u'\b':
                    AppendAscii(out, "\\b");
                    break;
                case u'\f':
                    AppendAscii(out, "\\f");
                    break;
                case u'\n':
                    AppendAscii(out, "\\n");
                    break;
                case u'\r':
                    AppendAscii(out, "\\r");
                    break;
                case u'\t':
                    AppendAscii(out, "\\t");
                    break;
                default:
                    if (cp < 0x20) {
                        const char escape[] = {'\\', 'u', '0', '0', kHex[cp >> 4], kHex[cp & 0xF]};
                        AppendAscii(out, std::string_view(escape, sizeof escape));
                    } else {
                        out += static_cast<typename Out::value_type>(cp);
                    }
            }
            continue;
        }
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        AppendCodePoint(out, cp);
    }
    out += '"';
}

template <typename Out>
void AppendNumber(Out& out, long long number) {
    AppendAscii(out, std::to_string(number));
}

// Written straight out, in the bytes a JSON library's compact dump of the same object gives
// (members in name order, no ASCII escapes): a tree for each entry was most of the cost of a
// save that adds many materials.
template <typename Out>
Out EncodeWhat(const CKesDPMHistoryEntry& entry) {
    Out what;
    what.reserve(256);
    AppendAscii(what, "{\"changes\":[");
    for (std::size_t i = 0; i < entry.changes.size(); ++i) {
        const CKesDPMHistoryChange& change = entry.changes[i];
        AppendAscii(what, i == 0 ? "[" : ",[");
        AppendJsonText(what, change.property);
        what += ',';
        AppendJsonText(what, change.oldValue);
        what += ',';
        AppendJsonText(what, change.newValue);
        what += ']';
    }
    AppendAscii(what, "],\"definition\":");
    AppendJsonText(what, entry.state.definition);
    AppendAscii(what, ",\"image\":");
    AppendNumber(what, entry.state.image);
    AppendAscii(what, ",\"place\":");
    AppendNumber(what, entry.state.place);
    AppendAscii(what, ",\"product\":");
    AppendNumber(what, entry.state.product);
    AppendAscii(what, ",\"shape\":");
    AppendNumber(what, entry.state.shape);
    AppendAscii(what, ",\"values\":[");
    for (std::size_t i = 0; i < entry.state.values.size(); ++i) {
        const auto& [column, text] = entry.state.values[i];
        AppendAscii(what, i == 0 ? "[" : ",[");
        AppendNumber(what, column);
        what += ',';
        AppendJsonText(what, text);
        what += ']';
    }
    AppendAscii(what, "]}");
    return what;
}

CString Text(const json& value) { return CString::FromUtf8(value.get_ref<const std::string&>()); }

}  // namespace

std::string EncodeHistoryWhat(const CKesDPMHistoryEntry& entry) {
    return EncodeWhat<std::string>(entry);
}

std::u16string EncodeHistoryWhat16(const CKesDPMHistoryEntry& entry) {
    return EncodeWhat<std::u16string>(entry);
}

bool DecodeHistoryWhat(std::string_view text, CKesDPMHistoryEntry& entry) {
    const json what = json::parse(text, nullptr, false);
    if (what.is_discarded() || !what.is_object()) return false;
    try {
        entry.changes.clear();
        for (const json& change : what.at("changes")) {
            if (change.size() != 3) return false;
            entry.changes.push_back({Text(change[0]), Text(change[1]), Text(change[2])});
        }
        CKesDPMHistoryState& state = entry.state;
        state = CKesDPMHistoryState{};
        state.definition = Text(what.at("definition"));
        state.place = what.at("place").get<int>();
        state.product = what.at("product").get<int>();
        state.shape = what.at("shape").get<int>();
        state.image = what.at("image").get<int>();
        for (const json& value : what.at("values")) {
            if (value.size() != 2) return false;
            state.values.emplace_back(value[0].get<int>(), Text(value[1]));
        }
    } catch (const json::exception&) {
        return false;
    }
    return true;
}

CKesDPMHistoryChange PruneChange(const std::string& before, long long pruned) {
    return {CString::FromUtf8("entries before " + before),
            CString::FromUtf8(std::to_string(pruned)), u"0"};
}

std::string HistoryTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace kesdpm
