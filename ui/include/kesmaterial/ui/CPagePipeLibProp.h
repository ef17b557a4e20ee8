#pragma once
/// @file
/// The material property page: one material's values in a property grid.

#include "kes/CString.h"
#include "kes/ui/Afx.h"
#include "kesmaterial/ui/DialogsExport.h"

class CMaterialLibItem;
class CMaterialTypeItem;

/// The material property page: the property values of one material in a property grid
/// (caption, value). Read-only it is a view; editable, it checks every change the user makes
/// (MaterialValueCheck) and writes an accepted text straight into the material, or shows why
/// not in a message box and puts the stored text back.
///
/// A host creates it as a child dialog and places it itself:
///
/// @code
/// m_pageProp.Create(IDD_PAGE_PIPELIB_PROP, this);
/// m_pageProp.ShowWindow(SW_SHOW);
/// m_pageProp.MoveWindow(rc);
/// m_pageProp.ShowMaterial(pType, pMaterial, true);
/// @endcode
///
/// The rows point at the material's property value objects as they were when the grid was
/// last filled: after anything replaces those objects (material assignment), call
/// ShowMaterial again before the rows are edited or applied.
class KESMATERIAL_DIALOGS_API CPagePipeLibProp : public CPropertyPage {
    DECLARE_DYNAMIC(CPagePipeLibProp)
public:
    CPagePipeLibProp();            ///< A page of template 11002; Create makes its window.
    ~CPagePipeLibProp() override;  ///< The type and the material stay their owners'.

    /// Stores the type, the material and the read-only flag and fills the grid at once.
    /// Neither the type nor the material is owned; both must outlive the page or the next
    /// ShowMaterial.
    void ShowMaterial(CMaterialTypeItem* pTypeItem, CMaterialLibItem* pMaterial, bool bReadOnly);
    /// Rebuilds the grid: the category "基本信息" and one row per property definition.
    void FillGrid();
    /// Writes each row's text into its property value, without checks. An editor still open
    /// is committed first, so its text is checked as any other change.
    void ApplyValues();
    /// Commits an editor still open through the check; false when its text was refused (the
    /// row shows the stored text again).
    bool CommitOpenEditor();

    /// Puts the grid in place of the template's frame.
    kes::win::BOOL OnInitDialog() override;
    /// The grid fills the page once the host has placed it.
    void OnSize(kes::win::UINT nType, int cx, int cy);
    /// The grid's notification of a row the user changed: checks it. 1 when the change was
    /// rejected, else 0.
    kes::win::LRESULT OnGridNotify(kes::win::WPARAM wParam, kes::win::LPARAM lParam);

    /// Not empty, and only digits, points and a leading minus sign (MaterialValueCheck).
    static bool IsNumeric(CString strText);

    CXTPPropertyGrid& GetGrid() { return m_wndGrid; }  ///< The grid of the rows.
    /// The type given to ShowMaterial; not owned.
    CMaterialTypeItem* GetTypeItem() const { return m_pTypeItem; }
    /// The material given to ShowMaterial; not owned.
    CMaterialLibItem* GetMaterial() const { return m_pMaterial; }
    bool IsReadOnly() const { return m_bReadOnly; }  ///< As given to ShowMaterial.

    // The page's own workings, which no host calls, stay out of the reference.
    /// @cond
protected:
    void DoDataExchange(CDataExchange* pDX) override;

    DECLARE_MESSAGE_MAP()

    CXTPPropertyGrid m_wndGrid;
    int m_nLastCx = 0;  // client size of the latest size event
    int m_nLastCy = 0;
    CMaterialTypeItem* m_pTypeItem = nullptr;  // not owned
    CMaterialLibItem* m_pMaterial = nullptr;   // not owned
    bool m_bReadOnly = false;
    /// @endcond
};
