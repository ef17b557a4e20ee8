// The store document's writer: the whole content as one pretty printed text.

#include <string>

#include "HistoryCodec.h"
#include "document/StoreDocument.h"
#include "document/StoreDocumentFormat.h"
#include "ValueBlock.h"

namespace kesdpm {
namespace {

using docformat::Json;
using docformat::kFormat;
using docformat::kVersion;

std::string Utf8(const CString& text) { return text.ToUtf8(); }

}  // namespace

std::string DumpStoreDocument(const StoreContent& content,
                              const std::vector<CKesDPMHistoryEntry>* history) {
    Json document;
    document["format"] = kFormat;
    document["version"] = kVersion;
    Json units = Json::array();
    for (const CKesDPM_DPOUNIT_Unit* unit : StoreAccess::Units(*content.UnitDPO())) {
        Json item;
        item["unit"] = Utf8(StoreAccess::UnitName(*unit));
        item["symbol"] = Utf8(StoreAccess::Symbol(*unit));
        units.push_back(std::move(item));
    }
    document["units"] = std::move(units);
    Json templates = Json::array();
    for (const CString& name : StoreAccess::TemplateNames(*content.Templates())) {
        templates.push_back(Utf8(name));
    }
    document["templates"] = std::move(templates);

    Json libraries = Json::array();
    for (const auto& library : content.Libraries()) {
        Json lib;
        lib["name"] = Utf8(StoreAccess::Name(*library));
        Json dpcs = Json::array();
        for (const CKesDPMDPC* dpc : StoreAccess::Dpcs(*library)) {
            Json item;
            item["name"] = Utf8(StoreAccess::Name(*dpc));
            Json includes = Json::array();
            for (const CKesDPM_DPC_Include* include : StoreAccess::Includes(*dpc)) {
                includes.push_back(Utf8(StoreAccess::LibraryName(*include)));
            }
            item["includes"] = std::move(includes);
            dpcs.push_back(std::move(item));
        }
        lib["dpcs"] = std::move(dpcs);
        Json dpds = Json::array();
        for (const CKesDPMDPD* dpd : StoreAccess::Dpds(*library)) {
            Json item;
            item["name"] = Utf8(StoreAccess::Name(*dpd));
            Json properties = Json::array();
            for (const CKesDPM_DPD_Property* p : StoreAccess::Properties(*dpd)) {
                Json property;
                property["id"] = p->GetObjectId();
                property["alias"] = Utf8(StoreAccess::PropertyAlias(*p));
                property["param"] = Utf8(StoreAccess::ParamAlias(*p));
                property["unit"] = Utf8(StoreAccess::Unit(*p));
                property["default"] = Utf8(StoreAccess::DefValue(*p));
                properties.push_back(std::move(property));
            }
            item["properties"] = std::move(properties);
            Json products = Json::array();
            for (const CKesDPM_DPD_Product* p : StoreAccess::Products(*dpd)) {
                Json product;
                product["id"] = p->GetObjectId();
                products.push_back(std::move(product));
            }
            item["products"] = std::move(products);
            Json serials = Json::array();
            for (const CKesDPM_DPD_Serial* s : StoreAccess::Serials(*dpd)) {
                Json serial;
                serial["id"] = s->GetObjectId();
                serial["guid"] = Utf8(CString(StoreAccess::Guid(*s)));
                serial["product"] = s->GetProductId();
                serial["shape"] = s->GetShapeId();
                serial["image"] = s->GetImageId();
                Json values = Json::object();
                if (const ValueBlock* block = StoreAccess::Values(*s)) {
                    for (std::uint32_t i = 0; i < block->Count(); ++i) {
                        values[std::to_string(block->Slots()[i].column)] =
                            Utf8(CString(block->ValueAt(i)));
                    }
                }
                serial["values"] = std::move(values);
                serials.push_back(std::move(serial));
            }
            item["serials"] = std::move(serials);
            dpds.push_back(std::move(item));
        }
        lib["dpds"] = std::move(dpds);
        libraries.push_back(std::move(lib));
    }
    document["libraries"] = std::move(libraries);
    if (history != nullptr) {
        Json entries = Json::array();
        for (const CKesDPMHistoryEntry& entry : *history) {
            Json item;
            item["revision"] = entry.revision;
            item["time"] = entry.time;
            item["who"] = Utf8(entry.who);
            item["action"] = HistoryActionName(entry.action);
            item["guid"] = Utf8(entry.guid);
            item["what"] = Json::parse(EncodeHistoryWhat(entry));
            entries.push_back(std::move(item));
        }
        document["history"] = std::move(entries);
    }
    return document.dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace kesdpm
