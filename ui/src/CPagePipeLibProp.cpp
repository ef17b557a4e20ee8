#include "kesmaterial/ui/CPagePipeLibProp.h"

#include "kes/resources/ResourceIds.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialLibPropVal.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/CMaterialTypeProp.h"
#include "kesmaterial/MaterialValueCheck.h"
#include "LibraryDialogTexts.h"
#include "kes/ui/GlobalWinTypes.h"

IMPLEMENT_DYNAMIC(CPagePipeLibProp, CPropertyPage)

BEGIN_MESSAGE_MAP(CPagePipeLibProp, CPropertyPage)
ON_WM_SIZE()
ON_MESSAGE(XTPWM_PROPERTYGRID_NOTIFY, &CPagePipeLibProp::OnGridNotify)
END_MESSAGE_MAP()

namespace {

CMaterialLibPropVal* ValueOfRow(CXTPPropertyGridItem* pRow) {
    return reinterpret_cast<CMaterialLibPropVal*>(pRow->GetItemData());
}

}  // namespace

CPagePipeLibProp::CPagePipeLibProp() : CPropertyPage(IDD_PAGE_PIPELIB_PROP) {}

CPagePipeLibProp::~CPagePipeLibProp() = default;

void CPagePipeLibProp::DoDataExchange(CDataExchange* pDX) { CPropertyPage::DoDataExchange(pDX); }

BOOL CPagePipeLibProp::OnInitDialog() {
    CPropertyPage::OnInitDialog();

    // The grid takes the place of the template's hidden frame, under the same id.
    CRect rc;
    if (CWnd* pPlaceholder = GetDlgItem(IDC_STATIC_GRID)) {
        pPlaceholder->GetWindowRect(rc);
        ScreenToClient(rc);
    }
    m_wndGrid.Create(rc, this, IDC_STATIC_GRID);
    m_wndGrid.MoveWindow(rc, TRUE);
    m_wndGrid.ShowWindow(SW_SHOW);
    m_wndGrid.SetTheme(6);
    m_wndGrid.ShowHelp(FALSE);
    m_wndGrid.ModifyStyle(WS_CLIPCHILDREN, 0);

    FillGrid();
    return TRUE;
}

void CPagePipeLibProp::ShowMaterial(CMaterialTypeItem* pTypeItem, CMaterialLibItem* pMaterial,
                                    bool bReadOnly) {
    m_pTypeItem = pTypeItem;
    m_pMaterial = pMaterial;
    m_bReadOnly = bReadOnly;
    FillGrid();
}

void CPagePipeLibProp::FillGrid() {
    m_wndGrid.ResetContent();
    CXTPPropertyGridItem* pCategory =
        m_wndGrid.InsertCategory(0, kesmaterial::ui::kCategoryCaption);
    if (m_pMaterial == nullptr || m_pTypeItem == nullptr) return;

    for (int i = 0; i < m_pTypeItem->GetCountProp(); ++i) {
        CMaterialTypeProp* pProp = m_pTypeItem->GetItemProp(i);
        // The first of the material's values under the definition's property id.
        CMaterialLibPropVal* pVal = m_pMaterial->GetPropW(pProp->GetPropId());

        const CString strCaption = MaterialValueCheck::RowCaption(*pProp);
        const CString strValue = pVal != nullptr ? pVal->GetPropVal() : CString();

        CXTPPropertyGridItem* pRow =
            pCategory->InsertChildItem(i, new CXTPPropertyGridItem(strCaption, strValue));
        pRow->SetReadOnly(m_bReadOnly ? TRUE : FALSE);
        pRow->SetItemData(reinterpret_cast<DWORD_PTR>(pVal));
    }
    pCategory->Expand();
}

void CPagePipeLibProp::ApplyValues() {
    // A text still in its editor goes through the check first, like any other change; a
    // rejected one is back at the stored text before the rows are read.
    m_wndGrid.CommitOpenEditor();

    CXTPPropertyGridItem* pCategory = m_wndGrid.GetCategories()->GetAt(0);
    if (pCategory == nullptr) return;
    CXTPPropertyGridItems* pRows = pCategory->GetChilds();
    for (int i = 0; i < pRows->GetCount(); ++i) {
        CXTPPropertyGridItem* pRow = pRows->GetAt(i);
        // A row of a definition the material holds no value for has nowhere to write.
        if (CMaterialLibPropVal* pVal = ValueOfRow(pRow)) pVal->SetPropVal(pRow->GetValue());
    }
}

bool CPagePipeLibProp::CommitOpenEditor() { return m_wndGrid.CommitOpenEditor() != FALSE; }

void CPagePipeLibProp::OnSize(UINT nType, int cx, int cy) {
    CPropertyPage::OnSize(nType, cx, cy);
    // The first size event comes while the page is still at its template size, before the
    // host has placed it; from then on the grid fills the page.
    if (m_wndGrid.GetSafeHwnd() != nullptr && m_nLastCx > 0)
        m_wndGrid.MoveWindow(0, 0, cx, cy, TRUE);
    m_nLastCx = cx;
    m_nLastCy = cy;
}

LRESULT CPagePipeLibProp::OnGridNotify(WPARAM wParam, LPARAM lParam) {
    if (wParam != XTP_PGN_ITEMVALUE_CHANGED) return 0;
    auto* pRow = reinterpret_cast<CXTPPropertyGridItem*>(lParam);
    if (pRow == nullptr) return 0;

    const CString strText = pRow->GetValue();
    const CString strCaption = pRow->GetCaption();
    CMaterialLibPropVal* pVal = ValueOfRow(pRow);
    if (pVal == nullptr) {
        // The material holds no value for this row: nothing is checked or written, and the
        // row shows again that it holds nothing.
        pRow->SetValue(CString());
        return 0;
    }

    const MaterialValueCheck::Verdict verdict =
        MaterialValueCheck::Check(strCaption, strText, m_pTypeItem, m_pMaterial);
    if (!verdict.bAccepted) {
        AfxMessageBox(verdict.strMessage, MB_OK);
        pRow->SetValue(pVal->GetPropVal());
        return 1;
    }

    if (MaterialValueCheck::KindOfCaption(strCaption) == MaterialValueCheck::RowKind::Name) {
        if (CMaterialLibItem* pOwner = pVal->GetMaterialItem()) pOwner->SetMaterialName(strText);
    }
    pVal->SetPropVal(strText);
    return 0;
}

bool CPagePipeLibProp::IsNumeric(CString strText) { return MaterialValueCheck::IsNumeric(strText); }
