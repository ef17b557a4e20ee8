/*
 * Searches the names of the catalogue for one text and lists the materials that match. It walks
 * type by type, handing each material to a single matcher built from the argument. Plain lines are
 * written as matches turn up, while JSON objects are gathered and written as one array after the
 * walk.
 */
#include <ostream>

#include "CatalogueAccess.h"
#include "ExitCode.h"
#include "JsonOutput.h"
#include "RecordOutput.h"
#include "kesmaterial/CMaterialMatch.h"

namespace kesmaterial {

int RunFind(CommandContext& context) {
    if (context.Arguments().size() != 1) return context.UsageError();
    std::vector<CString> texts;
    if (const int status = ReadTexts(context, texts); status != kExitOk) return status;
    CMaterialManage manage;
    if (const int status = StartCatalogue(context, manage); status != kExitOk) return status;
    CMaterialMatch match(texts[0]);
    JsonDocument found = JsonDocument::array();
    for (int t = 0; t < manage.GetCount(); ++t) {
        CMaterialTypeItem* pType = manage.GetItem(t);
        if (pType == nullptr) continue;
        const std::string strTypeField = FieldText(pType->GetTypeName());
        // System materials come before user ones within each type.
        for (const bool bSys : {true, false}) {
            for (int i = 0; i < pType->GetCount(bSys); ++i) {
                CMaterialLibItem* pItem = pType->GetItem(i, bSys);
                if (!match.Matches(pItem)) continue;
                if (context.Json()) {
                    JsonDocument material = {{"type", JsonText(pType->GetTypeName())}};
                    // Adds the fields of the list command to the object that already holds the
                    // type name.
                    material.update(ListJson(*pItem, bSys));
                    found.push_back(std::move(material));
                    continue;
                }
                context.Out() << strTypeField << '\t';
                PrintListLine(context.Out(), *pItem, bSys);
            }
        }
    }
    // With no match the array is empty and the command still succeeds.
    if (context.Json()) WriteJson(context, found);
    return kExitOk;
}

}  // namespace kesmaterial
