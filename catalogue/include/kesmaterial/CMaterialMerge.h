#pragma once
/// @file
/// Brings a catalogue's unsaved work over onto what another program saved meanwhile.

#include <memory>
#include <vector>

#include "kes/CString.h"
#include "kesmaterial/CatalogueExport.h"

class CMaterialManage;

/// A material that this catalogue and the other program both changed.
struct KESMATERIAL_API MaterialMergeConflict {
    /// What each side did to the material.
    enum Kind {
        BOTH_EDITED,   ///< Mine: my changed values over theirs; theirs: their material as saved.
        THEY_DELETED,  ///< Mine: the material comes back as I have it; theirs: it stays gone.
        I_DELETED,     ///< They changed what I deleted; mine: deleted; theirs: kept as saved.
    };
    Kind eKind = BOTH_EDITED;  ///< What each side did.
    CString strTypeName;       ///< The material's type.
    CString strGuid;           ///< The material's GUID.
    CString strMyName;         ///< As this catalogue has it (or had it, when deleted here).
    CString strTheirName;      ///< As the other program saved it; empty when it deleted it.
    bool bKeepMine = true;     ///< The caller's decision: this catalogue's side (the default).
};

/// A new or renamed material of this catalogue that took another name to stay unique.
struct KESMATERIAL_API MaterialMergeRename {
    CString strTypeName;  ///< The material's type.
    CString strWanted;    ///< The name this catalogue gave it.
    CString strGiven;     ///< The name it was saved under.
};

/// Brings a catalogue's unsaved work over onto what another program saved meanwhile, after
/// the store refused the catalogue's save (KES::eConflict) or the catalogue went stale
/// (KES::eStale).
///
/// @code
/// CMaterialMerge merge(manage);
/// if (merge.Prepare()) {                    // reloads the store; nothing is written yet
///     for (auto& c : merge.GetConflicts())  // materials both sides changed
///         c.bKeepMine = ...;                // the user's choice, mine by default
///     if (merge.Finish()) ...               // manage now holds the saved result
/// }
/// @endcode
///
/// The work is every user material the catalogue made, changed (the values that differ from
/// what the store held when the catalogue read or last saved it) or deleted, and the order of
/// each type it rearranged. A material the other program also changed or deleted since then
/// is a conflict, left to the caller to decide; a material both deleted is simply gone. A new
/// or renamed material whose name the other program has taken in its type meanwhile gets the
/// copy name (MaterialDuplicate::GetCopyName) and is reported in GetRenamed. Until Finish has
/// saved, the catalogue keeps all its work and may be merged again.
///
/// It reloads the store: run it on the thread that changes the store, while no other thread
/// uses it.
class KESMATERIAL_API CMaterialMerge {
public:
    /// The catalogue is not owned; it must outlive the merge.
    explicit CMaterialMerge(CMaterialManage& mine);
    CMaterialMerge(const CMaterialMerge&) = delete;
    CMaterialMerge& operator=(const CMaterialMerge&) = delete;
    /// Drops the reloaded catalogue when Finish or Carry did not take it.
    ~CMaterialMerge();

    /// Notes the catalogue's work, reloads the store and builds a catalogue on what it holds
    /// now, and finds the conflicts. False, with the store's GetLastStatus telling why, when
    /// the store cannot be read again or no longer holds a type the work is in. Nothing is
    /// written; the catalogue keeps its work either way (it is stale after a reload).
    bool Prepare();
    /// The materials both sides changed, found by Prepare, for the caller to set bKeepMine.
    std::vector<MaterialMergeConflict>& GetConflicts();
    /// Applies the work with the choices of the conflicts to the reloaded catalogue and
    /// saves it. Once saved, the catalogue given to the constructor holds the result in
    /// place of what it held (every pointer into it from before is gone; materials keep their
    /// GUIDs) and true is returned. False when the save fails: the catalogue keeps its work,
    /// and a new merge may try again.
    bool Finish();
    /// As Finish, but nothing is saved and every conflict is left undecided: the catalogue
    /// given to the constructor then holds what the store now holds with the work on top,
    /// each material both changed as this catalogue has it, so that a caller goes on working
    /// on what the store holds. The conflicts still wait for a decision before its next save
    /// (TakeTheirs for those decided for the other program). False as for Finish.
    bool Carry();
    /// The new or renamed materials that took another name, after Finish or Carry.
    const std::vector<MaterialMergeRename>& GetRenamed() const;

    /// After Carry: the materials of these conflicts as the other program saved them, in the
    /// catalogue that Carry left (a material changed again since keeps what the other program
    /// saved; one deleted since stays deleted).
    static void TakeTheirs(CMaterialManage& manage,
                           const std::vector<MaterialMergeConflict>& conflicts);

private:
    // Finish and Carry: bSave false leaves the result unsaved.
    bool Apply(bool bSave);

    struct Work;
    CMaterialManage& m_mine;
    std::unique_ptr<Work> m_pWork;
    std::unique_ptr<CMaterialManage> m_pReloaded;
    std::vector<MaterialMergeConflict> m_arrConflict;
    std::vector<MaterialMergeRename> m_arrRenamed;
    bool m_bPrepared = false;
};
