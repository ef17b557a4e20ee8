#pragma once
/// @file
/// Merges a materials file into the user materials of a catalogue by GUID, all or nothing.
///
/// A GUID the catalogue does not know is a new material, appended to its type; a GUID whose
/// given values equal the material's changes nothing; one whose values differ is a conflict,
/// and so is a new material whose name its type already has. The policy decides what a
/// conflict does. System GUIDs, unknown types and properties, values the editor's checks
/// refuse and a GUID named twice are refused; one refusal, and nothing changes.

#include <string>
#include <string_view>
#include <vector>

#include "kesmaterial/exchange/ExchangeExport.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/exchange/MaterialsFile.h"
#include "kesmaterial/exchange/Refusal.h"

namespace kesmaterial::exchange {

/// What the merge does with a conflict.
enum class ConflictPolicy {
    Fail,     ///< Report every conflict and change nothing.
    Skip,     ///< Keep what the catalogue has.
    Replace,  ///< The file's values win (over the material of that GUID, or of that name).
    Rename,   ///< Keep both: the file's material comes in under the next free "NAME-2" name.
};
/// "fail", "skip", "replace" or "rename"; false for any other text.
KESMATERIAL_EXCHANGE_API bool ParseConflictPolicy(std::string_view text, ConflictPolicy& policy);

/// A material of the file that meets one of the catalogue, and what the policy made of it.
struct MergeConflict {
    /// How the two meet.
    enum class Kind {
        Changed,    ///< The GUID is there with other values.
        NameTaken,  ///< A new material whose name its type already has.
    };
    Kind eKind = Kind::Changed;  ///< How the two meet.
    Place place;                 ///< Where the file's material stands.
    CString strType;             ///< Its type.
    CString strName;             ///< the file's material's name
    CString strGuid;             ///< its GUID (empty for a new material without one)
    CString strResolution;       ///< what the policy made of it, in English; empty under Fail
    /// The same, for a caller that words it in its own language.
    enum class Resolution {
        None,            ///< under Fail: nothing was done
        Replaced,        ///< the material of that GUID took the file's values
        ReplacedByName,  ///< the material of that name (strOtherGuid) took them
        SameByName,      ///< the material of that name (strOtherGuid) holds them already
        Skipped,
        KeptBoth,  ///< the file's material added as strNewName, with a new GUID
        Renamed,   ///< the file's new material added as strNewName
    };
    Resolution eResolution = Resolution::None;  ///< What the policy made of it.
    CString strNewName;    ///< KeptBoth and Renamed: the name the file's material came in under.
    CString strOtherGuid;  ///< ReplacedByName and SameByName: the catalogue's material.

    /// One line: where, what, and what became of it.
    KESMATERIAL_EXCHANGE_API std::string Describe() const;
};

/// How many materials of the file each outcome had.
struct MergeSummary {
    int nAdded = 0;      ///< New materials appended.
    int nReplaced = 0;   ///< Materials that took the file's values.
    int nRenamed = 0;    ///< New materials added under another name.
    int nUnchanged = 0;  ///< Materials that hold the file's values already.
    int nSkipped = 0;    ///< Conflicts left as the catalogue has them.
    /// "added 2, replaced 1, renamed 0, unchanged 5, skipped 0"
    KESMATERIAL_EXCHANGE_API std::string Line() const;
};

/// One value a step gives a material: its caption (as the property page shows it), what the
/// material held (empty for a new one) and what it gets.
struct MergeValueChange {
    CString strCaption;  ///< As the property page shows it: "密度(kg/m³)".
    CString strOld;      ///< What the material held; empty for a new one.
    CString strNew;      ///< What it gets.
};

/// What the merge does (or would do) to one material of the file; an unchanged one has none.
struct MergeStep {
    /// What the step does.
    enum class Kind {
        Add,      ///< A new material appended.
        Replace,  ///< A material of the catalogue takes the file's values.
        Rename,   ///< A new material added under another name.
        Skip      ///< A conflict left as the catalogue has it.
    };
    Kind eKind = Kind::Add;  ///< What the step does.
    CString strType;         ///< The material's type.
    CString strName;         ///< the file's material's name (the catalogue's, when it gives none)
    CString strGuid;         ///< the file's GUID in the store's form (empty for a new one without)
    CString strNewName;      ///< Add and Rename: the name it is added under
    CString strTargetGuid;   ///< Replace: the material that takes the values
    std::vector<MergeValueChange> changes;  ///< Add, Rename and Replace: the values that change
};

/// What MergeMaterials found and did.
struct MergeReport {
    std::vector<std::string> refusals;     ///< One line each: where, and why.
    std::vector<Refusal> refused;          ///< The same, in parts, in the same order.
    std::vector<MergeConflict> conflicts;  ///< Every conflict, in the file's order.
    MergeSummary summary;                  ///< what the merge does (or did)
    /// Every material that is added, replaced, renamed or skipped, in the file's order, with
    /// the values that change: what a dry run lists. Empty after a merge that is no dry run.
    std::vector<MergeStep> steps;
    /// The user materials of the catalogue that a Replace gives the file's values, in a dry
    /// run too (the dialog keeps their values to undo the import).
    std::vector<CMaterialLibItem*> replaced;
    bool bApplied = false;  ///< the catalogue was changed

    /// Nothing may change: something was refused, or conflicts met the Fail policy.
    bool IsRefused(ConflictPolicy policy) const {
        return !refusals.empty() || (policy == ConflictPolicy::Fail && !conflicts.empty());
    }
};

/// Plans the merge; unless `bDryRun` and unless it is refused, makes it in the catalogue
/// (which the caller saves). Nothing reaches the store here.
KESMATERIAL_EXCHANGE_API MergeReport MergeMaterials(CMaterialManage& manage,
                                                    const MaterialsFile& file,
                                                    ConflictPolicy policy, bool bDryRun);
/// The same with a file the caller gives up: each material's entry is let go of once the
/// catalogue holds its values, so that a large file and the materials made of it are never
/// both whole in memory. The file is left empty.
KESMATERIAL_EXCHANGE_API MergeReport MergeMaterials(CMaterialManage& manage, MaterialsFile&& file,
                                                    ConflictPolicy policy, bool bDryRun);

}  // namespace kesmaterial::exchange
