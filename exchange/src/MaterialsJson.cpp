/*
 * Reads a materials document from JSON into a MaterialsFile and writes one back as text. The
 * parser calls FileReader for each token; a stack with one level for each open object or array,
 * together with the last member name, decides where a value belongs and whether it may stand
 * there. An entry is appended when its opening brace comes, and the members that follow fill that
 * last entry. At the first fault a handler returns false, which ends the parse, and
 * ReadMaterialsJson then empties the file and passes the refusal on.
 */
#include "kesmaterial/exchange/MaterialsJson.h"

#include <algorithm>
#include <climits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "MaterialsJsonWriter.h"

#include "Refused.h"
#include "Shown.h"

namespace kesmaterial::exchange {

// MaterialsJsonWriter puts the format and the version in the head, and FileReader accepts no
// others, so changing either makes files written earlier unreadable.
const char* const kMaterialsFormat = "kesmaterial-materials";
const int kMaterialsVersion = 1;

namespace {

using Kind = Refusal::Kind;

// Ordered, so that a written file lists the values in the type's property order and a read
// one keeps the order it gave.
using Json = nlohmann::ordered_json;

// Gives the text with its quotes and escapes, on one line; the last argument leaves characters
// outside ASCII as they are.
std::string Quote(const std::string& text) { return Json(text).dump(-1, ' ', false); }

// Indexes count from zero, unlike the rows of the CSV reader: the first type is types[0].
Place Item(const Place& place, std::size_t index) {
    return place + "[" + std::to_string(index) + "]";
}

// The root's place is empty, so its members stand without a leading dot: types, but types[0].type.
Place Child(const Place& place, const std::string& name) {
    return place.empty() ? name : place + "." + name;
}

// Reads the file in one pass, straight into the model: a document tree of a large file cost
// more than the whole merge (bench/README.md, (g)). Stops at the first fault, with its place.
class FileReader : public nlohmann::json_sax<Json> {
public:
    explicit FileReader(MaterialsFile& file) : m_file(file) {}

    bool null() override { return Scalar("null"); }
    bool boolean(bool value) override { return Scalar(value ? "true" : "false"); }
    bool number_integer(number_integer_t value) override { return Integer(value, false); }
    // The parser sends integers without a minus sign here and negative ones to number_integer. A
    // number above INT_MAX is flagged, and Integer then puts a question mark for it in the
    // refusal's parts: 1 is not flagged, 3000000000 is.
    bool number_unsigned(number_unsigned_t value) override {
        return Integer(static_cast<number_integer_t>(value),
                       value > static_cast<number_unsigned_t>(INT_MAX));
    }
    // Passes the number on as it was written, so a version of 1.0 is refused as 1.0 and not taken
    // for 1.
    bool number_float(number_float_t, const string_t& raw) override { return Scalar(raw); }
    // JSON text has no binary values, but the base class leaves this pure virtual.
    bool binary(binary_t&) override { return Scalar("binary"); }
    bool string(string_t& value) override;
    bool start_object(std::size_t) override;
    bool key(string_t& key) override;
    bool end_object() override;
    bool start_array(std::size_t) override;
    // An array may be empty, so there is nothing to check before its level goes.
    bool end_array() override {
        m_levels.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& e) override {
        std::string what = e.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 2: ..."
        if (const auto end = what.find("] ");
            what.rfind("[json.exception", 0) == 0 && end != std::string::npos) {
            what.erase(0, end + 2);
        }
        // The parser quotes what it last read, bytes that are not UTF-8 included.
        std::vector<std::string> parts;
        // "parse error at line L, column C: …"
        if (const auto at = what.find(" at line "); at != std::string::npos) {
            const auto comma = what.find(", column ", at);
            const auto colon = comma == std::string::npos ? comma : what.find(':', comma);
            if (colon != std::string::npos) {
                parts = {what.substr(at + 9, comma - at - 9),
                         what.substr(comma + 9, colon - comma - 9)};
            }
        }
        m_refusal = detail::Refused(Kind::NotJson, "file", std::move(parts),
                                    "not valid JSON: " + CString::FromUtf8(what).ToUtf8());
        return false;
    }

