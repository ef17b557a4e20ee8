/*
 * Prints the property values of one material, one caption and value per record, walking the
 * definitions of its type rather than the values the material holds.
 */
#include <ostream>

#include "CatalogueAccess.h"
#include "ExitCode.h"
#include "RecordOutput.h"

namespace kesmaterial {

int RunShow(CommandContext& context) {
    if (context.Arguments().size() != 1) return context.UsageError("show GUID");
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
    for (int i = 0; i < found.pType->GetCountProp(); ++i) {
        CMaterialTypeProp* pProp = found.pType->GetItemProp(i);
        if (pProp == nullptr) continue;
        CMaterialLibPropVal* pVal = found.pItem->GetPropW(pProp->GetPropId());
        // A property the material has no value for still gets its row, with an empty text, so the
        // rows of two materials of one type line up.
        WriteRecord(context.Out(), RowCaption(*pProp),
                    pVal != nullptr ? pVal->GetPropVal() : CString());
    }
    return kExitOk;
}

}  // namespace kesmaterial
