#pragma once
/// @file
/// "材料库", the material library dialog.

#include <cstdint>
#include <memory>
#include <vector>

#include "kes/CString.h"
#include "kes/CStringArray.h"
#include "kes/ui/Afx.h"
#include "kesmaterial/ui/CPagePipeLibProp.h"
#include "kesmaterial/ui/DialogsExport.h"

class CMaterialLibItem;
class CMaterialManage;
class CMaterialMatch;
class CMaterialTypeItem;
class CMaterialUndoStep;
struct MaterialMergeConflict;
namespace kesmaterial::exchange {
enum class ConflictPolicy;
}
namespace kesmaterial::ui {
class LibraryUndoHistory;
struct LibraryCommand;
struct LibraryView;
}  // namespace kesmaterial::ui

/// "材料库", the material library dialog: a tree of every material type with its system and
/// its user materials, a toolbar with new, edit and delete under it, and the property page
/// beside it, which shows the selected material read-only. OK saves the catalogue.
///
/// The dialog is resizable from its template's size up; a divider between the tree's column
/// and the page lets the user widen the tree.
///
/// @code
/// CDlgPipeLibManage dlg;
/// dlg.SetData(pManage, nullptr, true);   // the catalogue is not owned
/// if (dlg.DoModal() == kes::win::IDOK) ... dlg.GetCurItem(), dlg.m_arrOldName, dlg.m_arrNewName
/// @endcode
///
/// A type node's item data points to its type in the catalogue; a material node's is its
/// type's handle of the material (CMaterialTypeItem::HandleOf), never its address, so that a
/// node left over from a material that is gone finds nothing; the roots carry none. TypeOf
/// and MaterialOf read them.
///
/// When another program saved the store meanwhile, OK may bring the dialog's work over onto
/// what it saved (CMaterialMerge): the catalogue then holds new types and materials in place
/// of the ones it held, so a caller's pointers into it from before the dialog are gone; the
/// materials keep their GUIDs, and GetCurItem gives the chosen one in the new catalogue.
///
/// Runs on the toolkit's thread, with the module's resources current (CManageMaterialTool
/// does both for a host).
class KESMATERIAL_DIALOGS_API CDlgPipeLibManage : public CDialog {
    DECLARE_DYNAMIC(CDlgPipeLibManage)
public:
    /// @name The toolbar's buttons
    /// Each id is also the message its click sends to the dialog; a host or a test may send
    /// it along the same path.
    /// @{
    static constexpr kes::win::UINT kMsgNewMaterial =
        kes::win::WM_USER + 1000;  ///< New user material.
    static constexpr kes::win::UINT kMsgDuplicateMaterial =
        kes::win::WM_USER + 1001;  ///< Copy of the selection.
    static constexpr kes::win::UINT kMsgEditMaterial =
        kes::win::WM_USER + 1002;  ///< Edit the selection.
    static constexpr kes::win::UINT kMsgDeleteMaterial =
        kes::win::WM_USER + 1003;  ///< Delete the selection.
    static constexpr kes::win::UINT kMsgMoveUp =
        kes::win::WM_USER + 1004;  ///< The selection one place up.
    static constexpr kes::win::UINT kMsgMoveDown =
        kes::win::WM_USER + 1005;  ///< The selection one place down.
    /// Undo of the dialog's own commands since it opened (also Ctrl+Z).
    static constexpr kes::win::UINT kMsgUndo = kes::win::WM_USER + 1006;
    /// Redo of an undone command (also Ctrl+Y and Ctrl+Shift+Z).
    static constexpr kes::win::UINT kMsgRedo = kes::win::WM_USER + 1007;
    /// @}
    /// @name The commands of the user side's context menu
    /// @{
    static constexpr kes::win::UINT kCmdExportType = 0x8101;  ///< Export the type's user materials.
    static constexpr kes::win::UINT kCmdExportAll =
        0x8102;                                           ///< Export every type's user materials.
    static constexpr kes::win::UINT kCmdImport = 0x8103;  ///< Import; a conflict refuses it all.
    static constexpr kes::win::UINT kCmdImportSkip = 0x8104;  ///< Import, keeping the catalogue's.
    static constexpr kes::win::UINT kCmdImportReplace =
        0x8105;  ///< Import, the file's values winning.
    static constexpr kes::win::UINT kCmdImportRename = 0x8106;  ///< Import, keeping both.
    static constexpr kes::win::UINT kCmdHistory = 0x8107;  ///< A material's history ("历史…").
    /// @}

