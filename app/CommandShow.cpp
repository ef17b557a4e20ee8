/*
 * Prints one material's properties, found by GUID, by walking its type's property definitions and
 * looking up the item's value for each. Plain output writes a row at once inside the loop; JSON
 * output gathers two objects, values and captions, under the same keys and writes one document
 * after the loop.
 */
#include <ostream>

#include "CatalogueAccess.h"
#include "ExitCode.h"
#include "JsonOutput.h"
#include "RecordOutput.h"

namespace kesmaterial {

int RunShow(CommandContext& context) {
    if (context.Arguments().size() != 1) return context.UsageError();
    std::vector<CString> texts;
    if (const int status = ReadTexts(context, texts); status != kExitOk) return status;
    CMaterialManage manage;
    if (const int status = StartCatalogue(context, manage); status != kExitOk) return status;
    FoundMaterial found;
    if (const int status = FindMaterial(context, manage, texts[0], true, found);
        status != kExitOk) {
        return status;
    }
    // One row per property definition, as the property page fills its grid.
    JsonDocument values = JsonDocument::object();
    JsonDocument captions = JsonDocument::object();
    for (int i = 0; i < found.pType->GetCountProp(); ++i) {
        CMaterialTypeProp* pProp = found.pType->GetItemProp(i);
        if (pProp == nullptr) continue;
        CMaterialLibPropVal* pVal = found.pItem->GetPropW(pProp->GetPropId());
        // A property the item holds no value for still gives a row, with an empty value.
        const CString strValue = pVal != nullptr ? pVal->GetPropVal() : CString();
        if (!context.Json()) {
            WriteRecord(context.Out(), RowCaption(*pProp), strValue);
            continue;
        }
        // Keyed by the name that set takes, which finds the first property of a name.
        const std::string name = pProp->GetPropName().ToUtf8();
        // The first property of a name wins in both objects, so values and captions stay in step.
        // Plain output has no such test and prints a row for a repeated name too.
        if (values.contains(name)) continue;
        values[name] = strValue.ToUtf8();
        captions[name] = RowCaption(*pProp).ToUtf8();
    }
    if (context.Json()) {
        WriteJson(context, {{"guid", JsonText(found.pItem->GetGUID())},
                            {"type", JsonText(found.pType->GetTypeName())},
                            {"system", found.pItem->IsSys()},
                            {"name", JsonText(found.pItem->GetMaterialName())},
                            {"values", std::move(values)},
                            {"captions", std::move(captions)}});
    }
    return kExitOk;
}

}  // namespace kesmaterial
