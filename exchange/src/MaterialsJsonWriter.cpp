/*
 * Writes the document by hand down to each material and leaves materials and strings to the JSON
 * serializer. Both write to one stream, so calls must follow the order of the text. The two
 * counters decide where commas and line breaks go.
 */
#include "MaterialsJsonWriter.h"

#include <string>

#include "kesmaterial/exchange/MaterialsJson.h"

namespace kesmaterial::exchange {

namespace {
// Where a material's braces stand: in an array of a type, in the array of types.
constexpr unsigned int kStep = 2;
// Type braces stand at 4, their members at 6, material braces at 8.
constexpr unsigned int kMaterialIndent = 4 * kStep;
}  // namespace

MaterialsJsonWriter::MaterialsJsonWriter(std::ostream& out)
    : m_out(out), m_serializer(nlohmann::detail::output_adapter<char>(out), ' ') {
    m_out << "{\n  \"format\": ";
    m_serializer.dump(Json(kMaterialsFormat), false, false, 0);
    m_out << ",\n  \"version\": " << kMaterialsVersion << ",\n  \"types\": [";
}

void MaterialsJsonWriter::BeginType(const CString& typeName) {
    EndType();
    m_out << (m_nTypes++ > 0 ? "," : "") << "\n    {\n      \"type\": ";
    m_serializer.dump(Json(typeName.ToUtf8()), false, false, 0);
    m_out << ",\n      \"materials\": [";
    // Reset only after EndType has used the count of the type before.
    m_nMaterials = 0;
}

void MaterialsJsonWriter::Material(const MaterialEntry& material) {
    // Starts as an object, since a material without values must give {} and not null.
    Json values = Json::object();
    for (const MaterialValue& value : material.values) {
        values[value.strProp.ToUtf8()] = value.strValue.ToUtf8();
    }
    Json item;
    item["guid"] = material.strGuid.ToUtf8();
    item["values"] = std::move(values);
    m_out << (m_nMaterials++ > 0 ? "," : "") << "\n" << std::string(kMaterialIndent, ' ');
    m_serializer.dump(item, true, false, kStep, kMaterialIndent);
}

void MaterialsJsonWriter::EndType() {
    // No type is open before the first BeginType.
    if (m_nTypes == 0) return;
    if (m_nMaterials > 0) m_out << "\n      ";
    m_out << "]\n    }";
}

void MaterialsJsonWriter::End() {
    EndType();
    if (m_nTypes > 0) m_out << "\n  ";
    m_out << "]\n}\n";
}

}  // namespace kesmaterial::exchange
