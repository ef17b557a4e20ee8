#pragma once
/// @file
/// The host's way into the material library dialog.

#include <memory>

#include "kes/CString.h"
#include "kes/CStringArray.h"
#include "kesmaterial/ui/DialogsExport.h"

class CMaterialLibItem;
class CMaterialManage;

/// The host's way into the material library dialog. Each call builds a catalogue of its own
/// from the store, runs the dialog over it with the module's resources current and puts the
/// host's resource handle back on every way out.
///
/// @code
/// CManageMaterialTool tool;
/// tool.ManageMaterial(nullptr, true);            // manage the user materials
///
/// CMaterialLibItem* pChosen = nullptr;
/// tool.m_strTypeFilter = u"保温材料";              // only this type (empty: all)
/// if (tool.ManageMaterialGUID(pChosen, strGuid, false)) ... pChosen, m_arrOldName, ...
/// @endcode
///
/// A host that keeps a catalogue of its own sees the dialog's saves once it builds that
/// catalogue again (CMaterialManage::Init).
class KESMATERIAL_DIALOGS_API CManageMaterialTool {
public:
    CManageMaterialTool();   ///< A tool that holds no catalogue yet.
    ~CManageMaterialTool();  ///< Drops the catalogue of the last confirmed choice.
    CManageMaterialTool(const CManageMaterialTool&) = delete;
    CManageMaterialTool& operator=(const CManageMaterialTool&) = delete;

    /// True when the user closed the dialog with OK; false on Cancel, when the dialog cannot
    /// run or when the catalogue cannot be loaded (then nothing is shown). bEdit true opens
    /// it for managing user materials, false for browsing and choosing. pItem is not written.
    ///
    /// In a host that has not started the toolkit, the call starts it on the display (DISPLAY
    /// or WAYLAND_DISPLAY) and ends it before it returns, as the command line does; with no
    /// display it returns false at once. The store's GetLastStatus() then tells a Cancel
    /// (KES::eOk) from a failure: KES::eNoDisplay, KES::eNoStore or KES::eNotFound (no
    /// catalogue in the store), or a failure of the dialog (KES::eFailed). Call it from the
    /// thread that runs the toolkit: from another thread it returns false at once with
    /// KES::eInvalid, showing nothing. The process's signal dispositions are as the call
    /// found them when it returns (the toolkit's libraries would leave SIGPIPE ignored).
    bool ManageMaterial(CMaterialLibItem* pItem, bool bEdit);

    /// The same, over the types that m_strTypeFilter lets through, with the material of
    /// `strGuid` selected at the start when the catalogue has it. When true, pItem is the material
    /// selected at OK (null when the selection was no material) and the two name lists tell
    /// the dialog's edits; when false, pItem and the lists are left as they were, except
    /// that a dialog that ran empties the lists.
    ///
    /// The toolkit and the status as for ManageMaterial.
    ///
    /// The material handed out belongs to this call's catalogue, which the tool keeps alive
    /// until a later ManageMaterialGUID returns true or the tool is destroyed: the caller may
    /// use pItem until then, and must not delete it.
    bool ManageMaterialGUID(CMaterialLibItem*& pItem, CString strGuid, bool bEdit);

    /// Filled by a confirmed ManageMaterialGUID: for each start of the edit command, in
    /// order, the material's name before it.
    CStringArray m_arrOldName;
    /// Filled by a confirmed ManageMaterialGUID: for each confirmed edit, the material's name
    /// after it.
    CStringArray m_arrNewName;
    /// Set before ManageMaterialGUID: when not empty, only the type of exactly this name.
    CString m_strTypeFilter;

private:
    // The catalogue of the last confirmed ManageMaterialGUID, which its material lives in.
    std::unique_ptr<CMaterialManage> m_pChosenCatalogue;
};
