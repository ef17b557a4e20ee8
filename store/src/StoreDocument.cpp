/*
 * Turns the JSON text of a store into a StoreContent and back. Parsing can first run a streaming
 * pass that looks for repeated member names; the text is then parsed into a Json tree, and a
 * DocumentReader walks that tree from the root down, adding to the content as it goes. Reading
 * stops at the first fault, which travels as an exception up to ParseStoreDocument and leaves it
 * as an error line and a null result. The dump walks the content in the same nesting and writes
 * the member names the reader accepts, so a change to the format has to be made on both sides.
 */
#include "StoreDocument.h"

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>

#include "Guid.h"
#include "ValueBlock.h"

namespace kesdpm {
namespace {

// Ordered, so that a dump lists members in a fixed, readable order and a record's values
// keep the order the document gave them.
using Json = nlohmann::ordered_json;

constexpr const char* kFormat = "kesdpm";
// The reader accepts exactly this number and the dump writes it, so raising it alone makes
// documents with the former number unreadable.
constexpr int kVersion = 1;

// Thrown inside this file only: the first fault found, with its place.
struct DocumentError {
    // The finished line, place included; ParseStoreDocument hands it to its caller unchanged.
    std::string message;
};

// Never returns, so callers go on below a failed check without an else branch.
// Refuse("units[0].unit", "expected a string") yields "units[0].unit: expected a string".
[[noreturn]] void Refuse(const std::string& path, const std::string& what) {
    throw DocumentError{path + ": " + what};
}

// Indexes count from zero, as in the arrays: Item("units", 2) is "units[2]".
std::string Item(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

// An empty path stands for the root, whose members are named without a leading dot.
std::string Child(const std::string& path, const char* name) {
    return path.empty() ? std::string(name) : path + "." + name;
}

// Writes the text as a JSON string literal. Quotes, backslashes and line breaks come out escaped,
// so a name taken from the document cannot break the error message into several lines; non-ASCII
// characters stay as they are.
std::string Quote(const std::string& text) { return Json(text).dump(-1, ' ', false); }

// A first pass over the text that refuses a member name given twice in one object, which
// the parser would otherwise settle silently (the last wins), and names the object as the
// reader names places. Each container on the way down is one frame.
class DuplicateKeyFinder : public nlohmann::json_sax<Json> {
public:
    // The place and the name of the first duplicate; empty when there is none. A text that
    // is not JSON ends the pass with neither: the reader's parse then says what is wrong.
    const std::string& Problem() const { return m_problem; }

    // Returning true tells the parser to go on, false stops it. The values themselves do not
    // matter here; a scalar is reported only so that the position within an enclosing array stays
    // right.
    bool null() override { return Element(); }
    bool boolean(bool /*value*/) override { return Element(); }
    bool number_integer(number_integer_t /*value*/) override { return Element(); }
    bool number_unsigned(number_unsigned_t /*value*/) override { return Element(); }
    bool number_float(number_float_t /*value*/, const string_t& /*text*/) override {
        return Element();
    }
    bool string(string_t& /*value*/) override { return Element(); }
    bool binary(binary_t& /*value*/) override { return Element(); }
    bool start_object(std::size_t /*elements*/) override { return Push(false); }
    bool end_object() override { return Pop(); }
    bool start_array(std::size_t /*elements*/) override { return Push(true); }
    bool end_array() override { return Pop(); }
    bool parse_error(std::size_t /*position*/, const std::string& /*last_token*/,
                     const nlohmann::detail::exception& /*error*/) override {
        // Returning false without throwing ends the pass quietly. ParseStoreDocument ignores the
        // result of sax_parse and asks Problem() alone, then parses again and gets the error from
        // there.
        return false;
    }

    // The parser reports a name only inside an open object and before the value that belongs to
    // it, so there is at least one frame and the last one is that object.
    bool key(string_t& name) override {
        Frame& frame = m_frames[m_depth - 1];
        if (IsKnown(frame, name)) {
            // Place() gives the object that holds both members, not the member: a second "name" in
            // the first unit gives: units[0]: duplicate member "name".
            m_problem = Place() + ": duplicate member " + Quote(name);
            return false;
        }
        // Until the next name arrives, the last key is the member whose value is being read;
        // Place() relies on that.
        frame.keys.push_back(name);
        // A filled index means this object has outgrown the scan, and from then on both containers
        // must receive each new name.
        if (!frame.index.empty()) frame.index.insert(name);
        return true;
    }

private:
    // What is known about one open container. Only the fields for its kind are used; Push resets
    // them all, since the frame may have served another container before.
    struct Frame {
        bool isArray = false;
        std::size_t elements = 0;               // of an array, so far
        std::vector<std::string> keys;          // of an object, in the order read
        std::unordered_set<std::string> index;  // the keys again, once there are many
    };

    // Most objects of a store document have a handful of members, for which a scan is
    // cheapest; a large one gets a hash set, so that no document takes quadratic time.
    static bool IsKnown(Frame& frame, const std::string& name) {
        // The first 16 names of an object are looked up by scanning; from the 17th on the hash set
        // answers.
        constexpr std::size_t kScanned = 16;
        if (frame.keys.size() < kScanned) {
            return std::find(frame.keys.begin(), frame.keys.end(), name) != frame.keys.end();
        }
        // Runs once per object, when 16 keys are stored and a further name is checked. Later names
        // reach the index through key().
        if (frame.index.empty()) frame.index.insert(frame.keys.begin(), frame.keys.end());
        return frame.index.count(name) != 0;
    }

    // Counts a value for the array directly around it. Members of an object are not counted, as
    // their key tells the place, and a value at the root has no container.
    bool Element() {
        if (m_depth > 0 && m_frames[m_depth - 1].isArray) ++m_frames[m_depth - 1].elements;
        return true;
    }

    // Element() comes before the depth grows, so that the new container is counted in its parent
    // and not in itself.
    bool Push(bool isArray) {
        Element();
        // Frames are reused, so that their key lists keep what they allocated.
        if (m_depth == m_frames.size()) m_frames.emplace_back();
        // Taken after emplace_back, which may move the frames and leave an earlier reference
        // dangling.
        Frame& frame = m_frames[m_depth++];
        frame.isArray = isArray;
        frame.elements = 0;
        frame.keys.clear();
        frame.index.clear();
        return true;
    }

    // The frame stays in the vector for the next Push, so m_depth, not m_frames.size(), tells how
    // many containers are open.
    bool Pop() {
        --m_depth;
        return true;
    }

    // Where the innermost open object is, as the reader says it: libraries[1].dpds[0], or
    // values["12"] below a record.
    std::string Place() const {
        std::string place;
        const std::string* pParentKey = nullptr;  // the member of an object the frame is in
        // Each frame adds the step that leads to its child, so the innermost frame adds nothing.
        // For a duplicate inside libraries[1].dpds[0] the frames give "libraries", "[1]", ".dpds"
        // and "[0]", and the object itself is left out.
        for (std::size_t i = 0; i + 1 < m_depth; ++i) {
            const Frame& frame = m_frames[i];
            if (frame.isArray) {
                // The element being read is already counted, hence the minus one: two elements
                // seen means index 1.
                place += "[" + std::to_string(frame.elements - 1) + "]";
                pParentKey = nullptr;
                continue;
            }
            // A frame that has an open child has read that child's name, so the list is not empty
            // here.
            const std::string& key = frame.keys.back();
            // Keys directly below "values" are column numbers, written in brackets the way
            // ReadSerial names them.
            if (pParentKey != nullptr && *pParentKey == "values") {
                place += "[" + Quote(key) + "]";
            } else {
                place += (place.empty() ? "" : ".") + key;
            }
            pParentKey = &key;
        }
        // Nothing was added when the duplicate is in the root object; DocumentReader uses the same
        // word for it.
        return place.empty() ? "document" : place;
    }

    std::vector<Frame> m_frames;
    // Number of open containers; frames at this index and beyond are spares.
    std::size_t m_depth = 0;
    std::string m_problem;
};

// Checks and builds in one walk. Each helper either returns a usable value or throws, so content
// is added without further tests. After a fault the half-built content is destroyed with the
// reader. One reader serves one document, because the ids it has collected are not cleared.
class DocumentReader {
public:
    std::unique_ptr<StoreContent> Read(const Json& document);

private:
    // Object and Array return the value they were given, so that a check can be wrapped around
    // Member in one expression. The root has an empty path, which isRoot turns into "document" for
    // the message.
    const Json& Object(const Json& value, const std::string& path, bool isRoot = false);
    const Json& Array(const Json& value, const std::string& path);
    // A member that must be there, and no member that the format does not know.
    const Json& Member(const Json& object, const std::string& path, const char* name);
    const Json* Optional(const Json& object, const char* name);
    void OnlyMembers(const Json& object, const std::string& path,
                     std::initializer_list<const char*> names);
    int Integer(const Json& value, const std::string& path);
    CString Text(const Json& value, const std::string& path);
    int ObjectId(const Json& value, const std::string& path);

    void ReadLibrary(const Json& value, const std::string& path);
    void ReadDpd(const Json& value, const std::string& path, CKesDPMLibraryManager& library);
    void ReadSerial(const Json& value, const std::string& path, CKesDPMDPD& dpd);

    std::unique_ptr<StoreContent> m_pContent;
    // Properties, products and records share this one map, so an id may occur once in the whole
    // document, whatever it belongs to.
    std::unordered_map<int, std::string> m_idPlaces;  // object id -> where it was first seen
    std::vector<CKesDPM_DPD_Serial*> m_withoutId;     // records that get an id at the end
};

const Json& DocumentReader::Object(const Json& value, const std::string& path, bool isRoot) {
    if (!value.is_object()) Refuse(isRoot ? "document" : path, "expected an object");
    return value;
}

const Json& DocumentReader::Array(const Json& value, const std::string& path) {
    if (!value.is_array()) Refuse(path, "expected an array");
    return value;
}

// The reference points into the parsed document, which ParseStoreDocument keeps alive for the
// whole read.
const Json& DocumentReader::Member(const Json& object, const std::string& path, const char* name) {
    const auto found = object.find(name);
    if (found == object.end()) {
        Refuse(path.empty() ? "document" : path, "missing member \"" + std::string(name) + "\"");
    }
    return *found;
}

// Null means the member is absent. A member present with the JSON value null is returned like any
// other, and the type check that follows refuses it.
const Json* DocumentReader::Optional(const Json& object, const char* name) {
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

void DocumentReader::OnlyMembers(const Json& object, const std::string& path,
                                 std::initializer_list<const char*> names) {
    // Callers run this before they fetch members. A misspelt optional member such as "shapes" is
    // thus refused, where otherwise it would count as absent and silently take the default.
    for (const auto& [key, value] : object.items()) {
        bool known = false;
        for (const char* name : names) known = known || key == name;
        if (!known) Refuse(path.empty() ? "document" : path, "unknown member " + Quote(key));
    }
}

int DocumentReader::Integer(const Json& value, const std::string& path) {
    // The parser stores integers without a minus sign as unsigned and negative ones as signed, so
    // each kind has its own range check. It is made in 64 bits, before the cast: 2147483648 is
    // refused, not wrapped.
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT_MAX)) {
            Refuse(path, "integer out of range");
        }
        return static_cast<int>(value.get<std::uint64_t>());
    }
    // A number written with a fraction or exponent, such as 1.0, is a float to the parser and is
    // refused here, as is an integer too long for 64 bits.
    if (!value.is_number_integer()) Refuse(path, "expected an integer");
    const auto number = value.get<std::int64_t>();
    if (number < INT_MIN || number > INT_MAX) Refuse(path, "integer out of range");
    return static_cast<int>(number);
}

CString DocumentReader::Text(const Json& value, const std::string& path) {
    if (!value.is_string()) Refuse(path, "expected a string");
    CString text;
    // The parser has checked the UTF-8 already; this only keeps a fault from passing silently.
    if (!CString::TryFromUtf8(value.get_ref<const std::string&>(), text)) {
        Refuse(path, "text is not valid UTF-8");
    }
    return text;
}

int DocumentReader::ObjectId(const Json& value, const std::string& path) {
    const int id = Integer(value, path);
    // Refusing zero leaves it free for ReadSerial, where it marks a record without an id.
    if (id <= 0) Refuse(path, "expected a positive integer");
    // emplace leaves an existing entry alone, so on a repeat the map still holds the first place,
    // and the message can name both.
    const auto [place, inserted] = m_idPlaces.emplace(id, path);
    if (!inserted) {
        Refuse(path,
               "duplicate object id " + std::to_string(id) + " (also at " + place->second + ")");
    }
    return id;
}

std::unique_ptr<StoreContent> DocumentReader::Read(const Json& document) {
    m_pContent = std::make_unique<StoreContent>();
    Object(document, "", true);
    OnlyMembers(document, "", {"format", "version", "units", "templates", "libraries"});
    const Json& format = Member(document, "", "format");
    // The type is tested first because get_ref throws a library exception on a value that is not a
    // string, and that message would lack the place.
    if (!format.is_string() || format.get_ref<const std::string&>() != kFormat) {
        Refuse("format", "expected \"" + std::string(kFormat) + "\"");
    }
    const int version = Integer(Member(document, "", "version"), "version");
    if (version != kVersion) {
        Refuse("version", "unsupported version " + std::to_string(version) +
                              " (this program reads version " + std::to_string(kVersion) + ")");
    }

    const Json& units = Array(Member(document, "", "units"), "units");
    // Names are compared exactly, unit by unit of their UTF-16 text, so "mm" and "MM" count as
    // two. Symbols may repeat.
    std::unordered_set<std::u16string> unitNames;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::string path = Item("units", i);
        const Json& unit = Object(units[i], path);
        OnlyMembers(unit, path, {"unit", "symbol"});
        const CString name = Text(Member(unit, path, "unit"), Child(path, "unit"));
        const CString symbol = Text(Member(unit, path, "symbol"), Child(path, "symbol"));
        if (!unitNames.insert(name.str()).second) {
            Refuse(Child(path, "unit"), "duplicate unit " + Quote(name.ToUtf8()));
        }
        m_pContent->AddUnit(name, symbol);
    }