    /// A dialog of template 8001 over `pParent` (null: no parent); SetData before DoModal.
    explicit CDlgPipeLibManage(CWnd* pParent = nullptr);
    ~CDlgPipeLibManage() override;  ///< The catalogue stays its owner's.

    /// The catalogue (not owned), the material to start from and the mode: bEdit true shows
    /// the toolbar and lets its commands work; false is for browsing and choosing. The
    /// start-up replaces pItem by the selection before the user sees anything.
    void SetData(CMaterialManage* pManage, CMaterialLibItem* pItem, bool bEdit);
    /// When not empty, only the type of exactly that name is shown.
    void SetTypeFilter(CString strType);
    /// The selected material, or null when the selection is no material node.
    CMaterialLibItem* GetCurItem();

    /// Builds the search field, the page, the divider and the toolbar, fills the tree and
    /// selects the material given to SetData; empties the name lists.
    kes::win::BOOL OnInitDialog() override;
    /// Ctrl+F, Escape in the search field, and the tree's Delete, F2 and Ctrl+D.
    kes::win::BOOL PreTranslateMessage(kes::win::MSG* pMsg) override;

    CTreeCtrl& GetTree() { return m_treeLib; }          ///< The tree of types and materials.
    CButtonToolBar& GetToolBar() { return m_toolBar; }  ///< The toolbar under the tree.
    CPagePipeLibProp& GetPage() { return m_pageProp; }  ///< The property page beside it.
    CSplitterBar& GetSplitter() { return m_splitter; }  ///< The divider between the two.
    kes::win::HTREEITEM GetUserRoot() const {
        return m_hUserRoot;
    }                                             ///< The user materials' root node.
    CEdit& GetFindField() { return m_editFind; }  ///< The search field above the tree.
    /// Lays the search field over the width of the tree, just above it; call it whenever the
    /// tree has moved.
    void PlaceFindField();
    /// The type of a type node; null for null or a node that names none.
    CMaterialTypeItem* TypeOf(kes::win::HTREEITEM hTypeNode) const;
    /// The material of a material node; null for null, a node that names none, and a node
    /// whose material is gone (whatever material took its memory since).
    CMaterialLibItem* MaterialOf(kes::win::HTREEITEM hMaterialNode) const;

    // The dialog's own workings, which no host calls, stay out of the reference.
    /// @cond
protected:
    void DoDataExchange(CDataExchange* pDX) override;

    void FillTree();
    // The roots, every type and material, and the search applied, without touching the
    // selection or the focus; the node of pFind on the side bUserSide when it is shown, or
    // null.
    kes::win::HTREEITEM FillTreeNodes(CMaterialLibItem* pFind, bool bUserSide);
    // Shows the tree for the current search, keeping the selected material selected while it
    // is still shown.
    void RefillTree();
    // Brings the material nodes in line with the catalogue and hides what the search leaves
    // out: a type without a match, a material that does not match; a type with matches is
    // opened. bLayOut: without a search, the types are closed again. The node of pFind on
    // the side bUserSide when it is shown, else null.
    kes::win::HTREEITEM ApplySearch(CMaterialLibItem* pFind, bool bUserSide, bool bLayOut);
    // One type node's part of it; the number of materials shown.
    int SyncTypeNode(kes::win::HTREEITEM hTypeNode, CMaterialTypeItem& type, bool bSys,
                     CMaterialMatch& match, CMaterialLibItem* pFind, kes::win::HTREEITEM& hFound);
    // Duplicate, up and down, for the node that became selected.
    void UpdateArrangeButtons(kes::win::HTREEITEM hSelected);
    // The search field and the three buttons of OnInitDialog.
    void CreateFindField();
    void AddArrangeButtons();
    // The type node and the material node of the selection (null where there is none);
    // true when the selection lies under the user root.
    bool GetSelNodes(kes::win::HTREEITEM& hTypeNode, kes::win::HTREEITEM& hMaterialNode);
    void ShowSelProp(kes::win::HTREEITEM hTypeNode, kes::win::HTREEITEM hMaterialNode);
    void UpdateSelection();

