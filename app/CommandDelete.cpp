/*
 * Deletes the one user material with the given GUID and saves the catalogue.
 */
#include "CatalogueAccess.h"
#include "ExitCode.h"

namespace kesmaterial {

int RunDelete(CommandContext& context) {
    if (context.Arguments().size() != 1) return context.UsageError("delete GUID");
    std::vector<CString> texts;
    if (const int status = ReadTexts(context, texts); status != kExitOk) return status;
    CMaterialManage manage;
    if (const int status = StartCatalogue(context, manage); status != kExitOk) return status;
    FoundMaterial found;
    // With false for system materials, the lookup refuses them, so Delete is reached only with a
    // user material and the type that holds it.
    if (const int status = FindMaterial(context, manage, texts[0], false, found);
        status != kExitOk) {
        return status;
    }
    found.pType->Delete(found.pItem);
    return SaveCatalogue(context, manage);
}

}  // namespace kesmaterial
