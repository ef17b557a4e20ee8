// The store document's writer: the content written as it is read, one record or entry at a
// time, pretty printed.

#include <sstream>
#include <string>

#include "HistoryCodec.h"
#include "ValueBlock.h"
#include "document/JsonStreamWriter.h"
#include "document/StoreDocument.h"
#include "document/StoreDocumentFormat.h"

namespace kesdpm {
namespace {

using docformat::Json;
using docformat::kFormat;
using docformat::kVersion;
using Writer = docformat::JsonStreamWriter<Json>;

std::string Utf8(const CString& text) { return text.ToUtf8(); }

// Writes the id, shape and image even when they are 0. The values start as an explicit empty
// object: a Json left unset would be written as null, which the reader refuses, so a record
// without a block gets {}.
Json SerialJson(const CKesDPM_DPD_Serial& s) {
    Json serial;
    serial["id"] = s.GetObjectId();
    serial["guid"] = Utf8(CString(StoreAccess::Guid(s)));
    serial["product"] = s.GetProductId();
    serial["shape"] = s.GetShapeId();
    serial["image"] = s.GetImageId();
    Json values = Json::object();
    if (const ValueBlock* block = StoreAccess::Values(s)) {
        for (std::uint32_t i = 0; i < block->Count(); ++i) {
            // to_string writes the number without leading zeros or a plus sign, as in "0" or "-3",
            // the one form that ParseColumn accepts.
            values[std::to_string(block->ColumnAt(i))] = Utf8(CString(block->ValueAt(i)));
        }
    }
    serial["values"] = std::move(values);
    return serial;
}

// Writes one complete object where the writer stands, so the caller must have the "dpds" array
// open. The members are written in the order in which the reader checks them.
void WriteDpd(Writer& writer, const CKesDPMDPD& dpd) {
    writer.BeginObject();
    writer.Member("name", Utf8(StoreAccess::Name(dpd)));
    // Made as an array from the start, so that a definition without properties gets [] and not
    // null; the products below need the same.
    Json properties = Json::array();
    for (const CKesDPM_DPD_Property* p : StoreAccess::Properties(dpd)) {
        Json property;
        property["id"] = p->GetObjectId();
        property["alias"] = Utf8(StoreAccess::PropertyAlias(*p));
        property["param"] = Utf8(StoreAccess::ParamAlias(*p));
        property["unit"] = Utf8(StoreAccess::Unit(*p));
        property["default"] = Utf8(StoreAccess::DefValue(*p));
        properties.push_back(std::move(property));
    }
    writer.Member("properties", properties);
    Json products = Json::array();
    for (const CKesDPM_DPD_Product* p : StoreAccess::Products(dpd)) {
        Json product;
        product["id"] = p->GetObjectId();
        products.push_back(std::move(product));
    }
    writer.Member("products", products);
    // The records are most of a document: one at a time.
    writer.Key("serials");
    writer.BeginArray();
    for (const CKesDPM_DPD_Serial* s : StoreAccess::Serials(dpd)) writer.Value(SerialJson(*s));
    // Closes the array of records; the End after it closes the definition's object. Each Begin
    // needs its End, in reverse order.
    writer.End();
    writer.End();
}

// The collections are gathered into one small tree, while the definitions go straight to the
// writer, because they hold the records.
void WriteLibrary(Writer& writer, const CKesDPMLibraryManager& library) {
    writer.BeginObject();
    writer.Member("name", Utf8(StoreAccess::Name(library)));
    Json dpcs = Json::array();
    for (const CKesDPMDPC* dpc : StoreAccess::Dpcs(library)) {
        Json item;
        item["name"] = Utf8(StoreAccess::Name(*dpc));
        Json includes = Json::array();
        for (const CKesDPM_DPC_Include* include : StoreAccess::Includes(*dpc)) {
            includes.push_back(Utf8(StoreAccess::LibraryName(*include)));
        }
        item["includes"] = std::move(includes);
        dpcs.push_back(std::move(item));
    }
    writer.Member("dpcs", dpcs);
    writer.Key("dpds");
    writer.BeginArray();
    for (const CKesDPMDPD* dpd : StoreAccess::Dpds(library)) WriteDpd(writer, *dpd);
    writer.End();
    writer.End();
}

Json HistoryJson(const CKesDPMHistoryEntry& entry) {
    Json item;
    item["revision"] = entry.revision;
    item["time"] = entry.time;
    item["who"] = Utf8(entry.who);
    item["action"] = HistoryActionName(entry.action);
    item["guid"] = Utf8(entry.guid);
    // The encoder gives JSON text. Parsed again, it becomes a nested object in the document and
    // not a quoted string; ReadHistoryEntry goes the opposite way with dump.
    item["what"] = Json::parse(EncodeHistoryWhat(entry));
    return item;
}

}  // namespace

void WriteStoreDocument(const StoreContent& content,
                        const std::vector<CKesDPMHistoryEntry>* history, std::ostream& out) {
    // Text that is not UTF-8 never reaches a document whole: it is written replaced.
    Writer writer(out, Json::error_handler_t::replace);
    writer.BeginObject();
    writer.Member("format", kFormat);
    writer.Member("version", kVersion);
    Json units = Json::array();
    for (const CKesDPM_DPOUNIT_Unit* unit : StoreAccess::Units(*content.UnitDPO())) {
        Json item;
        item["unit"] = Utf8(StoreAccess::UnitName(*unit));
        item["symbol"] = Utf8(StoreAccess::Symbol(*unit));
        units.push_back(std::move(item));
    }
    writer.Member("units", units);
    Json templates = Json::array();
    for (const CString& name : StoreAccess::TemplateNames(*content.Templates())) {
        templates.push_back(Utf8(name));
    }
    writer.Member("templates", templates);
    writer.Key("libraries");
    writer.BeginArray();
    for (const auto& library : content.Libraries()) WriteLibrary(writer, *library);
    writer.End();
    // Null leaves the member out, while an empty vector writes an empty array; the reader treats
    // the two differently.
    if (history != nullptr) {
        writer.Key("history");
        writer.BeginArray();
        for (const CKesDPMHistoryEntry& entry : *history) writer.Value(HistoryJson(entry));
        writer.End();
    }
    // Closes the root object; until this has run, the text in the stream is not complete JSON.
    writer.End();
}

std::string DumpStoreDocument(const StoreContent& content,
                              const std::vector<CKesDPMHistoryEntry>* history) {
    std::ostringstream text;
    WriteStoreDocument(content, history, text);
    // Calling str on a moved stream lets it hand over its buffer where the standard library
    // supports that, from C++20 on, which spares a second copy of the whole document.
    return std::move(text).str();
}

}  // namespace kesdpm