    void OnSelchangedTree(NMHDR* pNMHDR, kes::win::LRESULT* pResult);
    void OnSize(kes::win::UINT nType, int cx, int cy);
    void OnGetMinMaxInfo(kes::win::MINMAXINFO* lpMMI);
    void OnSplitterDragged(NMHDR* pNMHDR, kes::win::LRESULT* pResult);
    void OnDblclkTree(NMHDR* pNMHDR, kes::win::LRESULT* pResult);
    kes::win::LRESULT OnNewMaterial(kes::win::WPARAM wParam, kes::win::LPARAM lParam);
    kes::win::LRESULT OnEditMaterial(kes::win::WPARAM wParam, kes::win::LPARAM lParam);
    kes::win::LRESULT OnDeleteMaterial(kes::win::WPARAM wParam, kes::win::LPARAM lParam);
    void OnBnClickedOk();
    // The catalogue's save, which on a server may wait for a lock another program holds:
    // meanwhile the busy cursor shows, every control but Cancel is disabled, the dialog
    // paints and takes input, and Cancel gives the wait up (eCancelled: the store as it was,
    // the work still in the dialog).
    bool SaveResponsively();

    // The context menu of the user root and its type nodes: export and import of user
    // materials (CDlgPipeLibManageExchange.cpp); when browsing, export only. An import changes
    // the dialog's catalogue only; like every other change it reaches the store with OK.
    void OnRclickTree(NMHDR* pNMHDR, kes::win::LRESULT* pResult);
    // pType null: every type's user materials.
    void ExportMaterials(CMaterialTypeItem* pType);
    // pType null: a materials file of any types; else a CSV file may be read into the type.
    void ImportMaterials(CMaterialTypeItem* pType, kesmaterial::exchange::ConflictPolicy ePolicy);
    // Puts every user type node's material nodes back in line with the catalogue.
    void RefillUserTree();
    // 历史… on a user material: its history, and the revision the user chose put back into
    // the catalogue as an undoable command (OK saves it, recorded as a restore).
    void ShowHistory(CMaterialTypeItem* pType, CMaterialLibItem* pItem);
    // OK after another program saved (CDlgPipeLibManageMerge.cpp): asks whether to bring
    // this dialog's work over onto what it saved, asks about the materials both changed, and
    // saves; true once saved. False leaves the dialog with all its work.
    bool OfferMerge();
    // Before a save, after a merge whose list of materials both changed was cancelled: the
    // same question again (CDlgPipeLibManageMerge.cpp). False when the user cancels it.
    bool DecidePendingConflicts();
    // The tree and the page over the merged catalogue, the material of that GUID selected.
    void ShowMergedCatalogue(const CString& strChosen, bool bUserSide);
    // The page and every node let go of the catalogue's types and materials, before they go.
    void LetGoOfCatalogue();
    // After a failed save, Cancel also drops whatever the store still holds unsaved, so
    // that no later save of the host writes it.
    void OnCancel() override;
    kes::win::LRESULT OnDuplicateMaterial(kes::win::WPARAM wParam, kes::win::LPARAM lParam);
    kes::win::LRESULT OnMoveUp(kes::win::WPARAM wParam, kes::win::LPARAM lParam);
    kes::win::LRESULT OnMoveDown(kes::win::WPARAM wParam, kes::win::LPARAM lParam);
    void OnChangeFind();

    // Undo and redo (CDlgPipeLibManageUndo.cpp). Each command notes what it changes in a
    // step before it changes it, and records the step when done; undo and redo put the
    // catalogue back and then the tree, the selection and the page.
    kes::win::LRESULT OnUndo(kes::win::WPARAM wParam, kes::win::LPARAM lParam);
    kes::win::LRESULT OnRedo(kes::win::WPARAM wParam, kes::win::LPARAM lParam);
    void AddUndoButtons();
    void UpdateUndoButtons();
    kesmaterial::ui::LibraryView CurrentView();
    // A command done; bEdit: the edit command. A step that changed nothing is dropped.
    void RecordCommand(std::unique_ptr<CMaterialUndoStep> pStep,
                       const kesmaterial::ui::LibraryView& before, bool bEdit = false);
    void ApplyCommand(kesmaterial::ui::LibraryCommand& command, bool bRedo);
    // Other programs' saves (CDlgPipeLibManageFollow.cpp): every half second the dialog
    // asks the store; with no changes of its own it shows what they saved (the tree filled
    // again, the selection and the search kept) and says so in its title; with changes it
    // only says so, and OK saves as ever.
    void StartFollowing();
    kes::win::LRESULT OnTimerMessage(kes::win::WPARAM wParam, kes::win::LPARAM lParam);
    void FollowOtherSaves();
    void NoteOtherSaves();
    // Selects what the view names and shows its page, giving up a search that hides it.
    void ShowView(const kesmaterial::ui::LibraryView& view);
    kes::win::HTREEITEM FindViewNode(const kesmaterial::ui::LibraryView& view);

