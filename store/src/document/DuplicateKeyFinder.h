#pragma once
// A first pass over a store document's text that refuses a member name given twice in one
// object, which the parser would otherwise settle silently (the last wins), and names the
// object as the reader names places.

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "document/StoreDocumentFormat.h"

namespace kesdpm::docformat {

// Each container on the way down is one frame.
class DuplicateKeyFinder : public nlohmann::json_sax<Json> {
public:
    // The place and the name of the first duplicate; empty when there is none. A text that
    // is not JSON ends the pass with neither: the reader's parse then says what is wrong.
    const std::string& Problem() const { return m_problem; }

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
        return false;
    }

    bool key(string_t& name) override {
        Frame& frame = m_frames[m_depth - 1];
        if (IsKnown(frame, name)) {
            m_problem = Place() + ": duplicate member " + Quote(name);
            return false;
        }
        frame.keys.push_back(name);
        if (!frame.index.empty()) frame.index.insert(name);
        return true;
    }

private:
    struct Frame {
        bool isArray = false;
        std::size_t elements = 0;               // of an array, so far
        std::vector<std::string> keys;          // of an object, in the order read
        std::unordered_set<std::string> index;  // the keys again, once there are many
    };

    static bool IsKnown(Frame& frame, const std::string& name);
    bool Element();
    bool Push(bool isArray);
    bool Pop();
    std::string Place() const;

    std::vector<Frame> m_frames;
    std::size_t m_depth = 0;
    std::string m_problem;
};

}  // namespace kesdpm::docformat
