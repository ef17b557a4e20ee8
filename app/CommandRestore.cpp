/*
 * Brings one user material back to the state a given revision of its history left. The revision is
 * parsed first, then the material's history entries are queried by GUID and passed with the
 * catalogue to MaterialRestore, which returns the item or a problem text. The result is saved like
 * any other change.
 */
#include <charconv>
#include <string>

#include "CatalogueAccess.h"
#include "ExitCode.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/MaterialRestore.h"

namespace kesmaterial {

int RunRestore(CommandContext& context) {
    const auto& arguments = context.Arguments();
    if (arguments.size() != 2) return context.UsageError();
    long long revision = 0;
    const std::string& text = arguments[1];
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), revision);
    // The whole text must be consumed: 12 passes, 12a stops early, and 0, -3, +5 or an empty text
    // are refused.
    if (error != std::errc() || end != text.data() + text.size() || revision <= 0) {
        return context.UsageError("'" + text + "' is not a revision (a whole number)");
    }
    std::vector<CString> texts;
    if (const int status = ReadTexts(context, texts); status != kExitOk) return status;

    CMaterialManage manage;
    if (const int status = StartCatalogue(context, manage); status != kExitOk) return status;
    CKesDPMManager& store = *CKesDPMManager::GetKesDPMManager();
    CKesDPMHistoryQuery query;
    query.guid = texts[0];
    std::vector<CKesDPMHistoryEntry> entries;
    if (store.GetHistory(query, entries) != KES::eOk)
        return context.Fail(kExitStore, store.GetLastError());
    // A system material has no history of its own; it is refused as every change of one is.
    if (entries.empty()) {
        FoundMaterial found;
        if (const int status = FindMaterial(context, manage, texts[0], false, found);
            status != kExitOk) {
            return status;
        }
    }
    CString problem;
    CMaterialLibItem* pItem = MaterialRestore::Restore(manage, entries, revision, problem);
    if (pItem == nullptr) {
        return context.Fail(kExitRejected, problem.ToUtf8() + " " + Quoted(texts[0]));
    }
    // Set before the save, so that this save is recorded as a restore of this GUID.
    store.SetSaveAction(CKesDPMHistoryAction::eRestore, pItem->GetGUID());
    return SaveCatalogue(context, manage);
}

}  // namespace kesmaterial