    DECLARE_MESSAGE_MAP()

    // Runs the edit dialog over a material of the type; its modal result.
    static kes::win::INT_PTR RunEditDialog(CMaterialTypeItem* pType, CMaterialLibItem* pItem);
    // The common start of new, edit and delete: false when the command is to do nothing more.
    bool StartUserCommand(kes::win::HTREEITEM& hTypeNode, kes::win::HTREEITEM& hMaterialNode);
    // Moves the selected user material before (up) or after (down) its neighbour in the tree.
    void MoveSelected(bool bUp);
    // Shows a material just added to the type's user materials as its last node, selected;
    // under a search, as KeepSearchTrue does.
    void ShowNewUserMaterial(CMaterialTypeItem* pType, CMaterialLibItem* pItem);
    // After a command under a search: the tree shows again just what the search finds (a
    // type left without a match is hidden), and the material the command made, renamed or
    // copied (pMade, may be null) besides, selected, so that it does not vanish under the
    // user's hands; that one goes the filter's way once the search text changes. Without a
    // search, nothing to do.
    void KeepSearchTrue(CMaterialLibItem* pMade);

    // The divider's layout. The tree's column (the tree and the toolbar under it) keeps its
    // left edge and the page's column its right edge; the divider moves the right edges of
    // the one and the left edges of the other, by dx as far as the minimum widths allow.
    std::vector<CWnd*> TreeColumn();
    std::vector<CWnd*> PageColumn();
    void MoveDivider(int dx);
    int MinPageWidth() const;

    CButtonToolBar m_toolBar;
    CPagePipeLibProp m_pageProp;
    CImageList m_imageList;
    CTreeCtrl m_treeLib;
    CSplitterBar m_splitter;
    CMaterialManage* m_pManage = nullptr;  // not owned
    kes::win::HTREEITEM m_hUserRoot = nullptr;
    CMaterialLibItem* m_pCurItem = nullptr;  // not owned
    bool m_bEdit = false;
    int m_nLastCx = 0;  // client size at the last size notification
    int m_nLastCy = 0;
    kes::win::CSize m_sizeMinTrack;  // the window's size at start-up, the smallest the border gives
    CString m_strTypeFilter;
    bool m_bSaveFailed = false;
    bool m_bSaving = false;       // inside SaveResponsively
    bool m_bCancelAsked = false;  // Cancel pressed while it waited
    // Materials both this dialog and another program changed, still to be decided: a merge
    // carried the work over onto what the other program saved and left them as they are here.
    std::vector<MaterialMergeConflict> m_arrPendingConflict;
    CEdit m_editFind;
    // What the search field holds; empty shows everything.
    CString m_strFind;
    // The GUIDs of the materials 历史… restored: the save of OK calls their entries restores.
    std::vector<CString> m_arrRestored;
    std::vector<CString> m_arrMoved;  // the materials the user moved, for the same save
    // The material a command made or renamed under the search, shown until the search text
    // changes (KeepSearchTrue); compared with node data only, never followed.
    const CMaterialLibItem* m_pShownBeyondSearch = nullptr;
    // Which materials of a type the search matches while the tree is brought in line; the
    // catalogue's materials of the type, as item data.
    std::vector<char> m_vecMatched;
    std::vector<kes::win::DWORD_PTR> m_vecItemData;
    std::unique_ptr<kesmaterial::ui::LibraryUndoHistory> m_pUndo;
    std::uint64_t m_nOtherSavesSeen = 0;  // the store's count of other saves taken in, shown
    CString m_strTitle;                   // the title before any note
    bool m_bOtherSavesNoted = false;

    /// @endcond
public:
    /// For each start of the edit command, the material's name before the edit. Read once
    /// the dialog has closed.
    CStringArray m_arrOldName;
    /// For each confirmed edit, the material's name after it. Read once the dialog has
    /// closed.
    CStringArray m_arrNewName;
};
