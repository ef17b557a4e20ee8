#include <ostream>

#include "CatalogueAccess.h"
#include "ExitCode.h"
#include "RecordOutput.h"
#include "ValueAssignment.h"
#include "kesdpm/CKesDPMDPD.h"
#include "kesmaterial/MaterialDuplicate.h"

namespace kesmaterial {

int RunCopy(CommandContext& context) {
    if (context.Arguments().empty()) return context.UsageError();
    std::vector<CString> texts;
    std::vector<ValueAssignment> assignments;
    if (const int status = ReadAssignmentArguments(context, texts, assignments);
        status != kExitOk) {
        return status;
    }

    CMaterialManage manage;
    if (const int status = StartCatalogue(context, manage); status != kExitOk) return status;
    FoundMaterial found;
    // System materials are the usual originals of a copy.
    if (const int status = FindMaterial(context, manage, texts[0], true, found);
        status != kExitOk) {
        return status;
    }
    if (const int status = ResolveAssignments(context, *found.pType, assignments);
        status != kExitOk) {
        return status;
    }
    CMaterialLibItem* pCopy = MaterialDuplicate::Duplicate(*found.pType, *found.pItem);
    if (pCopy == nullptr) {
        return context.Fail(kExitStore, "the store refused the user definition of " +
                                            Quoted(found.pType->GetTypeName()));
    }
    // Nothing is saved unless every value is accepted.
    if (const int status = ApplyAssignments(context, *found.pType, *pCopy, assignments);
        status != kExitOk) {
        return status;
    }
    // A copy redone after another program's save is the copy already printed, under the copy
    // name free now.
    return SaveNewMaterial(context, manage, *pCopy);
}

}  // namespace kesmaterial