    const Json& templates = Array(Member(document, "", "templates"), "templates");
    // Unlike units, template names are not checked for repeats; each entry is passed on in
    // document order.
    for (std::size_t i = 0; i < templates.size(); ++i) {
        m_pContent->AddTemplate(Text(templates[i], Item("templates", i)));
    }

    const Json& libraries = Array(Member(document, "", "libraries"), "libraries");
    for (std::size_t i = 0; i < libraries.size(); ++i) {
        ReadLibrary(libraries[i], Item("libraries", i));
    }

    // New ids wait until every library is read, because an explicit id further down could
    // otherwise collide with one already handed out. The list is in document order, so the records
    // get their ids in that order, and each id is noted before the next is requested.
    for (CKesDPM_DPD_Serial* serial : m_withoutId) {
        const int id = m_pContent->NewObjectId();
        StoreAccess::SetObjectId(*serial, id);
        m_pContent->NoteObjectId(id);
    }
    return std::move(m_pContent);
}

void DocumentReader::ReadLibrary(const Json& value, const std::string& path) {
    const Json& object = Object(value, path);
    OnlyMembers(object, path, {"name", "dpcs", "dpds"});
    const CString name = Text(Member(object, path, "name"), Child(path, "name"));
    // Must run before AddLibrary, or the search would meet the library just added.
    if (m_pContent->FindLibrary(name) != nullptr) {
        Refuse(Child(path, "name"), "duplicate library name " + Quote(name.ToUtf8()));
    }
    CKesDPMLibraryManager& library = *m_pContent->AddLibrary(name);

    const std::string dpcsPath = Child(path, "dpcs");
    const Json& dpcs = Array(Member(object, path, "dpcs"), dpcsPath);
    // Local to this call, so collection names are unique within one library and may recur in
    // another.
    std::unordered_set<std::u16string> dpcNames;
    for (std::size_t i = 0; i < dpcs.size(); ++i) {
        const std::string dpcPath = Item(dpcsPath, i);
        const Json& dpcObject = Object(dpcs[i], dpcPath);
        OnlyMembers(dpcObject, dpcPath, {"name", "includes"});
        const CString dpcName = Text(Member(dpcObject, dpcPath, "name"), Child(dpcPath, "name"));
        if (!dpcNames.insert(dpcName.str()).second) {
            Refuse(Child(dpcPath, "name"), "duplicate collection name " + Quote(dpcName.ToUtf8()));
        }
        CKesDPMDPC& dpc = *m_pContent->AddDPC(library, dpcName);
        const std::string includesPath = Child(dpcPath, "includes");
        const Json& includes = Array(Member(dpcObject, dpcPath, "includes"), includesPath);
        for (std::size_t k = 0; k < includes.size(); ++k) {
            // A collection may name a library that does not exist: that is for its reader.
            m_pContent->AddInclude(dpc, Text(includes[k], Item(includesPath, k)));
        }
    }

    const std::string dpdsPath = Child(path, "dpds");
    const Json& dpds = Array(Member(object, path, "dpds"), dpdsPath);
    for (std::size_t i = 0; i < dpds.size(); ++i) ReadDpd(dpds[i], Item(dpdsPath, i), library);
}

