#pragma once
// A library dialog over the standard store and its three user materials (OpenStandardStore),
// each run driven by the test as a user would drive it.

#include <functional>
#include <memory>
#include <utility>

#include "GuiTesting.h"
#include "LibraryTestSupport.h"
#include "kes/testing/StoreProbe.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/ui/CDlgPipeLibManage.h"

namespace librarytest {

class LibraryDialogFixture : public kes::testing::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        OpenStandardStore();
        StartCatalogue(m_manage);
    }
    void TearDown() override {
        kes::testing::StoreProbe::Reset();
        GuiTest::TearDown();
    }

    // Runs a new dialog over m_manage; `step` is what the user does and must end it. The
    // dialog stays for a look at it afterwards.
    INT_PTR Run(bool bEdit, std::function<void(CDlgPipeLibManage&)> step,
                const CString& strFilter = CString(), CMaterialLibItem* pStart = nullptr) {
        m_dlg = std::make_unique<CDlgPipeLibManage>();
        m_dlg->SetData(&m_manage, pStart, bEdit);
        m_dlg->SetTypeFilter(strFilter);
        kes::testing::DriveNextModal([this, step = std::move(step)](CDialog& d) {
            EXPECT_EQ(&d, m_dlg.get());
            step(*m_dlg);
        });
        return m_dlg->DoModal();
    }

    CMaterialTypeItem* Type(const CString& strName) { return m_manage.GetItemSetByType(strName); }

    CMaterialManage m_manage;
    std::unique_ptr<CDlgPipeLibManage> m_dlg;
};

}  // namespace librarytest
