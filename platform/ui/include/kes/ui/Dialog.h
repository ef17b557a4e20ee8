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
    CDataExchange(CWnd* pDlgWnd, kes::win::BOOL bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

    kes::win::BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
};

// Binds the member control to the dialog's control with that id the first time it runs.
KES_UI_API void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

class KES_UI_API CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog();
    explicit CDialog(kes::win::UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Runs the dialog: IDOK, IDCANCEL or whatever EndDialog was given; -1 when the template
    // cannot be found or the window cannot be made.
    virtual kes::win::INT_PTR DoModal();
    // Makes a modeless dialog (a child window when the template has WS_CHILD). FALSE when
    // the template cannot be found or the window cannot be made.
    kes::win::BOOL Create(kes::win::UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    void EndDialog(int nResult);

    kes::win::BOOL UpdateData(kes::win::BOOL bSaveAndValidate = 1);
    // Dialog units to pixels, with the dialog's font.
    void MapDialogRect(kes::win::LPRECT lpRect) const;

    // The dialog font's base units: MapDialogRect scales x by cx/4 and y by cy/8.
    kes::win::CSize GetDialogBaseUnits() const { return m_sizeBaseUnits; }
    void SetDialogBaseUnits(kes::win::CSize size) { m_sizeBaseUnits = size; }

    kes::win::UINT GetTemplateId() const { return m_nIDTemplate; }
    // True between the start of the modal loop and its end.
    bool IsRunningModal() const { return m_bInModalLoop; }
    // True once EndDialog has been called for this run of the dialog.
    bool HasEnded() const { return m_bEnded; }

    virtual kes::win::BOOL OnInitDialog();

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual void OnOK();
    virtual void OnCancel();

    DECLARE_MESSAGE_MAP()

    kes::win::UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

private:
    void DestroyDialogWindow();

    kes::win::CSize m_sizeBaseUnits{4, 8};  // average character width and height of the dialog font
    int m_nModalResult = -1;
    bool m_bEnded = false;
    bool m_bInModalLoop = false;
};

// A property page run as a modeless child dialog of its host.
class KES_UI_API CPropertyPage : public CDialog {
    DECLARE_DYNAMIC(CPropertyPage)
public:
    explicit CPropertyPage(kes::win::UINT nIDTemplate, kes::win::UINT nIDCaption = 0);
    ~CPropertyPage() override;
};