void DocumentReader::ReadDpd(const Json& value, const std::string& path,
                             CKesDPMLibraryManager& library) {
    const Json& object = Object(value, path);
    OnlyMembers(object, path, {"name", "properties", "products", "serials"});
    const CString name = Text(Member(object, path, "name"), Child(path, "name"));
    // Definition names, too, need to be unique only within their library. The scan comes before
    // AddDPD so that the new definition is not compared with itself.
    for (const CKesDPMDPD* existing : StoreAccess::Dpds(library)) {
        if (StoreAccess::Name(*existing) == name) {
            Refuse(Child(path, "name"), "duplicate definition name " + Quote(name.ToUtf8()));
        }
    }
    CKesDPMDPD& dpd = *m_pContent->AddDPD(library, name);

    const std::string propertiesPath = Child(path, "properties");
    const Json& properties = Array(Member(object, path, "properties"), propertiesPath);
    for (std::size_t i = 0; i < properties.size(); ++i) {
        const std::string p = Item(propertiesPath, i);
        const Json& property = Object(properties[i], p);
        // All five members are required below; a text with nothing to say is given as an empty
        // string, not left out.
        OnlyMembers(property, p, {"id", "alias", "param", "unit", "default"});
        const int id = ObjectId(Member(property, p, "id"), Child(p, "id"));
        const CString alias = Text(Member(property, p, "alias"), Child(p, "alias"));
        const CString param = Text(Member(property, p, "param"), Child(p, "param"));
        const CString unit = Text(Member(property, p, "unit"), Child(p, "unit"));
        const CString defValue = Text(Member(property, p, "default"), Child(p, "default"));
        m_pContent->AddProperty(dpd, id, alias, param, unit, defValue);
    }

    const std::string productsPath = Child(path, "products");
    const Json& products = Array(Member(object, path, "products"), productsPath);
    for (std::size_t i = 0; i < products.size(); ++i) {
        const std::string p = Item(productsPath, i);
        const Json& product = Object(products[i], p);
        OnlyMembers(product, p, {"id"});
        m_pContent->AddProduct(dpd, ObjectId(Member(product, p, "id"), Child(p, "id")));
    }

    const std::string serialsPath = Child(path, "serials");
    const Json& serials = Array(Member(object, path, "serials"), serialsPath);
    // The number of records is known, so the list need not grow step by step while they are added.
    StoreAccess::Serials(dpd).reserve(serials.size());
    for (std::size_t i = 0; i < serials.size(); ++i)
        ReadSerial(serials[i], Item(serialsPath, i), dpd);
}

