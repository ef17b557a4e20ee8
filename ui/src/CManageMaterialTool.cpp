#include "kesmaterial/ui/CManageMaterialTool.h"

#include "ModuleEntry.h"
#include "kes/ui/Afx.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/ui/CDlgPipeLibManage.h"

namespace {

HINSTANCE ModuleInstance() { return kesmaterial::module::ExtensionModule().hModule; }

CMaterialLibItem* FindByGuid(CMaterialManage& manage, const CString& strGuid) {
    for (int i = 0; i < manage.GetCount(); ++i) {
        CMaterialTypeItem* pType = manage.GetItem(i);
        if (pType == nullptr) continue;
        if (CMaterialLibItem* pItem = pType->GetItem(strGuid)) return pItem;
    }
    return nullptr;
}

}  // namespace

CManageMaterialTool::CManageMaterialTool() = default;

CManageMaterialTool::~CManageMaterialTool() = default;

bool CManageMaterialTool::ManageMaterial(CMaterialLibItem* pItem, bool bEdit) {
    try {
        // Declared before the handle's scope: the handle goes back first, then the dialog,
        // then the catalogue.
        std::unique_ptr<CMaterialManage> pManage;
        std::unique_ptr<CDlgPipeLibManage> pDialog;
        INT_PTR nResult = -1;
        {
            CScopedResourceHandle resources(ModuleInstance());
            pManage = std::make_unique<CMaterialManage>();
            if (!pManage->Init()) return false;
            pDialog = std::make_unique<CDlgPipeLibManage>(nullptr);
            pDialog->SetData(pManage.get(), pItem, bEdit);
            nResult = pDialog->DoModal();
        }
        pDialog.reset();
        pManage.reset();
        return nResult == IDOK;
    } catch (...) {
        return false;
    }
}

bool CManageMaterialTool::ManageMaterialGUID(CMaterialLibItem*& pItem, CString strGuid,
                                             bool bEdit) {
    try {
        auto pManage = std::make_unique<CMaterialManage>();
        if (!pManage->Init()) return false;
        CMaterialLibItem* pFound = FindByGuid(*pManage, strGuid);

        std::unique_ptr<CDlgPipeLibManage> pDialog;
        INT_PTR nResult = -1;
        {
            CScopedResourceHandle resources(ModuleInstance());
            m_arrOldName.RemoveAll();
            m_arrNewName.RemoveAll();
            pDialog = std::make_unique<CDlgPipeLibManage>(nullptr);
            pDialog->SetData(pManage.get(), pFound, bEdit);
            pDialog->SetTypeFilter(m_strTypeFilter);
            nResult = pDialog->DoModal();
            if (nResult == IDOK) {
                m_arrOldName.Append(pDialog->m_arrOldName);
                m_arrNewName.Append(pDialog->m_arrNewName);
                pItem = pDialog->GetCurItem();
            }
        }
        pDialog.reset();
        if (nResult != IDOK) return false;
        // The chosen material lives in this catalogue; the previous one's goes now.
        m_pChosenCatalogue = std::move(pManage);
        return true;
    } catch (...) {
        return false;
    }
}
