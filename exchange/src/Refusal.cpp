/*
 * Takes the text of a place apart into fields: the whole file, a row with an optional column and
 * caption, or a path of indexed items. ReadPlace picks the form by how the text begins, and the
 * Take helpers cut what they recognise off the front of one shared view, so they run in the order
 * of the text. A text that breaks its form comes back as fresh parts with bRead false.
 */
#include "kesmaterial/exchange/Refusal.h"

#include <cctype>
#include <string_view>

namespace kesmaterial::exchange {
namespace {

// Reads "NAME[N]" at the front of `text` into `index`, then drops it and a following dot.
bool TakeItem(std::string_view& text, std::string_view name, int& index) {
    if (text.substr(0, name.size() + 1) != std::string(name) + "[") return false;
    std::size_t at = name.size() + 1;
    int value = 0;
    const std::size_t first = at;
    // The cap ends the loop with value at most 999999999, which an int holds; a further digit
    // stays unread and fails the bracket test below.
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) &&
           value < 100000000) {
        value = value * 10 + (text[at] - '0');
        ++at;
    }
    if (at == first || at >= text.size() || text[at] != ']') return false;
    index = value;
    text.remove_prefix(at + 1);
    if (!text.empty() && text.front() == '.') text.remove_prefix(1);
    return true;
}

// A number from 1 at the front of `text`.
bool TakeNumber(std::string_view& text, int& number) {
    std::size_t at = 0;
    int value = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) &&
           value < 100000000) {
        value = value * 10 + (text[at] - '0');
        ++at;
    }
    if (at == 0) return false;
    number = value;
    text.remove_prefix(at);
    return true;
}

PlaceParts NotOfTheForm() {
    PlaceParts parts;
    parts.bRead = false;
    return parts;
}

}  // namespace

PlaceParts ReadPlace(const Place& place) {
    PlaceParts parts;
    std::string_view text = place;
    if (text.empty()) return parts;
    if (text == "file") {
        parts.bFile = true;
        return parts;
    }
    if (text.substr(0, 4) == "row ") {
        text.remove_prefix(4);
        if (!TakeNumber(text, parts.nRow)) return NotOfTheForm();
        if (text.substr(0, 9) == ", column ") {
            text.remove_prefix(9);
            if (!TakeNumber(text, parts.nColumn)) return NotOfTheForm();
            if (text.substr(0, 2) == " (" && text.back() == ')') {
                // The 3 counts the blank and the two brackets around the caption: " (Name)" has 7
                // characters, so 4 are kept.
                parts.strCaption = std::string(text.substr(2, text.size() - 3));
                text = {};
            }
        }
        return text.empty() ? parts : NotOfTheForm();
    }
    if (TakeItem(text, "types", parts.nType)) {
        TakeItem(text, "materials", parts.nMaterial);
    }
    if (text.substr(0, 7) == "values.") {
        // TakeItem stores only numbers from 0 up, so a negative nMaterial means no materials[N]
        // was read.
        if (parts.nMaterial < 0) return NotOfTheForm();
        parts.strValue = std::string(text.substr(7));
        return parts;
    }
    if (text.find_first_of(".[") != std::string_view::npos) return NotOfTheForm();
    parts.strMember = std::string(text);
    return parts;
}

}  // namespace kesmaterial::exchange
