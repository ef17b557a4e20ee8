/*
 * Lists the materials of one type, named by the single argument. RunList starts the catalogue,
 * finds the type and walks its system materials and then its user materials. Each goes through
 * PrintListLine straight to the output, or through ListJson into an array written after the walk.
 */
#include <ostream>

#include "CatalogueAccess.h"
#include "ExitCode.h"
#include "JsonOutput.h"
#include "RecordOutput.h"

namespace kesmaterial {

int RunList(CommandContext& context) {
    if (context.Arguments().size() != 1) return context.UsageError();
    std::vector<CString> texts;
    if (const int status = ReadTexts(context, texts); status != kExitOk) return status;
    CMaterialManage manage;
    if (const int status = StartCatalogue(context, manage); status != kExitOk) return status;
    CMaterialTypeItem* pType = manage.GetItemSetByType(texts[0]);
    if (pType == nullptr) {
        return context.Fail(kExitRejected, "no material type is called " + Quoted(texts[0]));
    }
    JsonDocument materials = JsonDocument::array();
    // The flag picks both the count and the item lookup, so an index is only valid together with
    // the flag it was counted for.
    for (const bool bSys : {true, false}) {
        for (int i = 0; i < pType->GetCount(bSys); ++i) {
            CMaterialLibItem* pItem = pType->GetItem(i, bSys);
            if (pItem == nullptr) continue;
            if (context.Json())
                materials.push_back(ListJson(*pItem, bSys));
            else
                PrintListLine(context.Out(), *pItem, bSys);
        }
    }
    // Written once after both passes, so a type without materials gives an empty array.
    if (context.Json()) WriteJson(context, materials);
    return kExitOk;
}

void PrintListLine(std::ostream& out, CMaterialLibItem& item, bool bSys) {
    // The fire flag is a number, 1 or 0, in the record, but a boolean in the JSON form.
    WriteRecord(out, bSys ? "sys" : "user", item.GetMaterialId(), item.GetGUID(),
                item.GetMaterialName(), item.IsFire() ? 1 : 0);
}

JsonDocument ListJson(CMaterialLibItem& item, bool bSys) {
    return {{"kind", bSys ? "sys" : "user"},
            {"id", item.GetMaterialId()},
            {"guid", JsonText(item.GetGUID())},
            {"name", JsonText(item.GetMaterialName())},
            {"fire", item.IsFire()}};
}

}  // namespace kesmaterial
