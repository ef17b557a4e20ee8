#include "CatalogueAccess.h"
#include "ExitCode.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesdpm/GuidText.h"

namespace kesmaterial {
namespace {

// The same GUID as written, or in another spelling of it (letter case, braces).
bool SameGuid(const CString& stored, const CString& given) {
    CString a;
    CString b;
    return stored == given ||
           (kesdpm::CanonicalGuid(stored, a) && kesdpm::CanonicalGuid(given, b) && a == b);
}

// The records of that GUID that the store left out as damaged go; kExitRejected when it left
// out none.
int RemoveDamaged(CommandContext& context, const CString& strGuid) {
    CKesDPMManager& store = *CKesDPMManager::GetKesDPMManager();
    bool bAny = false;
    for (const CKesDPMDamagedRecord& damaged : store.GetDamagedRecords()) {
        if (!SameGuid(damaged.guid, strGuid)) continue;
        store.RemoveDamagedRecord(damaged.id);
        bAny = true;
    }
    if (!bAny) return kExitRejected;
    if (store.SaveWork() == KES::eOk) return kExitOk;
    const KES::ErrorStatus status = store.GetLastStatus();
    if (status == KES::eConflict || status == KES::eBusy) context.NoteSaveConflict();
    return context.Fail(kExitStore, store.GetLastError());
}

}  // namespace

int RunDelete(CommandContext& context) {
    if (context.Arguments().size() != 1) return context.UsageError();
    std::vector<CString> texts;
    if (const int status = ReadTexts(context, texts); status != kExitOk) return status;
    CMaterialManage manage;
    if (const int status = StartCatalogue(context, manage); status != kExitOk) return status;
    if (FindMaterial(manage, texts[0]).pItem == nullptr) {
        if (const int status = RemoveDamaged(context, texts[0]); status != kExitRejected)
            return status;
    }
    FoundMaterial found;
    if (const int status = FindMaterial(context, manage, texts[0], false, found);
        status != kExitOk) {
        return status;
    }
    found.pType->Delete(found.pItem);
    return SaveCatalogue(context, manage);
}

}  // namespace kesmaterial
