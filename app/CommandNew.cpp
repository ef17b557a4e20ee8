/*
 * Adds a user material to a named type and fills it from the command's assignments. Arguments are
 * read before the catalogue is started, and assignments are resolved against the type before a
 * material is made, so a refusal there creates nothing. The new item is then handed to the type,
 * given its values and saved last.
 */
#include <memory>
#include <ostream>

#include "CatalogueAccess.h"
#include "kesdpm/CKesDPMDPD.h"
#include "kesdpm/CKesDPMManager.h"
#include "ExitCode.h"
#include "RecordOutput.h"
#include "ValueAssignment.h"

namespace kesmaterial {

int RunNew(CommandContext& context) {
    if (context.Arguments().empty()) return context.UsageError();
    std::vector<CString> texts;
    std::vector<ValueAssignment> assignments;
    if (const int status = ReadAssignmentArguments(context, texts, assignments);
        status != kExitOk) {
        return status;
    }

    CMaterialManage manage;
    if (const int status = StartCatalogue(context, manage); status != kExitOk) return status;
    CMaterialTypeItem* pType = manage.GetItemSetByType(texts[0]);
    if (pType == nullptr) {
        return context.Fail(kExitRejected, "no material type is called " + Quoted(texts[0]));
    }
    if (const int status = ResolveAssignments(context, *pType, assignments); status != kExitOk) {
        return status;
    }

    CMaterialLibItem* pNew = nullptr;
    pType->New(pNew);
    // New reports failure by leaving the pointer null; the manager's last status then tells a type
    // that can take no material (rejected) from a store failure.
    if (pNew == nullptr) {
        if (CKesDPMManager::GetKesDPMManager()->GetLastStatus() == KES::eInvalid) {
            return context.Fail(kExitRejected, "material type " + Quoted(pType->GetTypeName()) +
                                                   " has no system materials, so it takes no "
                                                   "new material (it has no id and no name)");
        }
        return context.Fail(
            kExitStore, "the store refused the user definition of " + Quoted(pType->GetTypeName()));
    }
    pType->Add(pNew);  // the type owns it from here
    // Nothing is saved unless every value is accepted: the run ends and the store keeps
    // what it had.
    if (const int status = ApplyAssignments(context, *pType, *pNew, assignments);
        status != kExitOk) {
        return status;
    }
    // Reached only when each earlier step returned kExitOk.
    return SaveNewMaterial(context, manage, *pNew);
}

}  // namespace kesmaterial
