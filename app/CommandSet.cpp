/*
 * Changes property values of one existing material, found by GUID. Assignments are resolved
 * against the material's type, then applied to the item in memory, and the catalogue is saved only
 * when both steps return kExitOk.
 */
#include "CatalogueAccess.h"
#include "ExitCode.h"
#include "ValueAssignment.h"

namespace kesmaterial {

int RunSet(CommandContext& context) {
    // At least a GUID and one assignment; a GUID alone would change nothing.
    if (context.Arguments().size() < 2) return context.UsageError();
    std::vector<CString> texts;
    std::vector<ValueAssignment> assignments;
    if (const int status = ReadAssignmentArguments(context, texts, assignments);
        status != kExitOk) {
        return status;
    }

    CMaterialManage manage;
    if (const int status = StartCatalogue(context, manage); status != kExitOk) return status;
    FoundMaterial found;
    if (const int status = FindMaterial(context, manage, texts[0], false, found);
        status != kExitOk) {
        return status;
    }
    if (const int status = ResolveAssignments(context, *found.pType, assignments);
        status != kExitOk) {
        return status;
    }
    if (const int status = ApplyAssignments(context, *found.pType, *found.pItem, assignments);
        status != kExitOk) {
        return status;
    }
    return SaveCatalogue(context, manage);
}

}  // namespace kesmaterial
