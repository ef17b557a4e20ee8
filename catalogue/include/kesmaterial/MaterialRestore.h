#pragma once
/// @file
/// A user material put back as an entry of the store's history has it: its values, its GUID
/// and, for a deleted one, its place. `kesmaterial restore` and the library dialog's history
/// view both restore here.

#include <vector>

#include "kes/CString.h"
#include "kesdpm/CKesDPMHistory.h"
#include "kesmaterial/CatalogueExport.h"

class CMaterialLibItem;
class CMaterialManage;

/// Restoring user materials from the store's history.
namespace MaterialRestore {

/// Puts a material back in the catalogue as the entry of `revision` in its `history` (its
/// entries, oldest first, as CKesDPMManager::GetHistory gives them) left it: every property
/// value it had; a material deleted since comes back with its GUID where it was when it was
/// deleted (last in its type when that place is gone). A name another user material has taken
/// meanwhile gives way to the copy name (MaterialDuplicate::GetCopyName). Nothing is saved: the
/// catalogue's Save writes it, and the store's history calls that save a restore (SetSaveAction).
/// @return the restored material, or null with `strProblem` saying why and nothing changed:
///   a system material ("请选择用户材料"), a revision the history does not hold or whose
///   entry is a delete, a type the catalogue does not hold.
KESMATERIAL_API CMaterialLibItem* Restore(CMaterialManage& manage,
                                          const std::vector<CKesDPMHistoryEntry>& history,
                                          long long revision, CString& strProblem);

}  // namespace MaterialRestore
