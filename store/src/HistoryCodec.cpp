#include "HistoryCodec.h"

#include <ctime>

#include <nlohmann/json.hpp>

namespace kesdpm {
namespace {

using nlohmann::json;

std::string Utf8(const CString& text) { return text.ToUtf8(); }

CString Text(const json& value) { return CString::FromUtf8(value.get_ref<const std::string&>()); }

}  // namespace

std::string EncodeHistoryWhat(const CKesDPMHistoryEntry& entry) {
    json changes = json::array();
    for (const CKesDPMHistoryChange& change : entry.changes)
        changes.push_back({Utf8(change.property), Utf8(change.oldValue), Utf8(change.newValue)});
    json values = json::array();
    for (const auto& [column, text] : entry.state.values) values.push_back({column, Utf8(text)});
    const json what = {
        {"changes", std::move(changes)}, {"definition", Utf8(entry.state.definition)},
        {"place", entry.state.place},    {"product", entry.state.product},
        {"shape", entry.state.shape},    {"image", entry.state.image},
        {"values", std::move(values)}};
    // Invalid UTF-16 has become U+FFFD already; replace keeps dump from throwing regardless.
    return what.dump(-1, ' ', false, json::error_handler_t::replace);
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