// A column key is a column number written the one way a dump writes it.
bool ParseColumn(const std::string& key, int& column) {
    // Index of the first digit: 1 after a minus sign, otherwise 0.
    std::size_t i = key.empty() || key[0] != '-' ? 0 : 1;
    // Refuses "", "-", "007", "-0" and "-05", while "0" passes. With one spelling per number, two
    // different keys can never mean the same column.
    if (i >= key.size() || (key[i] == '0' && key.size() > i + 1) || (i == 1 && key[1] == '0')) {
        return false;
    }
    long long value = 0;
    for (; i < key.size(); ++i) {
        if (key[i] < '0' || key[i] > '9') return false;
        value = value * 10 + (key[i] - '0');
        // Checked after each digit, so the value cannot overflow however long the key is. The
        // limit is one above INT_MAX because the sign is applied later: "-2147483648" needs
        // 2147483648 to get through.
        if (value > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (key[0] == '-') value = -value;
    // Catches the positive 2147483648 that the loop let pass.
    if (value < INT_MIN || value > INT_MAX) return false;
    column = static_cast<int>(value);
    return true;
}

void DocumentReader::ReadSerial(const Json& value, const std::string& path, CKesDPMDPD& dpd) {
    const Json& object = Object(value, path);
    OnlyMembers(object, path, {"id", "guid", "product", "shape", "image", "values"});
    const Json* idValue = Optional(object, "id");
    // Zero stands for "no id given"; ObjectId never returns it.
    const int id = idValue != nullptr ? ObjectId(*idValue, Child(path, "id")) : 0;
    const Json* guidValue = Optional(object, "guid");
    // Without a guid the record gets a fresh one; an empty or repeated guid is data.
    std::u16string guid =
        guidValue != nullptr ? Text(*guidValue, Child(path, "guid")).str() : NewGuid();
    // Any int is accepted here, negative ones included, unlike an object id.
    const int product = Integer(Member(object, path, "product"), Child(path, "product"));
    // An absent shape or image becomes 0, and the dump then writes that 0 out.
    const Json* shapeValue = Optional(object, "shape");
    const int shape = shapeValue != nullptr ? Integer(*shapeValue, Child(path, "shape")) : 0;
    const Json* imageValue = Optional(object, "image");
    const int image = imageValue != nullptr ? Integer(*imageValue, Child(path, "image")) : 0;

    const std::string valuesPath = Child(path, "values");
    const Json& values = Object(Member(object, path, "values"), valuesPath);
    CKesDPM_DPD_Serial* serial = m_pContent->MakeSerial(id);
    StoreAccess::SetIds(*serial, product, shape, image);
    // The values are joined into one text, and each slot keeps its column and the offset where its
    // value ends; it begins where the one before ended. With "ab", "" and "cde" the text is
    // "abcde" and the ends are 2, 2 and 5, equal ends marking the empty value. Offsets count
    // UTF-16 units, not bytes.
    std::vector<ValueBlock::Slot> slots;
    std::u16string text;
    slots.reserve(values.size());
    for (const auto& [key, textValue] : values.items()) {
        const std::string place = valuesPath + "[" + Quote(key) + "]";
        int column = 0;
        if (!ParseColumn(key, column)) Refuse(place, "a column key must be a decimal integer");
        text += Text(textValue, place).str();
        slots.push_back({column, static_cast<std::uint32_t>(text.size())});
    }
    // Made only now, when both sizes are final and no check on the values is left that could
    // throw.
    ValueBlock* block = ValueBlock::Make(guid, static_cast<std::uint32_t>(slots.size()),
                                         static_cast<std::uint32_t>(text.size()));
    std::copy(slots.begin(), slots.end(), block->Slots());
    std::copy(text.begin(), text.end(), block->Text());
    StoreAccess::SetValues(*serial, block);
    // The id is still zero, so Read must see the record again once all explicit ids are known.
    if (id == 0) m_withoutId.push_back(serial);
    StoreAccess::Serials(dpd).push_back(serial);
    StoreAccess::SetOwner(*serial, dpd);
}

std::string Utf8(const CString& text) { return text.ToUtf8(); }

}  // namespace

// Works in up to three stages: duplicate names, JSON syntax, then the meaning of the document. The
// first stage that fails sets the error and ends the call; on success the error string is left
// untouched.
std::unique_ptr<StoreContent> ParseStoreDocument(std::string_view json, std::string& error,
                                                 bool bUniqueKeys) {
    Json document;
    try {
        // This reads the whole text one extra time, which is why it runs only on request. It has
        // to come before the parse, since the finished tree no longer shows that a name was
        // repeated.
        if (bUniqueKeys) {
            DuplicateKeyFinder finder;
            Json::sax_parse(json.begin(), json.end(), &finder);
            if (!finder.Problem().empty()) {
                error = finder.Problem();
                return nullptr;
            }
        }
        document = Json::parse(json.begin(), json.end());
    } catch (const Json::exception& e) {  // parse_error, or out_of_range for a number too large
        std::string what = e.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 2: ..."
        if (const auto end = what.find("] ");
            what.rfind("[json.exception", 0) == 0 && end != std::string::npos) {
            what.erase(0, end + 2);
        }
        // The parser quotes what it last read, bytes that are not UTF-8 included.
        error = "document: not valid JSON: " + CString::FromUtf8(what).ToUtf8();
        return nullptr;
    }
    // Kept apart from the block above because the text is valid JSON by now, and a fault here must
    // not be reported as a syntax error.
    try {
        DocumentReader reader;
        return reader.Read(document);
    } catch (const DocumentError& e) {
        error = e.message;
    } catch (const Json::exception& e) {
        // The reader tests types before it takes values, so this is a fallback for what the
        // library itself may still throw; it can name no exact place.
        error = std::string("document: ") + e.what();
    }
    return nullptr;
}

// Builds the tree from the inside out: each object or array is filled completely and then moved
// into its parent, which avoids copying whole subtrees. Members appear in the order they are
// assigned here; the reader looks them up by name and does not depend on it.
std::string DumpStoreDocument(const StoreContent& content) {
    Json document;
    document["format"] = kFormat;
    document["version"] = kVersion;
    // Created as an array from the start, here and for the other lists, because an untouched Json
    // is null: an empty list would be written as null, which the reader refuses.
    Json units = Json::array();
    for (const CKesDPM_DPOUNIT_Unit* unit : StoreAccess::Units(*content.UnitDPO())) {
        Json item;
        item["unit"] = Utf8(StoreAccess::UnitName(*unit));
        item["symbol"] = Utf8(StoreAccess::Symbol(*unit));
        units.push_back(std::move(item));
    }
    document["units"] = std::move(units);
    Json templates = Json::array();
    for (const CString& name : StoreAccess::TemplateNames(*content.Templates())) {
        templates.push_back(Utf8(name));
    }
    document["templates"] = std::move(templates);

    Json libraries = Json::array();
    for (const auto& library : content.Libraries()) {
        Json lib;
        lib["name"] = Utf8(StoreAccess::Name(*library));
        Json dpcs = Json::array();
        for (const CKesDPMDPC* dpc : StoreAccess::Dpcs(*library)) {
            Json item;
            item["name"] = Utf8(StoreAccess::Name(*dpc));
            Json includes = Json::array();
            for (const CKesDPM_DPC_Include* include : StoreAccess::Includes(*dpc)) {
                includes.push_back(Utf8(StoreAccess::LibraryName(*include)));
            }
            item["includes"] = std::move(includes);
            dpcs.push_back(std::move(item));
        }
        lib["dpcs"] = std::move(dpcs);
        Json dpds = Json::array();
        for (const CKesDPMDPD* dpd : StoreAccess::Dpds(*library)) {
            Json item;
            item["name"] = Utf8(StoreAccess::Name(*dpd));
            Json properties = Json::array();
            for (const CKesDPM_DPD_Property* p : StoreAccess::Properties(*dpd)) {
                Json property;
                property["id"] = p->GetObjectId();
                property["alias"] = Utf8(StoreAccess::PropertyAlias(*p));
                property["param"] = Utf8(StoreAccess::ParamAlias(*p));
                property["unit"] = Utf8(StoreAccess::Unit(*p));
                property["default"] = Utf8(StoreAccess::DefValue(*p));
                properties.push_back(std::move(property));
            }
            item["properties"] = std::move(properties);
            Json products = Json::array();
            for (const CKesDPM_DPD_Product* p : StoreAccess::Products(*dpd)) {
                Json product;
                product["id"] = p->GetObjectId();
                products.push_back(std::move(product));
            }
            item["products"] = std::move(products);
            Json serials = Json::array();
            for (const CKesDPM_DPD_Serial* s : StoreAccess::Serials(*dpd)) {
                Json serial;
                // Written for each record, even if the document it came from had none, so that
                // reading the dump gives the record the same id again. The same holds for the
                // guid.
                serial["id"] = s->GetObjectId();
                serial["guid"] = Utf8(CString(StoreAccess::Guid(*s)));
                serial["product"] = s->GetProductId();
                serial["shape"] = s->GetShapeId();
                serial["image"] = s->GetImageId();
                // An object from the start, so that a record without a value block is written with
                // {} and not null.
                Json values = Json::object();
                if (const ValueBlock* block = StoreAccess::Values(*s)) {
                    for (std::uint32_t i = 0; i < block->Count(); ++i) {
                        // to_string yields the one spelling ParseColumn accepts: no leading zeros,
                        // and a minus sign only for negative columns.
                        values[std::to_string(block->Slots()[i].column)] =
                            Utf8(CString(block->ValueAt(i)));
                    }
                }
                serial["values"] = std::move(values);
                serials.push_back(std::move(serial));
            }
            item["serials"] = std::move(serials);
            dpds.push_back(std::move(item));
        }
        lib["dpds"] = std::move(dpds);
        libraries.push_back(std::move(lib));
    }
    document["libraries"] = std::move(libraries);
    // Indents by two spaces and leaves non-ASCII text unescaped. With the replace handler, bytes
    // that are not valid UTF-8 become the replacement character; the default handler would throw
    // instead.
    return document.dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace kesdpm
