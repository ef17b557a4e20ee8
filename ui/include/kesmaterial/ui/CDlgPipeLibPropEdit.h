#pragma once
/// @file
/// "材料编辑", the dialog that edits one user material.

#include <memory>

#include "kes/ui/Afx.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/ui/CPagePipeLibProp.h"
#include "kesmaterial/ui/DialogsExport.h"

class CMaterialTypeItem;

/// "材料编辑", the modal dialog in which the user edits one user material through the
/// property page. Edits go straight into the caller's material; Cancel puts back the copy
/// taken when the dialog opened. Its border resizes it, the page and its grid following.
///
/// @code
/// CDlgPipeLibPropEdit dlg;
/// dlg.SetMaterial(pType, pMaterial);
/// if (dlg.DoModal() == kes::win::IDOK) ...   // pMaterial holds the edits; else it is as it was
/// @endcode
class KESMATERIAL_DIALOGS_API CDlgPipeLibPropEdit : public CDialog {
    DECLARE_DYNAMIC(CDlgPipeLibPropEdit)
public:
    /// A dialog of template 11001 over `pParent` (null: no parent).
    explicit CDlgPipeLibPropEdit(CWnd* pParent = nullptr);
    ~CDlgPipeLibPropEdit() override;  ///< Drops its backup copy; the material stays.

    /// Called before DoModal; neither is owned, and both outlive the dialog.
    void SetMaterial(CMaterialTypeItem* pTypeItem, CMaterialLibItem* pMaterial);

    /// Takes the backup copy and shows the material in the page, editable.
    kes::win::BOOL OnInitDialog() override;

    CPagePipeLibProp& GetPage() { return m_pageProp; }  ///< The page that edits the values.

    // The dialog's own workings, which no host calls, stay out of the reference.
    /// @cond
protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnBnClickedOk();
    void OnBnClickedCancel();
    void OnSize(kes::win::UINT nType, int cx, int cy);
    void OnGetMinMaxInfo(kes::win::MINMAXINFO* lpMMI);

    DECLARE_MESSAGE_MAP()

    CPagePipeLibProp m_pageProp;
    CMaterialTypeItem* m_pTypeItem = nullptr;     // not owned
    CMaterialLibItem* m_pMaterial = nullptr;      // not owned; edited in place
    std::unique_ptr<CMaterialLibItem> m_pBackup;  // the material as it was at start-up
    kes::win::CSize m_sizeMinTrack;  // the window's size at start-up, the smallest the border gives
    int m_nLastCx = 0;               // client size at the last size notification
    int m_nLastCy = 0;
    /// @endcond
};
