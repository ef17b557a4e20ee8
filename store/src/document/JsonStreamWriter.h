#pragma once
// Writes a pretty printed JSON text piece by piece as it goes, the bytes the same as the
// parser's own dump(2) of the whole: the containers that can be large are opened and closed
// here, and each small piece (a record, an entry) is dumped whole at its depth. So a large
// document never stands in memory as a tree or a string.

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kesdpm::docformat {

template <typename JsonType>
class JsonStreamWriter {
public:
    JsonStreamWriter(std::ostream& out, nlohmann::detail::error_handler_t errors)
        : m_out(out), m_serializer(nlohmann::detail::output_adapter<char>(out), ' ', errors) {}

    void BeginObject() { Open('{'); }
    void BeginArray() { Open('['); }
    // Closes the innermost container; one without members is written "{}" or "[]".
    void End() {
        const Level level = m_levels.back();
        m_levels.pop_back();
        if (level.members > 0) {
            m_out.put('\n');
            Indent(m_levels.size());
        }
        m_out.put(level.isArray ? ']' : '}');
    }
    // The name of the member whose value comes next.
    void Key(const std::string& name) {
        Separate();
        m_serializer.dump(JsonType(name), false, false, 0);
        m_out.write(": ", 2);
        m_bAfterKey = true;
    }
    // A whole value: an item of the innermost array, or the value of the member just named.
    void Value(const JsonType& value) {
        Separate();
        m_serializer.dump(value, true, false, kStep, Depth());
    }
    // A member and its whole value.
    void Member(const std::string& name, const JsonType& value) {
        Key(name);
        Value(value);
    }

private:
    static constexpr unsigned int kStep = 2;
    struct Level {
        bool isArray = false;
        std::size_t members = 0;
    };

    unsigned int Depth() const { return static_cast<unsigned int>(m_levels.size() * kStep); }
    void Indent(std::size_t levels) {
        for (std::size_t i = 0; i < levels * kStep; ++i) m_out.put(' ');
    }
    // What comes before a value or a member: nothing after a key, else the comma and the
    // line of the next member.
    void Separate() {
        if (m_bAfterKey) {
            m_bAfterKey = false;
            return;
        }
        if (m_levels.empty()) return;
        Level& level = m_levels.back();
        if (level.members++ > 0) m_out.put(',');
        m_out.put('\n');
        Indent(m_levels.size());
    }
    void Open(char bracket) {
        Separate();
        m_out.put(bracket);
        m_levels.push_back({bracket == '[', 0});
    }

    std::ostream& m_out;
    nlohmann::detail::serializer<JsonType> m_serializer;
    std::vector<Level> m_levels;
    bool m_bAfterKey = false;
};

}  // namespace kesdpm::docformat
