#include "HistoryCodec.h"

#include <ctime>

#include <nlohmann/json.hpp>

namespace kesdpm {
namespace {

using nlohmann::json;

// Entries are written in UTF-16, which a store file holds its texts in (so that SQLite need not
// convert each one); the server's UTF-8 is made from that.
void AppendAscii(std::u16string& out, std::string_view ascii) {
    out.append(ascii.begin(), ascii.end());
}

// A JSON string of `text`: only the quote, the backslash and the control characters escaped,
// the short forms where JSON has them. A lone surrogate becomes U+FFFD, as ToUtf8 makes it.
void AppendJsonText(std::u16string& out, const CString& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    const std::u16string& units = text.str();
    out += u'"';
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit >= 0x80) {
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() &&
                units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
                out += unit;
                out += units[++i];
            } else if (unit >= 0xD800 && unit <= 0xDFFF) {
                out += u'\uFFFD';
            } else {
                out += unit;
            }
            continue;
        }
        switch (unit) {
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
                if (unit < 0x20) {
                    const char escape[] = {'\\', 'u', '0', '0', kHex[unit >> 4], kHex[unit & 0xF]};
                    AppendAscii(out, std::string_view(escape, sizeof escape));
                } else {
                    out += unit;
                }
        }
    }
    out += u'"';
}

void AppendNumber(std::u16string& out, long long number) {
    AppendAscii(out, std::to_string(number));
}

// Written straight out, in the bytes a JSON library's compact dump of the same object gives
// (members in name order, no ASCII escapes): a tree for each entry was most of the cost of a
// save that adds many materials.
std::u16string EncodeWhat(const CKesDPMHistoryEntry& entry) {
    std::u16string what;
    what.reserve(256);
    AppendAscii(what, "{\"changes\":[");
    for (std::size_t i = 0; i < entry.changes.size(); ++i) {
        const CKesDPMHistoryChange& change = entry.changes[i];
        AppendAscii(what, i == 0 ? "[" : ",[");
        AppendJsonText(what, change.property);
        what += u',';
        AppendJsonText(what, change.oldValue);
        what += u',';
        AppendJsonText(what, change.newValue);
        what += u']';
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
        what += u',';
        AppendJsonText(what, text);
        what += u']';
    }
    AppendAscii(what, "]}");
    return what;
}

CString Text(const json& value) { return CString::FromUtf8(value.get_ref<const std::string&>()); }

}  // namespace

std::string EncodeHistoryWhat(const CKesDPMHistoryEntry& entry) {
    return CString(EncodeWhat(entry)).ToUtf8();
}

std::u16string EncodeHistoryWhat16(const CKesDPMHistoryEntry& entry) { return EncodeWhat(entry); }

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
