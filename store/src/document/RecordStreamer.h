#pragma once
// Parses a store document in one pass without building it whole: everything but the two
// long lists (each definition's records, and the history) goes into a small tree, the
// skeleton, as the parser would have built it; each element of those lists is built alone
// and handed over as soon as it is complete, then dropped. In the skeleton such a list is
// an array holding only the number of the list, in the order the lists came.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/StoreDocumentFormat.h"

namespace kesdpm::docformat {

class RecordStreamer : public nlohmann::json_sax<Json> {
public:
    enum class ListKind { Serials, History };
    // The element `index` of list `list`; `path` names it as the reader names places.
    using ElementSink = std::function<void(ListKind kind, std::size_t list, std::size_t index,
                                           const std::string& path, const Json& element)>;

    RecordStreamer(Json& skeleton, ElementSink sink);
    ~RecordStreamer() override;

    // The parser's message of a text that is not JSON; empty when none came.
    const std::string& ParseError() const { return m_parseError; }

    bool null() override;
    bool boolean(bool value) override;
    bool number_integer(number_integer_t value) override;
    bool number_unsigned(number_unsigned_t value) override;
    bool number_float(number_float_t value, const string_t& text) override;
    bool string(string_t& value) override;
    bool binary(binary_t& value) override;
    bool start_object(std::size_t elements) override;
    bool key(string_t& name) override;
    bool end_object() override;
    bool start_array(std::size_t elements) override;
    bool end_array() override;
    bool parse_error(std::size_t position, const std::string& lastToken,
                     const nlohmann::detail::exception& error) override;

private:
    using DomParser = nlohmann::detail::json_sax_dom_parser<Json>;
    struct Frame {
        bool isArray = false;
        std::string key;        // of an object: the member being read
        std::size_t items = 0;  // of an array: the elements begun so far
        bool isList = false;    // one of the long lists
        ListKind kind = ListKind::Serials;
        std::size_t list = 0;
    };

    // A value that comes now: true when it is an element of a long list (then the element's
    // parser has it), after counting it in its array.
    bool InList();
    void BeginElement();
    void EndElement();
    // Whether an array that starts now is one of the long lists, and which.
    bool IsList(ListKind& kind) const;
    template <typename Event>
    bool Value(Event&& event);
    std::string ElementPath() const;

    std::unique_ptr<DomParser> m_pSkeleton;
    ElementSink m_sink;
    std::vector<Frame> m_frames;  // the skeleton's open containers
    std::size_t m_nLists = 0;
    // The element of a long list being built, and how deep in it the parser is.
    Json m_element;
    std::unique_ptr<DomParser> m_pElement;
    std::size_t m_elementDepth = 0;
    std::string m_parseError;
};

}  // namespace kesdpm::docformat
