#include "kesmaterial/ui/CManageMaterialTool.h"

#include "ModuleEntry.h"
#include "kes/ui/Afx.h"
#include "kes/ui/ToolkitSession.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/ui/CDlgPipeLibManage.h"
#include "kes/ui/GlobalWinTypes.h"

namespace {

HINSTANCE ModuleInstance() { return kesmaterial::module::ExtensionModule().hModule; }

CKesDPMManager& Store() { return *CKesDPMManager::GetKesDPMManager(); }

// The toolkit for the call, started when the host has not: false, with the status set,
// when it cannot run.
bool StartToolkit(kes::ui::ToolkitSession& toolkit) {
    // Another thread's toolkit would never run this call's dialog: refused, not waited for.
    if (!kes::ui::ToolkitSession::OnToolkitThread()) {
        Store().SetLastStatus(KES::eInvalid,
                              "the library dialog must be called on the thread that runs the "
                              "toolkit (the host's UI thread)");
        return false;
    }
    if (toolkit.Start()) return true;
    Store().SetLastStatus(KES::eNoDisplay, toolkit.Error());
    return false;
}

// The dialog ended: OK and Cancel are no failures.
bool Ended(INT_PTR nResult) {
    if (nResult == -1) {
        Store().SetLastStatus(KES::eFailed, "the library dialog could not be shown");
        return false;
    }
    Store().SetLastStatus(KES::eOk);
    return nResult == IDOK;
}

bool Failed() {
    Store().SetLastStatus(KES::eFailed, "the library dialog failed");
    return false;
}

}  // namespace

CManageMaterialTool::CManageMaterialTool() = default;

CManageMaterialTool::~CManageMaterialTool() = default;

bool CManageMaterialTool::ManageMaterial(CMaterialLibItem* pItem, bool bEdit) {
    try {
        kes::ui::ToolkitSession toolkit;  // goes last: the dialog needs it until it is gone
        if (!StartToolkit(toolkit)) return false;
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
        return Ended(nResult);
    } catch (...) {
        return Failed();
    }
}

bool CManageMaterialTool::ManageMaterialGUID(CMaterialLibItem*& pItem, CString strGuid,
                                             bool bEdit) {
    try {
        // The toolkit of a call that started it ends with the call; the material handed
        // out needs none.
        kes::ui::ToolkitSession toolkit;
        if (!StartToolkit(toolkit)) return false;
        auto pManage = std::make_unique<CMaterialManage>();
        if (!pManage->Init()) return false;
        CMaterialLibItem* pFound = pManage->FindItem(strGuid);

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
        if (!Ended(nResult)) return false;
        // The chosen material lives in this catalogue; the previous one's goes now.
        m_pChosenCatalogue = std::move(pManage);
        return true;
    } catch (...) {
        return Failed();
    }
}
