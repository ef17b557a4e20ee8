#include <algorithm>
#include <string>

#include "CatalogueAccess.h"
#include "ExitCode.h"
#include "kesdpm/CKesDPMManager.h"

namespace kesmaterial {

int RunMove(CommandContext& context) {
    const auto& arguments = context.Arguments();
    if (arguments.size() != 2) return context.UsageError();
    const std::string& where = arguments[1];
    if (where != "up" && where != "down" && where != "first" && where != "last") {
        return context.UsageError("'" + where + "' is not up, down, first or last");
    }
    std::vector<CString> texts;
    if (const int status = ReadTexts(context, texts); status != kExitOk) return status;

    CMaterialManage manage;
    if (const int status = StartCatalogue(context, manage); status != kExitOk) return status;
    FoundMaterial found;
    if (const int status = FindMaterial(context, manage, texts[0], false, found);
        status != kExitOk) {
        return status;
    }
    CMaterialTypeItem& type = *found.pType;
    const int nFrom = type.GetUserIndex(found.pItem);
    const int nLast = type.GetCountUser() - 1;
    // Up from the top and down from the bottom leave the material where it is.
    int nTo = nFrom;
    if (where == "up") nTo = std::max(0, nFrom - 1);
    if (where == "down") nTo = std::min(nLast, nFrom + 1);
    if (where == "first") nTo = 0;
    if (where == "last") nTo = nLast;
    type.MoveUser(found.pItem, nTo);
    // The material moved is this one, even where a swap with its neighbour could be either.
    CKesDPMManager::GetKesDPMManager()->SetSaveAction(CKesDPMHistoryAction::eMove,
                                                      found.pItem->GetGUID());
    return SaveCatalogue(context, manage);
}

}  // namespace kesmaterial
