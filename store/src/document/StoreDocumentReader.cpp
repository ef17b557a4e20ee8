// The store document's reader: checks the whole document and builds the store's content
// from it, refusing the first fault with its place. The text is parsed once: the records and
// history entries are checked and made one at a time as they come, the rest stays as a small
// tree that is checked after, in the same order as ever, so that a document with several
// faults is refused for the same one.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <initializer_list>
#include <istream>

#include "ContentCheck.h"
#include "document/DocumentFileBuffer.h"
#include "document/DuplicateKeyFinder.h"
#include "document/RecordStreamer.h"
#include "Guid.h"
#include "HistoryCodec.h"
#include "document/StoreDocument.h"
#include "document/StoreDocumentFormat.h"
#include "ValueBlock.h"

namespace kesdpm {
namespace {

using docformat::DocumentFileBuffer;
using docformat::DuplicateKeyFinder;
using docformat::Json;
using docformat::kFormat;
using docformat::kVersion;
using docformat::Quote;
using docformat::RecordStreamer;

// Thrown inside this file only: the first fault found, with its place.
struct DocumentError {
    std::string message;
};

// Never returns, and the callers rely on it: Member, for one, dereferences its iterator right
// after the check that calls this.
[[noreturn]] void Refuse(const std::string& path, const std::string& what) {
    throw DocumentError{path + ": " + what};
}

// Item("units", 2) gives "units[2]", counting from 0 as in the document's arrays.
std::string Item(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

// The root has an empty path, so its member is named "format" and not ".format"; deeper ones are
// joined with a dot, as in "units[2].symbol".
std::string Child(const std::string& path, const char* name) {
    return path.empty() ? std::string(name) : path + "." + name;
}

// Works in two phases. While the text is parsed, OnElement checks the elements of the long lists
// and keeps them by list number; after the parse, Read walks the skeleton once and fetches each
// list where its number stands. Read gives the content away, so a reader serves one document.
class DocumentReader {
public:
    DocumentReader() : m_pContent(std::make_unique<StoreContent>()) {}
    // An element of a long list as the parser completes it: checked and made now, taken
    // into the content when Read comes to its list.
    void OnElement(RecordStreamer::ListKind kind, std::size_t list, const std::string& path,
                   const Json& element);
    std::unique_ptr<StoreContent> Read(const Json& skeleton);

private:
    // A value block is given back with Release and not with delete. Held this way, the blocks of
    // records that never reach a definition, because the document is refused, are released along
    // with the list.
    struct ReleaseBlock {
        void operator()(ValueBlock* block) const { block->Release(); }
    };
    // A record checked and made but not yet in its definition.
    struct PreparedSerial {
        // 0 stands for a record that came without an id; ObjectId refuses 0, so no id from the
        // document can be mistaken for it.
        int id = 0;
        int product = 0;
        int shape = 0;
        int image = 0;
        std::unique_ptr<ValueBlock, ReleaseBlock> values;
    };
    // What has been made of one long list. The list's kind decides which of the two vectors is
    // filled; the other stays empty.
    struct StreamedList {
        std::vector<PreparedSerial> serials;
        std::vector<CKesDPMHistoryEntry> history;
        std::string fault;  // the first element's that failed; the elements after are not kept
    };

    const Json& Object(const Json& value, const std::string& path, bool isRoot = false);
    const Json& Array(const Json& value, const std::string& path);
    // A member that must be there, and no member that the format does not know.
    const Json& Member(const Json& object, const std::string& path, const char* name);
    // Null means that the member is absent. A member present with the JSON value null is returned
    // like any other, and the type check that follows refuses it.
    const Json* Optional(const Json& object, const char* name);
    void OnlyMembers(const Json& object, const std::string& path,
                     std::initializer_list<const char*> names);
    int Integer(const Json& value, const std::string& path);
    CString Text(const Json& value, const std::string& path);
    int ObjectId(const Json& value, const std::string& path);

    void ReadLibrary(const Json& value, const std::string& path);
    CKesDPMHistoryEntry ReadHistoryEntry(const Json& value, const std::string& path);
    void ReadDpd(const Json& value, const std::string& path, CKesDPMLibraryManager& library);
    PreparedSerial ReadSerial(const Json& value, const std::string& path);
    // The list that stands in the skeleton's array at `value`, once it is known to be one.
    StreamedList& Streamed(const Json& value);

    std::unique_ptr<StoreContent> m_pContent;
    std::vector<CKesDPM_DPD_Serial*> m_withoutId;  // records that get an id at the end
    // Indexed by the number the streamer gave the list, the same number that stands in the
    // skeleton.
    std::vector<StreamedList> m_lists;
};

void DocumentReader::OnElement(RecordStreamer::ListKind kind, std::size_t list,
                               const std::string& path, const Json& element) {
    if (list >= m_lists.size()) m_lists.resize(list + 1);
    StreamedList& streamed = m_lists[list];
    // After the first fault the document is bound to be refused if Read gets this far, so the rest
    // of the list is neither checked nor stored.
    if (!streamed.fault.empty()) return;
    // A fault is stored here and not thrown through the parser. Read can then report an earlier
    // fault in its own order, say one in "units", even when the bad record was parsed first.
    // ParseInPasses also has no handler for DocumentError around the parse, and would report a
    // Json::exception from here as invalid JSON.
    try {
        if (kind == RecordStreamer::ListKind::Serials) {
            streamed.serials.push_back(ReadSerial(element, path));
        } else {
            streamed.history.push_back(ReadHistoryEntry(element, path));
        }
    } catch (const DocumentError& e) {
        streamed.fault = e.message;
    } catch (const Json::exception& e) {
        streamed.fault = std::string("document: ") + e.what();
    }
}

// The array in the skeleton has one item, the list's number: [4] leads to m_lists[4]. The
// reference holds until m_lists grows again, so a caller must be done with it before it asks for
// another list.
DocumentReader::StreamedList& DocumentReader::Streamed(const Json& value) {
    const auto list = value.at(0).get<std::size_t>();
    // OnElement is never called for a list without elements, so its entry may not exist yet;
    // growing here makes it an empty list without a fault.
    if (list >= m_lists.size()) m_lists.resize(list + 1);
    return m_lists[list];
}

const Json& DocumentReader::Object(const Json& value, const std::string& path, bool isRoot) {
    if (!value.is_object()) Refuse(isRoot ? "document" : path, "expected an object");
    return value;
}

const Json& DocumentReader::Array(const Json& value, const std::string& path) {
    if (!value.is_array()) Refuse(path, "expected an array");
    return value;
}

// The reference points into the given object and lives as long as that does. A fault names the
// object that lacks the member, not the member's own path, since there is no such place.
const Json& DocumentReader::Member(const Json& object, const std::string& path, const char* name) {
    const auto found = object.find(name);
    if (found == object.end()) {
        Refuse(path.empty() ? "document" : path, "missing member \"" + std::string(name) + "\"");
    }
    return *found;
}

const Json* DocumentReader::Optional(const Json& object, const char* name) {
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

// Callers run this before they look for their members, so an unknown member is reported ahead of a
// missing or wrong one. Since Json keeps the document's order, the first unknown member in the
// text is the one named.
void DocumentReader::OnlyMembers(const Json& object, const std::string& path,
                                 std::initializer_list<const char*> names) {
    for (const auto& [key, value] : object.items()) {
        bool known = false;
        for (const char* name : names) known = known || key == name;
        if (!known) Refuse(path.empty() ? "document" : path, "unknown member " + Quote(key));
    }
}

// Accepts whole numbers that fit an int. The parser keeps 5 as unsigned, -5 as signed and 5.0 as a
// float, so 5.0 is refused as not being an integer.
int DocumentReader::Integer(const Json& value, const std::string& path) {
    if (value.is_number_unsigned()) {
        // Compared in 64 bits before the cast, so that 2147483648 is refused here and does not
        // wrap to a negative int.
        if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT_MAX)) {
            Refuse(path, "integer out of range");
        }
        return static_cast<int>(value.get<std::uint64_t>());
    }
    if (!value.is_number_integer()) Refuse(path, "expected an integer");
    // Only negative numbers are expected here, as the unsigned branch has returned: -2147483648
    // passes and -2147483649 is out of range.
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

// Ids start at 1. Keeping 0 out matters beyond the message, because ReadSerial uses 0 for a record
// that has no id.
int DocumentReader::ObjectId(const Json& value, const std::string& path) {
    const int id = Integer(value, path);
    if (id <= 0) Refuse(path, "expected a positive integer");
    return id;
}

// The order of the checks decides which of several faults is reported: unknown root members,
// format, version, units, templates, libraries, history, and last the faults that only the whole
// content shows. Moving a step changes the message for a document with more than one fault.
std::unique_ptr<StoreContent> DocumentReader::Read(const Json& document) {
    Object(document, "", true);
    OnlyMembers(document, "", {"format", "version", "units", "templates", "libraries", "history"});
    const Json& format = Member(document, "", "format");
    // The type is tested first because get_ref throws a Json::exception on a value that is not a
    // string, and the message would then lack the place.
    if (!format.is_string() || format.get_ref<const std::string&>() != kFormat) {
        Refuse("format", "expected \"" + std::string(kFormat) + "\"");
    }
    const int version = Integer(Member(document, "", "version"), "version");
    if (version != kVersion) {
        Refuse("version", "unsupported version " + std::to_string(version) +
                              " (this program reads version " + std::to_string(kVersion) + ")");
    }

    const Json& units = Array(Member(document, "", "units"), "units");
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::string path = Item("units", i);
        const Json& unit = Object(units[i], path);
        OnlyMembers(unit, path, {"unit", "symbol"});
        // Both texts are read into constants before the call. C++ leaves the order in which
        // arguments are evaluated open, so reading them inside the call could change which fault
        // is found first.
        const CString name = Text(Member(unit, path, "unit"), Child(path, "unit"));
        const CString symbol = Text(Member(unit, path, "symbol"), Child(path, "symbol"));
        m_pContent->AddUnit(name, symbol);
    }

    const Json& templates = Array(Member(document, "", "templates"), "templates");
    for (std::size_t i = 0; i < templates.size(); ++i) {
        m_pContent->AddTemplate(Text(templates[i], Item("templates", i)));
    }

    const Json& libraries = Array(Member(document, "", "libraries"), "libraries");
    for (std::size_t i = 0; i < libraries.size(); ++i) {
        ReadLibrary(libraries[i], Item("libraries", i));
    }

    // An empty "history" still sets the flag, so a document with an empty history can be told from
    // one that has no such member.
    if (const Json* history = Optional(document, "history")) {
        Array(*history, "history");
        m_pContent->m_bHasLoadedHistory = true;
        StreamedList& entries = Streamed(*history);
        // The stored message already begins with its place, so it is thrown as it is; Refuse would
        // put a second path in front.
        if (!entries.fault.empty()) throw DocumentError{entries.fault};
        m_pContent->m_loadedHistory = std::move(entries.history);
    }

    // Ids are handed out only now, when the ids that the document itself gives have been read.
    // Given out earlier, a new id could turn up again on a later record. Each one is noted before
    // the next is asked for, and the records get theirs in the order ReadDpd met them.
    for (CKesDPM_DPD_Serial* serial : m_withoutId) {
        const int id = m_pContent->NewObjectId();
        StoreAccess::SetObjectId(*serial, id);
        m_pContent->NoteObjectId(id);
    }
    // Unique ids and names are checked as every reader checks them, once the whole is read.
    if (std::string fault = FindContentFault(*m_pContent); !fault.empty()) {
        throw DocumentError{std::move(fault)};
    }
    // A member is not moved by a plain return, so the move is written out. The reader has no
    // content after this.
    return std::move(m_pContent);
}

// Runs during the parse, from OnElement, and touches neither the content nor the other lists. What
// it throws becomes the fault of the history list.
CKesDPMHistoryEntry DocumentReader::ReadHistoryEntry(const Json& value, const std::string& path) {
    const Json& object = Object(value, path);
    OnlyMembers(object, path, {"revision", "time", "who", "action", "guid", "what"});
    CKesDPMHistoryEntry entry;
    entry.revision = Integer(Member(object, path, "revision"), Child(path, "revision"));
    if (entry.revision <= 0) Refuse(Child(path, "revision"), "expected a positive integer");
    const CString time = Text(Member(object, path, "time"), Child(path, "time"));
    if (!NormalizeHistoryTime(time.ToUtf8(), entry.time))
        Refuse(Child(path, "time"), "expected a time such as \"2027-01-03T06:24:47Z\"");
    entry.who = Text(Member(object, path, "who"), Child(path, "who"));
    const CString action = Text(Member(object, path, "action"), Child(path, "action"));
    if (!HistoryActionFromName(action.ToUtf8(), entry.action))
        Refuse(Child(path, "action"), "unknown action " + Quote(action.ToUtf8()));
    entry.guid = Text(Member(object, path, "guid"), Child(path, "guid"));
    const Json& what = Object(Member(object, path, "what"), Child(path, "what"));
    // The decoder takes text, so the parsed object is turned back into compact JSON. Its members
    // keep the order the document gave them, because Json is the ordered kind.
    if (!DecodeHistoryWhat(what.dump(), entry))
        Refuse(Child(path, "what"), "expected changes and a state as dump writes them");
    return entry;
}

// The library is added before its parts are checked. When a later part is refused, the unfinished
// content is dropped with the reader and the caller gets null.
void DocumentReader::ReadLibrary(const Json& value, const std::string& path) {
    const Json& object = Object(value, path);
    OnlyMembers(object, path, {"name", "dpcs", "dpds"});
    const CString name = Text(Member(object, path, "name"), Child(path, "name"));
    CKesDPMLibraryManager& library = *m_pContent->AddLibrary(name);

    const std::string dpcsPath = Child(path, "dpcs");
    // Collections are read before definitions whichever comes first in the text, so a fault in
    // "dpcs" is reported ahead of one in "dpds".
    const Json& dpcs = Array(Member(object, path, "dpcs"), dpcsPath);
    for (std::size_t i = 0; i < dpcs.size(); ++i) {
        const std::string dpcPath = Item(dpcsPath, i);
        const Json& dpcObject = Object(dpcs[i], dpcPath);
        OnlyMembers(dpcObject, dpcPath, {"name", "includes"});
        const CString dpcName = Text(Member(dpcObject, dpcPath, "name"), Child(dpcPath, "name"));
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

// Reads the small parts from the skeleton, then attaches the records that were made during the
// parse. A record's fault therefore comes out only after the definition's name, properties and
// products have passed.
void DocumentReader::ReadDpd(const Json& value, const std::string& path,
                             CKesDPMLibraryManager& library) {
    const Json& object = Object(value, path);
    OnlyMembers(object, path, {"name", "properties", "products", "serials"});
    const CString name = Text(Member(object, path, "name"), Child(path, "name"));
    CKesDPMDPD& dpd = *m_pContent->AddDPD(library, name);

    const std::string propertiesPath = Child(path, "properties");
    const Json& properties = Array(Member(object, path, "properties"), propertiesPath);
    for (std::size_t i = 0; i < properties.size(); ++i) {
        const std::string p = Item(propertiesPath, i);
        const Json& property = Object(properties[i], p);
        OnlyMembers(property, p, {"id", "alias", "param", "unit", "default"});
        // The five values are read in this fixed order before the call, so that the first faulty
        // one is reported whatever order the compiler gives arguments.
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
    // Array must pass before Streamed runs, since Streamed reads item 0 without looking at the
    // type: an object or a string under "serials" is refused here with its path.
    StreamedList& serials = Streamed(Array(Member(object, path, "serials"), serialsPath));
    if (!serials.fault.empty()) throw DocumentError{serials.fault};
    StoreAccess::Serials(dpd).reserve(serials.serials.size());
    for (PreparedSerial& prepared : serials.serials) {
        CKesDPM_DPD_Serial* serial = m_pContent->MakeSerial(prepared.id);
        StoreAccess::SetIds(*serial, prepared.product, prepared.shape, prepared.image);
        // release ends the unique pointer's hold on the block, so the bare pointer has to go
        // straight to the record; nothing may come between the two.
        StoreAccess::SetValues(*serial, prepared.values.release());
        // Only remembered here: Read gives these records their ids once the libraries have been
        // read.
        if (prepared.id == 0) m_withoutId.push_back(serial);
        StoreAccess::Serials(dpd).push_back(serial);
        StoreAccess::SetOwner(*serial, dpd);
    }
    // Swapping with an empty vector frees the memory, where clear would keep the capacity. Without
    // it the prepared lists of the definitions already read would stay allocated until the whole
    // document is done.
    std::vector<PreparedSerial>().swap(serials.serials);
}

// A column key is a column number written the one way a dump writes it.
bool ParseColumn(const std::string& key, int& column) {
    // The index of the first digit: 1 after a minus sign, otherwise 0.
    std::size_t i = key.empty() || key[0] != '-' ? 0 : 1;
    // Refuses the empty key, a lone "-", leading zeros as in "07" or "-05", and "-0"; plain "0"
    // passes. With one spelling for each number, two different keys in a record cannot mean the
    // same column.
    if (i >= key.size() || (key[i] == '0' && key.size() > i + 1) || (i == 1 && key[1] == '0')) {
        return false;
    }
    long long value = 0;
    for (; i < key.size(); ++i) {
        if (key[i] < '0' || key[i] > '9') return false;
        value = value * 10 + (key[i] - '0');
        // Checked after each digit, so a key of any length stops long before value could overflow.
        // The bound is one above INT_MAX to let the digits of "-2147483648" through; the same
        // digits without the sign are refused by the range check below.
        if (value > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (key[0] == '-') value = -value;
    if (value < INT_MIN || value > INT_MAX) return false;
    column = static_cast<int>(value);
    return true;
}

// Makes the parts of a record but no record yet: at this point of the parse its definition has not
// been read. ReadDpd does the rest. Nothing is added to the content here, so a throw leaves
// nothing to undo there.
DocumentReader::PreparedSerial DocumentReader::ReadSerial(const Json& value,
                                                          const std::string& path) {
    const Json& object = Object(value, path);
    OnlyMembers(object, path, {"id", "guid", "product", "shape", "image", "values"});
    const Json* idValue = Optional(object, "id");
    const int id = idValue != nullptr ? ObjectId(*idValue, Child(path, "id")) : 0;
    const Json* guidValue = Optional(object, "guid");
    // Without a guid the record gets a fresh one; an empty or repeated guid is data.
    std::u16string guid =
        guidValue != nullptr ? Text(*guidValue, Child(path, "guid")).str() : NewGuid();
    const int product = Integer(Member(object, path, "product"), Child(path, "product"));
    const Json* shapeValue = Optional(object, "shape");
    // A missing shape or image counts as 0, whereas a missing product is refused.
    const int shape = shapeValue != nullptr ? Integer(*shapeValue, Child(path, "shape")) : 0;
    const Json* imageValue = Optional(object, "image");
    const int image = imageValue != nullptr ? Integer(*imageValue, Child(path, "image")) : 0;

    const std::string valuesPath = Child(path, "values");
    const Json& values = Object(Member(object, path, "values"), valuesPath);
    // The values are laid end to end in one text, and each slot holds a column and where its value
    // ends, counted in UTF-16 units. {"3": "ab", "7": "c"} gives the text "abc" with the slots {3,
    // 2} and {7, 3}: the second value runs from 2 to 3. An empty value ends where the one before
    // it ends.
    std::vector<ValueBlock::Slot> slots;
    std::u16string text;
    slots.reserve(values.size());
    for (const auto& [key, textValue] : values.items()) {
        const std::string place = valuesPath + "[" + Quote(key) + "]";
        int column = 0;
        if (!ParseColumn(key, column)) Refuse(place, "a column key must be a decimal integer");
        text += Text(textValue, place).str();
        // Must follow the append, since the size of the text so far is the end of this value.
        slots.push_back({column, static_cast<std::uint32_t>(text.size())});
    }
    // Make is told the length of the text but not the text itself, which is copied in below.
    ValueBlock* block = ValueBlock::Make(guid, static_cast<std::uint32_t>(slots.size()),
                                         static_cast<std::uint32_t>(text.size()),
                                         [&slots](std::uint32_t i) { return slots[i]; });
    // The block is put under its owner before anything else is done with it, so that it is
    // released on whichever way it leaves.
    PreparedSerial prepared{id, product, shape, image,
                            std::unique_ptr<ValueBlock, ReleaseBlock>(block)};
    std::copy(text.begin(), text.end(), block->Text());
    return prepared;
}

// The parser takes a NUL byte for the end of its input, so that whatever follows one would
// pass unread; JSON text holds none anywhere. Fed the text in pieces, in order.
class NulFinder {
public:
    // False once a NUL byte has come.
    bool Feed(const char* text, std::size_t size) {
        // Only the bytes before the NUL, or the whole piece when there is none, count towards the
        // place. Line and column carry over from piece to piece, so a line may be split between
        // two pieces.
        const void* nul = std::memchr(text, '\0', size);
        const std::size_t before =
            nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : size;
        const std::size_t lines = static_cast<std::size_t>(std::count(text, text + before, '\n'));
        if (lines == 0) {
            m_column += before;
        } else {
            m_line += lines;
            const void* lastBreak = memrchr(text, '\n', before);
            m_column =
                before - static_cast<std::size_t>(static_cast<const char*>(lastBreak) - text);
        }
        return nul == nullptr;
    }
    // Names the NUL's place only after Feed has returned false; before that, line and column are
    // just where the text so far ends.
    std::string Fault() const {
        return "document: not valid JSON: a NUL byte at line " + std::to_string(m_line) +
               ", column " + std::to_string(m_column);
    }

private:
    std::size_t m_line = 1;
    std::size_t m_column = 1;
};

// The parser's passes over the text: `pass(sax)` runs one from the text's start and gives
// why the text could not be read, or nothing.
template <typename Pass>
std::unique_ptr<StoreContent> ParseInPasses(const Pass& pass, std::string& error,
                                            bool bUniqueKeys) {
    // Declared outside the parse's block because both outlive it: the streamer fills the skeleton
    // and feeds the reader, and Read needs the two together afterwards.
    DocumentReader reader;
    Json skeleton;
    std::string parseError;
    try {
        // A pass of its own, ahead of the building one: in the finished tree a repeated member has
        // already been reduced to its last value, and the repetition can no longer be seen.
        if (bUniqueKeys) {
            DuplicateKeyFinder finder;
            // Asked before the finder's own result. To the parser a failed read looks like the end
            // of the text, so its complaint would blame the JSON for what was a read error.
            if (std::string unread = pass(finder); !unread.empty()) {
                error = "document: cannot be read: " + unread;
                return nullptr;
            }
            if (!finder.Problem().empty()) {
                error = finder.Problem();
                return nullptr;
            }
        }
        RecordStreamer streamer(skeleton, [&reader](RecordStreamer::ListKind kind, std::size_t list,
                                                    std::size_t /*index*/, const std::string& path,
                                                    const Json& element) {
            reader.OnElement(kind, list, path, element);
        });
        if (std::string unread = pass(streamer); !unread.empty()) {
            error = "document: cannot be read: " + unread;
            return nullptr;
        }
        // Copied out because the streamer ends with this block.
        parseError = streamer.ParseError();
    } catch (const Json::exception& e) {  // out_of_range for a number too large, and the like
        parseError = e.what();
    }
    // Invalid JSON is reported before any fault that OnElement stored, even one that stands
    // earlier in the text, since Read is not reached.
    if (!parseError.empty()) {
        std::string what = std::move(parseError);
        // "[json.exception.parse_error.101] parse error at line 1, column 2: ..."
        if (const auto end = what.find("] ");
            what.rfind("[json.exception", 0) == 0 && end != std::string::npos) {
            what.erase(0, end + 2);
        }
        // The parser quotes what it last read, bytes that are not UTF-8 included.
        error = "document: not valid JSON: " + CString::FromUtf8(what).ToUtf8();
        return nullptr;
    }
    try {
        return reader.Read(skeleton);
    } catch (const DocumentError& e) {
        error = e.message;
    } catch (const Json::exception& e) {
        error = std::string("document: ") + e.what();
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<StoreContent> ParseStoreDocument(std::string_view json, std::string& error,
                                                 bool bUniqueKeys) {
    // Comes before any parsing, because the parser would stop at the NUL and could accept the part
    // in front of it as a complete document.
    if (NulFinder nul; !nul.Feed(json.data(), json.size())) {
        error = nul.Fault();
        return nullptr;
    }
    return ParseInPasses(
        [json](nlohmann::json_sax<Json>& sax) {
            // The result of sax_parse is not used: the handler keeps the parser's message. A text
            // in memory cannot fail to be read, hence the empty string.
            Json::sax_parse(json.begin(), json.end(), &sax);
            return std::string();
        },
        error, bUniqueKeys);
}

std::unique_ptr<StoreContent> ParseStoreDocumentFile(int fd, std::string& error, bool bUniqueKeys) {
    // Moving by 0 from the current place only asks for the offset. It fails on a descriptor that
    // cannot seek, such as a pipe, which could not be read several times over anyway.
    const off_t start = lseek(fd, 0, SEEK_CUR);
    if (start < 0) {
        error = "document: cannot be read: " + std::string(std::strerror(errno));
        return nullptr;
    }
    {
        DocumentFileBuffer text(fd, start);
        NulFinder nul;
        // An empty piece means the end of the file or a failed read; ReadError, asked after the
        // loop, tells which.
        for (std::string_view piece = text.TakePiece(); !piece.empty(); piece = text.TakePiece()) {
            if (!nul.Feed(piece.data(), piece.size())) {
                error = nul.Fault();
                return nullptr;
            }
        }
        if (!text.ReadError().empty()) {
            error = "document: cannot be read: " + text.ReadError();
            return nullptr;
        }
    }
    return ParseInPasses(
        [fd, start](nlohmann::json_sax<Json>& sax) {
            // A new buffer for each pass, so that each begins again at the offset found at the
            // start.
            DocumentFileBuffer text(fd, start);
            std::istream in(&text);
            Json::sax_parse(in, &sax);
            // Handed back so that ParseInPasses can tell a failed read from a text that really
            // ends early.
            return text.ReadError();
        },
        error, bUniqueKeys);
}

}  // namespace kesdpm
