#pragma once
// Dialogs made from the dialog templates of the current resource handle (or of a library of
// the extension-library chain): modal with DoModal, or modeless with Create, which is how a
// host runs a property page as a child window.

#include "kes/ui/UiExport.h"
#include "kes/ui/Wnd.h"

class CDialog;

// The state of one data exchange between a dialog and its member controls.
class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
};

// Binds the member control to the dialog's control with that id the first time it runs.
KES_UI_API void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

class KES_UI_API CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog();
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Runs the dialog: IDOK, IDCANCEL or whatever EndDialog was given; -1 when the template
    // cannot be found or the window cannot be made.
    virtual INT_PTR DoModal();
    // Makes a modeless dialog (a child window when the template has WS_CHILD). FALSE when
    // the template cannot be found or the window cannot be made.
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    void EndDialog(int nResult);

    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    // Dialog units to pixels, with the dialog's font.
    void MapDialogRect(LPRECT lpRect) const;

    // The dialog font's base units: MapDialogRect scales x by cx/4 and y by cy/8.
    CSize GetDialogBaseUnits() const { return m_sizeBaseUnits; }
    void SetDialogBaseUnits(CSize size) { m_sizeBaseUnits = size; }

    UINT GetTemplateId() const { return m_nIDTemplate; }
    // True between the start of the modal loop and its end.
    bool IsRunningModal() const { return m_bInModalLoop; }
    // True once EndDialog has been called for this run of the dialog.
    bool HasEnded() const { return m_bEnded; }

    virtual BOOL OnInitDialog();

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual void OnOK();
    virtual void OnCancel();

    DECLARE_MESSAGE_MAP()

    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

private:
    void DestroyDialogWindow();

    CSize m_sizeBaseUnits{4, 8};  // average character width and height of the dialog font
    int m_nModalResult = -1;
    bool m_bEnded = false;
    bool m_bInModalLoop = false;
};

// A property page run as a modeless child dialog of its host.
class KES_UI_API CPropertyPage : public CDialog {
    DECLARE_DYNAMIC(CPropertyPage)
public:
    explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
    ~CPropertyPage() override;
};
