#pragma once
// Writes a materials file as its materials come, one at a time, the bytes the same as the
// parser's dump(2) of the whole file: an export of many materials never stands in memory as
// one tree or string.

#include <cstddef>
#include <ostream>

#include <nlohmann/json.hpp>

#include "kesmaterial/exchange/MaterialsFile.h"

namespace kesmaterial::exchange {

class MaterialsJsonWriter {
public:
    // Writes the file's head at once.
    explicit MaterialsJsonWriter(std::ostream& out);
    // The materials that follow are of this type, until the next.
    void BeginType(const CString& typeName);
    void Material(const MaterialEntry& material);
    // The file's end, with the newline after it.
    void End();

private:
    using Json = nlohmann::ordered_json;
    void EndType();

    std::ostream& m_out;
    nlohmann::detail::serializer<Json> m_serializer;
    std::size_t m_nTypes = 0;
    std::size_t m_nMaterials = 0;  // of the type being written
};

}  // namespace kesmaterial::exchange
