/*
 * Builds an array parameter by appending each element, as a big-endian length and then its bytes,
 * to one buffer. The header goes in front only when the array is taken, since the count and the
 * null flag are not known before. A separate helper writes ids as text instead.
 */
#include "server/ServerArray.h"

namespace kesdpm {
namespace {

void Be32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

}  // namespace

void ServerArray::Length(std::int32_t length) {
    Be32(m_elements, static_cast<std::uint32_t>(length));
    // Values and nulls both pass through here, so the count that Take writes includes nulls.
    ++m_nCount;
}

void ServerArray::Add(long long value) {
    const auto bits = static_cast<std::uint64_t>(value);
    if (m_type == kInt8) {
        Length(8);
        // High half first; the shared line below the branch adds the low half.
        Be32(m_elements, static_cast<std::uint32_t>(bits >> 32));
    } else {
        Length(4);
    }
    Be32(m_elements, static_cast<std::uint32_t>(bits & 0xFFFFFFFFu));
}

void ServerArray::Add(std::string_view bytes) {
    Length(static_cast<std::int32_t>(bytes.size()));
    m_elements.append(bytes);
}

void ServerArray::AddNull() {
    Length(-1);
    m_bNull = true;
}

std::string ServerArray::Take() {
    // Dimensions, whether any element is null, the element type; then the one dimension's
    // length and lower bound, then the elements.
    std::string out;
    out.reserve(20 + m_elements.size());
    Be32(out, 1);
    Be32(out, m_bNull ? 1 : 0);
    Be32(out, m_type);
    Be32(out, static_cast<std::uint32_t>(m_nCount));
    Be32(out, 1);
    out += m_elements;
    m_elements.clear();
    m_nCount = 0;
    m_bNull = false;
    return out;
}

std::string IdArray(const std::vector<int>& ids) {
    std::string text = "{";
    for (const int id : ids) {
        // A size of 1 is the brace alone, so no ids give "{}".
        if (text.size() > 1) text += ',';
        text += std::to_string(id);
    }
    return text + "}";
}

}  // namespace kesdpm
