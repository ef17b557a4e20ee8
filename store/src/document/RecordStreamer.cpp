/*
 * Splits a parse into a skeleton tree and a stream of list elements, so that the long lists never
 * stand in memory whole. Events go to the skeleton's parser until a value begins directly inside a
 * history or serials list; then a second parser builds that element alone, and the sink gets it
 * when it is complete. m_frames follows only the containers outside elements, and m_elementDepth
 * the nesting within one.
 */
#include "document/RecordStreamer.h"

namespace kesdpm::docformat {

RecordStreamer::RecordStreamer(Json& skeleton, ElementSink sink)
    : m_pSkeleton(std::make_unique<DomParser>(skeleton, true)), m_sink(std::move(sink)) {}

RecordStreamer::~RecordStreamer() = default;

// Asked before the new array's own frame is pushed, so the frames are its ancestors: the root
// object alone for history, and for serials the root, the libraries array, a library, the dpds
// array and a dpd.
bool RecordStreamer::IsList(ListKind& kind) const {
    const std::size_t depth = m_frames.size();
    if (depth == 1 && !m_frames[0].isArray && m_frames[0].key == "history") {
        kind = ListKind::History;
        return true;
    }
    // libraries[i].dpds[j].serials
    if (depth == 5 && !m_frames[0].isArray && m_frames[0].key == "libraries" &&
        m_frames[1].isArray && !m_frames[2].isArray && m_frames[2].key == "dpds" &&
        m_frames[3].isArray && !m_frames[4].isArray && m_frames[4].key == "serials") {
        kind = ListKind::Serials;
        return true;
    }
    return false;
}

// Valid while the innermost frame is the list, as it is in EndElement. Items are counted when they
// begin, hence the - 1: the third serial of the first dpd in the second library is
// libraries[1].dpds[0].serials[2].
std::string RecordStreamer::ElementPath() const {
    const Frame& list = m_frames.back();
    const std::string index = "[" + std::to_string(list.items - 1) + "]";
    if (list.kind == ListKind::History) return "history" + index;
    return "libraries[" + std::to_string(m_frames[1].items - 1) + "].dpds[" +
           std::to_string(m_frames[3].items - 1) + "].serials" + index;
}

// Also counts the value in the innermost array, so it must be called just once for each value
// outside an element; a second call would shift the indexes in the paths.
bool RecordStreamer::InList() {
    if (m_pElement) return true;
    if (m_frames.empty()) return false;
    Frame& top = m_frames.back();
    if (top.isArray) ++top.items;
    return top.isList;
}

void RecordStreamer::BeginElement() {
    m_element = Json();
    m_pElement = std::make_unique<DomParser>(m_element, true);
    m_elementDepth = 0;
}

void RecordStreamer::EndElement() {
    const Frame& list = m_frames.back();
    // The sink can use the element only during this call, as it is emptied right after.
    m_sink(list.kind, list.list, list.items - 1, ElementPath(), m_element);
    m_pElement.reset();
    m_element = Json();
}

// A scalar: into the element being built, as an element of its own, or into the skeleton.
template <typename Event>
bool RecordStreamer::Value(Event&& event) {
    if (m_pElement) return event(*m_pElement);
    if (InList()) {
        BeginElement();
        event(*m_pElement);
        // A scalar has no closing event, so its element ends at once.
        EndElement();
        return true;
    }
    return event(*m_pSkeleton);
}

bool RecordStreamer::null() {
    return Value([](DomParser& parser) { return parser.null(); });
}
bool RecordStreamer::boolean(bool value) {
    return Value([value](DomParser& parser) { return parser.boolean(value); });
}
bool RecordStreamer::number_integer(number_integer_t value) {
    return Value([value](DomParser& parser) { return parser.number_integer(value); });
}
bool RecordStreamer::number_unsigned(number_unsigned_t value) {
    return Value([value](DomParser& parser) { return parser.number_unsigned(value); });
}
bool RecordStreamer::number_float(number_float_t value, const string_t& text) {
    return Value([&](DomParser& parser) { return parser.number_float(value, text); });
}
bool RecordStreamer::string(string_t& value) {
    return Value([&](DomParser& parser) { return parser.string(value); });
}
bool RecordStreamer::binary(binary_t& value) {
    return Value([&](DomParser& parser) { return parser.binary(value); });
}

bool RecordStreamer::start_object(std::size_t elements) {
    // After this, m_pElement is set both for a new element and for an object nested in one.
    // Neither gets a frame, so a "serials" member inside an element is never taken for a list.
    if (!m_pElement && InList()) BeginElement();
    if (m_pElement) {
        ++m_elementDepth;
        return m_pElement->start_object(elements);
    }
    m_frames.push_back({false, {}, 0, false, ListKind::Serials, 0});
    return m_pSkeleton->start_object(elements);
}

bool RecordStreamer::key(string_t& name) {
    if (m_pElement) return m_pElement->key(name);
    // Kept so that IsList can tell under which member an array opens.
    m_frames.back().key = name;
    return m_pSkeleton->key(name);
}

bool RecordStreamer::end_object() {
    if (m_pElement) {
        const bool ok = m_pElement->end_object();
        // Zero means the element's outermost container has closed: a record holding one nested
        // object goes 1, 2, 1, 0.
        if (--m_elementDepth == 0) EndElement();
        return ok;
    }
    m_frames.pop_back();
    return m_pSkeleton->end_object();
}

bool RecordStreamer::start_array(std::size_t elements) {
    if (!m_pElement && InList()) BeginElement();
    if (m_pElement) {
        ++m_elementDepth;
        return m_pElement->start_array(elements);
    }
    Frame frame{true, {}, 0, false, ListKind::Serials, 0};
    // The kind is filled in only for a list; other arrays keep the placeholder.
    frame.isList = IsList(frame.kind);
    m_frames.push_back(frame);
    if (!m_pSkeleton->start_array(elements)) return false;
    if (!frame.isList) return true;
    // The list's number stands in for its elements.
    m_frames.back().list = m_nLists;
    // The skeleton's array ends up holding just this number, even when the list is empty, and the
    // sink gets the same number with each element. It goes straight to the skeleton's parser, so
    // it is not counted as an item.
    return m_pSkeleton->number_unsigned(m_nLists++);
}

bool RecordStreamer::end_array() {
    if (m_pElement) {
        const bool ok = m_pElement->end_array();
        if (--m_elementDepth == 0) EndElement();
        return ok;
    }
    m_frames.pop_back();
    return m_pSkeleton->end_array();
}

bool RecordStreamer::parse_error(std::size_t /*position*/, const std::string& /*lastToken*/,
                                 const nlohmann::detail::exception& error) {
    // Keeps the message for later; returning false stops the parse.
    m_parseError = error.what();
    return false;
}

}  // namespace kesdpm::docformat
