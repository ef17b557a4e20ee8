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
    // The GUID is the script's only handle on the material: when it cannot be printed the
    // material is not saved either, so that a retry makes no duplicate.
    std::string& made = context.Tries().printed;
    if (made.empty()) {
        WriteRecord(context.Out(), pNew->GetGUID());
        if (const int status = context.FlushOutput(); status != kExitOk) return status;
        made = pNew->GetGUID().ToUtf8();
    } else if (CKesDPM_DPD_Serial* pSerial = pNew->GetSerial()) {
        // Redone after another program's save: the material is the one already printed.
        pSerial->SetGuid(CString::FromUtf8(made));
        pNew->SetGUID(CString::FromUtf8(made));
    }
    return SaveCatalogue(context, manage);
}

}  // namespace kesmaterial