    // The first fault, or empty once the whole file is read.
    const std::string& Error() const { return m_refusal.strLine; }
    const Refusal& FirstRefusal() const { return m_refusal; }

private:
    // Listed from the outside in. Each kind opens only directly inside the one before it, so the
    // stack never holds more than six levels.
    enum class Frame { Root, Types, Type, Materials, Material, Values };
    struct Level {
        Frame eFrame;
        Place place;
        std::vector<std::string> seen;  // member names; objects here are small
        std::size_t nItems = 0;         // of an array
    };

    // Returns false so that a handler can return this call and thereby stop the parser. A fault
    // without a place is put down to the file as a whole.
    bool Refuse(Kind kind, const Place& place, const std::string& what,
                std::vector<std::string> parts = {}) {
        m_refusal = detail::Refused(kind, place.empty() ? std::string("file") : place,
                                    std::move(parts), what);
        return false;
    }
    // Where the value that comes now belongs: the member just named, or the next item.
    Place ValuePlace() {
        // An item's index is the number of items counted so far, so a handler must ask for the
        // place before it raises nItems.
        Level& level = m_levels.back();
        if (level.eFrame == Frame::Types || level.eFrame == Frame::Materials) {
            return Item(level.place, level.nItems);
        }
        // Names under Values are the file's own and go through Shown; the other names have already
        // passed the fixed lists in key().
        return Child(level.place,
                     level.eFrame == Frame::Values ? detail::Shown(m_strKey) : m_strKey);
    }
    // A value that is no string, object or array where one of those is expected.
    bool Unexpected(const std::string& what);
    // Returns false in every case: the version is the only member that may be something other than
    // a string, object or array, and Integer accepts a right one before it gets here.
    bool Scalar(const std::string& text) {
        if (m_levels.empty()) return Refuse(Kind::ExpectedObject, "", "expected an object");
        if (m_levels.back().eFrame == Frame::Root && m_strKey == "version") {
            return Refuse(Kind::ExpectedInteger, "version", "expected an integer, not " + text,
                          {text});
        }
        return Unexpected(text);
    }
    bool Integer(number_integer_t value, bool bTooLarge) {
        // A document that is a bare number opens no level, so the stack is tested before back() is
        // read.
        if (!m_levels.empty() && m_levels.back().eFrame == Frame::Root && m_strKey == "version") {
            if (!bTooLarge && value == kMaterialsVersion) return true;
            return Refuse(Kind::UnknownVersion, "version",
                          "unknown version " + std::to_string(value) + " (this program reads " +
                              std::to_string(kMaterialsVersion) + ")",
                          {bTooLarge ? std::string("?") : std::to_string(value),
                           std::to_string(kMaterialsVersion)});
        }
        return Scalar(std::to_string(value));
    }
    static CString Text(const std::string& utf8) {
        // The parser has checked the UTF-8 already.
        return CString::FromUtf8(utf8);
    }

    // A property's name as the model and a place give it, made once per name: every material
    // of a file names the same few. A file of ever new names is read without the list.
    struct KnownName {
        // The name as the parser gave it, to compare with m_strKey.
        std::string utf8;
        CString text;
        std::string shown;
    };
    // Searches from the start, and the limit of 64 names bounds that search. A 65th name goes to
    // m_otherName, which the next unlisted name overwrites. The reference holds only until the
    // next call, since a growing list can move its elements.
    const KnownName& NameOfValue() {
        for (const KnownName& known : m_names) {
            if (known.utf8 == m_strKey) return known;
        }
        KnownName made{m_strKey, Text(m_strKey), detail::Shown(m_strKey)};
        static constexpr std::size_t kMostNames = 64;
        if (m_names.size() < kMostNames) return m_names.emplace_back(std::move(made));
        m_otherName = std::move(made);
        return m_otherName;
    }

