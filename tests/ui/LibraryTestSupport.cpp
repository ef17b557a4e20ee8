/*
 * Sets up the material store the dialog tests run over and gives them text-based handles on what
 * the dialog shows. Store setup goes through the open store: the standard catalogue is loaded
 * first, then the user materials are added by way of a catalogue object and saved. The lookups
 * build on one another, from one tree level to a whole path and from the grid's rows to one named
 * row, and report a miss as null. The click and change helpers turn such a miss into false, so a
 * test can assert on it before going on.
 */
#include "LibraryTestSupport.h"

#include <gtest/gtest.h>

#include "GuiTesting.h"
#include "kes/StandardCatalogue.h"
#include "kesdpm/CKesDPMManager.h"
#include "kes/testing/StoreProbe.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialLibPropVal.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/ui/CDlgPipeLibManage.h"
#include "kesmaterial/ui/CDlgPipeLibPropEdit.h"
#include "kesmaterial/ui/CPagePipeLibProp.h"
#include "kes/ui/GlobalWinTypes.h"

namespace librarytest {

namespace {

// The assertions here return from this helper only: after a failure the caller carries on with its
// next material, and the test is marked as failed.
void AddUserMaterial(CMaterialManage& manage, const CString& strType, const CString& strName,
                     const CString& strDensity) {
    CMaterialTypeItem* pType = manage.GetItemSetByType(strType);
    ASSERT_NE(pType, nullptr);
    CMaterialLibItem* pItem = nullptr;
    pType->New(pItem);
    ASSERT_NE(pItem, nullptr);
    pType->Add(pItem);
    pItem->SetMaterialName(strName);
    CMaterialLibPropVal* pDensity = pItem->GetPropW(CString(u"密度"));
    ASSERT_NE(pDensity, nullptr);
    pDensity->SetPropVal(strDensity);
}

}  // namespace

void OpenStandardStore() {
    OpenStoreDocument(std::string(StandardCatalogueDocument()));
    AddTheUserMaterials();
    // Comes last so that the writes made by the setup do not count in what a test reads from the
    // probe.
    kes::testing::StoreProbe::Reset();
}

void AddTheUserMaterials() {
    CMaterialManage manage;
    ASSERT_TRUE(manage.Init());
    // The order matters: steel goes in before aluminium, so it has a neighbour below it to be
    // moved past.
    AddUserMaterial(manage, kDuct, kSteelName, u"7900");
    AddUserMaterial(manage, kDuct, kAluminiumName, u"2700");
    AddUserMaterial(manage, kInsulation, kWoolName, u"120");
    ASSERT_TRUE(manage.Save());
}

CMaterialLibItem* UserMaterial(CMaterialManage& manage, const CString& strType,
                               const CString& strName) {
    CMaterialTypeItem* pType = manage.GetItemSetByType(strType);
    if (pType == nullptr) return nullptr;
    for (int i = 0; i < pType->GetCountUser(); ++i) {
        // The first match wins if two user materials of the type share a name.
        if (pType->GetItemUser(i)->GetMaterialName() == strName) return pType->GetItemUser(i);
    }
    return nullptr;
}

HTREEITEM FindChild(CTreeCtrl& tree, HTREEITEM hParent, const CString& strText) {
    for (HTREEITEM h = tree.GetChildItem(hParent != nullptr ? hParent : TVI_ROOT); h != nullptr;
         h = tree.GetNextSiblingItem(h)) {
        if (tree.GetItemText(h) == strText) return h;
    }
    return nullptr;
}

HTREEITEM FindNode(CTreeCtrl& tree, const std::vector<CString>& path) {
    HTREEITEM hNode = nullptr;
    for (const CString& text : path) {
        hNode = FindChild(tree, hNode, text);
        // Must stop here: a null node passed to the next FindChild would mean the top level, and
        // the search would start over there. An empty path also ends in null.
        if (hNode == nullptr) return nullptr;
    }
    return hNode;
}

std::vector<HTREEITEM> Children(CTreeCtrl& tree, HTREEITEM hParent) {
    std::vector<HTREEITEM> children;
    for (HTREEITEM h = tree.GetChildItem(hParent != nullptr ? hParent : TVI_ROOT); h != nullptr;
         h = tree.GetNextSiblingItem(h)) {
        children.push_back(h);
    }
    return children;
}

std::vector<CString> ChildTexts(CTreeCtrl& tree, HTREEITEM hParent) {
    std::vector<CString> texts;
    for (HTREEITEM h : Children(tree, hParent)) texts.push_back(tree.GetItemText(h));
    return texts;
}

bool ClickNode(CDlgPipeLibManage& dlg, const std::vector<CString>& path) {
    HTREEITEM hNode = FindNode(dlg.GetTree(), path);
    return hNode != nullptr && kes::testing::ClickTreeItem(dlg.GetTree(), hNode);
}

bool ClickButton(CDlgPipeLibManage& dlg, UINT nID) {
    return kes::testing::ClickToolBarButton(dlg.GetToolBar(), nID);
}

void DriveEditDialog(std::function<void(CDlgPipeLibPropEdit&)> step) {
    // Call this before the click that opens the dialog. The step is moved into the handler because
    // it runs later, after this function has returned.
    kes::testing::DriveNextModal([step = std::move(step)](CDialog& d) {
        auto* edit = dynamic_cast<CDlgPipeLibPropEdit*>(&d);
        ASSERT_NE(edit, nullptr) << "dialog " << d.GetTemplateId() << " is no edit dialog";
        step(*edit);
    });
}

bool ChangeRow(CDlgPipeLibPropEdit& dlg, const CString& strPropName, const CString& strText) {
    CXTPPropertyGridItem* row = FindRow(dlg.GetPage(), strPropName);
    return row != nullptr && kes::testing::ChangeGridRowAsUser(row, strText);
}

std::array<bool, 3> ToolBarState(CDlgPipeLibManage& dlg) {
    CButtonToolBar& bar = dlg.GetToolBar();
    return {bar.IsButtonEnabled(CDlgPipeLibManage::kMsgNewMaterial) != FALSE,
            bar.IsButtonEnabled(CDlgPipeLibManage::kMsgEditMaterial) != FALSE,
            bar.IsButtonEnabled(CDlgPipeLibManage::kMsgDeleteMaterial) != FALSE};
}

std::vector<CXTPPropertyGridItem*> Rows(CPagePipeLibProp& page) {
    std::vector<CXTPPropertyGridItem*> rows;
    CXTPPropertyGridItems* categories = page.GetGrid().GetCategories();
    // Without a category there are no rows; otherwise only the direct children of the first one
    // are read.
    if (categories == nullptr || categories->GetCount() == 0) return rows;
    CXTPPropertyGridItems* children = categories->GetAt(0)->GetChilds();
    for (int i = 0; i < children->GetCount(); ++i) rows.push_back(children->GetAt(i));
    return rows;
}

CXTPPropertyGridItem* FindRow(CPagePipeLibProp& page, const CString& strPropName) {
    // The opening bracket keeps longer names out: 密度 matches the captions 密度 and 密度(…), but not
    // one that goes on with other text.
    const CString withUnit = strPropName + u"(";
    for (CXTPPropertyGridItem* row : Rows(page)) {
        const CString caption = row->GetCaption();
        if (caption == strPropName || caption.Left(withUnit.GetLength()) == withUnit) return row;
    }
    return nullptr;
}

HINSTANCE ModuleHandle() {
    for (const CDynLinkLibrary* lib = AfxGetModuleState()->m_pFirstLibrary; lib != nullptr;
         lib = lib->m_pNextDLL) {
        // The handle is checked before its name is read, and std::string makes this a comparison
        // of text, not of pointers.
        if (lib->m_hModule != nullptr && std::string(lib->m_hModule->moduleName) == "kesmaterial")
            return lib->m_hModule;
    }
    return nullptr;
}

}  // namespace librarytest
