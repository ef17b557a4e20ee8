#pragma once
// A one-dimensional array parameter in PostgreSQL's binary form, for a statement that takes
// many rows at once (INSERT ... SELECT FROM unnest($1::integer[], ...)): one statement for
// hundreds of rows costs the server far less than one statement each.
//
//   ServerArray ids(ServerArray::kInt4);
//   ids.Add(17);
//   params.AddBinary(ids.Take());   // with $n::integer[] in the statement

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kesdpm {

class ServerArray {
public:
    // The element types' object ids, as the server's catalogue has them.
    enum ElementType : std::uint32_t { kInt4 = 23, kInt8 = 20, kText = 25, kBytea = 17 };

    explicit ServerArray(ElementType type) : m_type(type) {}

    void Add(long long value);         // kInt4 or kInt8
    void Add(std::string_view bytes);  // kText (UTF-8) or kBytea
    void AddNull();
    int Count() const { return m_nCount; }
    // The array's bytes; the array is empty again afterwards.
    std::string Take();

private:
    void Length(std::int32_t length);

    ElementType m_type;
    std::string m_elements;
    int m_nCount = 0;
    bool m_bNull = false;
};

// A parameter of type integer[] in its text form, for a few ids: {1,2,3}.
std::string IdArray(const std::vector<int>& ids);

}  // namespace kesdpm