    MaterialsFile& m_file;
    std::vector<KnownName> m_names;
    KnownName m_otherName;  // the last name past the list
    std::vector<Level> m_levels;
    std::string m_strKey;  // the member whose value comes next
    Refusal m_refusal;
};

// Chooses the refusal by what the open level accepts; the text of what came instead is not used.
// Needs an open level, so each caller deals with an empty stack first.
bool FileReader::Unexpected(const std::string&) {
    const Level& level = m_levels.back();
    const Place place = ValuePlace();
    switch (level.eFrame) {
        case Frame::Root:
            if (m_strKey == "format") {
                return Refuse(Kind::WrongFormat, "format",
                              std::string("expected \"") + kMaterialsFormat + "\"",
                              {kMaterialsFormat});
            }
            return Refuse(Kind::ExpectedArray, place, "expected an array");  // types
        case Frame::Types:
        case Frame::Materials:
            return Refuse(Kind::ExpectedObject, place, "expected an object");
        case Frame::Type:
            return m_strKey == "type" ? Refuse(Kind::ExpectedString, place, "expected a string")
                                      : Refuse(Kind::ExpectedArray, place, "expected an array");
        case Frame::Material:
            return m_strKey == "guid" ? Refuse(Kind::ExpectedString, place, "expected a string")
                                      : Refuse(Kind::ExpectedObject, place, "expected an object");
        case Frame::Values:
            return Refuse(Kind::ExpectedString, place, "expected a string");
    }
    return false;
}

bool FileReader::string(string_t& value) {
    if (m_levels.empty()) return Refuse(Kind::ExpectedObject, "", "expected an object");
    Level& level = m_levels.back();
    if (level.eFrame == Frame::Root && m_strKey == "format") {
        return value == kMaterialsFormat || Unexpected(value);
    }
    // Quoted, so that the message shows the fault: for "version": "1" it reads: expected an
    // integer, not "1".
    if (level.eFrame == Frame::Root && m_strKey == "version") return Scalar(Quote(value));
    if (level.eFrame == Frame::Type && m_strKey == "type") {
        // The entry was appended at its opening brace, so "type" may come before or after
        // "materials".
        m_file.types.back().strTypeName = Text(value);
        return true;
    }
    if (level.eFrame == Frame::Material && m_strKey == "guid") {
        m_file.types.back().materials.back().strGuid = Text(value);
        return true;
    }
    if (level.eFrame == Frame::Values) {
        const KnownName& name = NameOfValue();
        Place place;
        // Makes the same place as ValuePlace, such as types[0].materials[1].values.A, but from the
        // stored form of the name. The room asked for is the level's place, the dot and the name.
        place.reserve(level.place.size() + 1 + name.shown.size());
        place.append(level.place).append(1, '.').append(name.shown);
        m_file.types.back().materials.back().values.push_back(
            {name.text, Text(value), std::move(place)});
        return true;
    }
    return Unexpected(value);
}

bool FileReader::start_object(std::size_t) {
    if (m_levels.empty()) {
        m_levels.push_back({Frame::Root, {}, {}, 0});
        return true;
    }
    Level& level = m_levels.back();
    // Taken before nItems is raised: for the first type the count is 0, the place is types[0], and
    // the count then becomes 1. After a push_back on m_levels the reference to the level may no
    // longer hold, so it is not used again.
    const Place place = ValuePlace();
    if (level.eFrame == Frame::Types) {
        ++level.nItems;
        m_file.types.push_back({{}, {}, place});
        m_levels.push_back({Frame::Type, place, {}, 0});
        return true;
    }
    if (level.eFrame == Frame::Materials) {
        ++level.nItems;
        m_file.types.back().materials.push_back({{}, {}, place, {}});
        m_levels.push_back({Frame::Material, place, {}, 0});
        return true;
    }
    if (level.eFrame == Frame::Material && m_strKey == "values") {
        m_levels.push_back({Frame::Values, place, {}, 0});
        return true;
    }
    return Unexpected("an object");
}

// Opens just two arrays, types in the root and materials in a type. Their items are counted by
// start_object.
bool FileReader::start_array(std::size_t) {
    if (m_levels.empty()) return Refuse(Kind::ExpectedObject, "", "expected an object");
    const Level& level = m_levels.back();
    const Place place = ValuePlace();
    if (level.eFrame == Frame::Root && m_strKey == "types") {
        m_levels.push_back({Frame::Types, place, {}, 0});
        return true;
    }
    if (level.eFrame == Frame::Type && m_strKey == "materials") {
        m_levels.push_back({Frame::Materials, place, {}, 0});
        return true;
    }
    return Unexpected("an array");
}

bool FileReader::key(string_t& key) {
    Level& level = m_levels.back();
    for (const std::string& seen : level.seen) {
        // The parser would keep the last of the two: a file that names a value twice is
        // ambiguous.
        if (seen == key) {
            return Refuse(Kind::MemberTwice, "",
                          "member " + Quote(key) + " appears twice in one object",
                          {detail::Shown(key)});
        }
    }
    static const std::vector<std::string> kRoot = {"format", "version", "types"};
    static const std::vector<std::string> kType = {"type", "materials"};
    static const std::vector<std::string> kMaterial = {"guid", "values"};
    // No list applies under Values, where any property name may stand, though the test for a
    // repeated name above covers those too. A key comes only inside an object, so Types and
    // Materials are never on top here.
    const std::vector<std::string>* known = level.eFrame == Frame::Root       ? &kRoot
                                            : level.eFrame == Frame::Type     ? &kType
                                            : level.eFrame == Frame::Material ? &kMaterial
                                                                              : nullptr;
    if (known != nullptr && std::find(known->begin(), known->end(), key) == known->end()) {
        return Refuse(Kind::UnknownMember, level.place, "unknown member " + Quote(key),
                      {detail::Shown(key)});
    }
    // Only accepted names are recorded; end_object looks among them for the required ones.
    level.seen.push_back(key);
    m_strKey = key;
    return true;
}

// The lists equal those in key(), so each member that is allowed is also required. An empty values
// object passes, as Values has no list. The first missing name in list order is reported: for {}
// that is "format".
bool FileReader::end_object() {
    const Level& level = m_levels.back();
    static const std::vector<std::string> kRoot = {"format", "version", "types"};
    static const std::vector<std::string> kType = {"type", "materials"};
    static const std::vector<std::string> kMaterial = {"guid", "values"};
    const std::vector<std::string>* required = level.eFrame == Frame::Root       ? &kRoot
                                               : level.eFrame == Frame::Type     ? &kType
                                               : level.eFrame == Frame::Material ? &kMaterial
                                                                                 : nullptr;
    if (required != nullptr) {
        for (const std::string& name : *required) {
            if (std::find(level.seen.begin(), level.seen.end(), name) == level.seen.end()) {
                return Refuse(Kind::MissingMember, level.place, "missing member \"" + name + "\"",
                              {name});
            }
        }
    }
    m_levels.pop_back();
    return true;
}

}  // namespace

bool ReadMaterialsJson(std::string_view bytes, MaterialsFile& file, std::string& error) {
    Refusal refusal;
    const bool bRead = ReadMaterialsJson(bytes, file, refusal);
    // The caller's text is left alone when the read succeeds.
    if (!bRead) error = refusal.strLine;
    return bRead;
}

bool ReadMaterialsJson(std::string_view bytes, MaterialsFile& file, Refusal& refusal) {
    // FileReader only appends, so entries from an earlier read would otherwise stay in front of
    // the new ones.
    file = MaterialsFile();
    // The parser takes a NUL byte for the end of the text and would ignore what follows.
    if (const auto nul = bytes.find('\0'); nul != std::string_view::npos) {
        refusal = detail::Refused(Kind::NulByte, "file", {std::to_string(nul)},
                                  "not valid JSON: a NUL byte at offset " + std::to_string(nul));
        return false;
    }
    FileReader reader(file);
    bool bRead = false;
    try {
        bRead = Json::sax_parse(bytes.begin(), bytes.end(), &reader);
    } catch (const Json::exception& e) {
        // An exception from the parser takes the path of a parse error and so ends as a NotJson
        // refusal too.
        reader.parse_error(0, {}, e);
    }
    if (bRead && reader.Error().empty()) return true;
    // A general refusal covers a parse that failed without any handler noting a reason.
    refusal = reader.Error().empty() ? detail::Refused(Kind::NotJson, "file", {}, "not valid JSON")
                                     : reader.FirstRefusal();
    // Drops the entries read before the fault, so the caller gets the whole file or an empty one.
    file = MaterialsFile();
    return false;
}

std::string WriteMaterialsJson(const MaterialsFile& file) {
    std::ostringstream text;
    // The same writer serves the exports to a stream, so the same entries give the same bytes.
    MaterialsJsonWriter writer(text);
    for (const TypeEntry& type : file.types) {
        writer.BeginType(type.strTypeName);
        for (const MaterialEntry& material : type.materials) writer.Material(material);
    }
    writer.End();
    return std::move(text).str();
}

}  // namespace kesmaterial::exchange
