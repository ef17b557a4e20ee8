#pragma once
// What the library dialog and entry-point tests share: stores to run the dialog over, the
// tree's nodes by their texts, the page's rows by property name and the toolbar's state.

#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "kes/CString.h"
#include "kes/testing/CatalogueStore.h"
#include "kes/testing/Printers.h"
#include "kes/ui/Afx.h"
#include "kes/ui/GlobalWinTypes.h"

class CDlgPipeLibManage;
class CDlgPipeLibPropEdit;
class CMaterialLibItem;
class CMaterialManage;
class CMaterialTypeItem;
class CPagePipeLibProp;
class CXTPPropertyGridItem;

namespace librarytest {

// The user materials that OpenStandardStore adds to the standard catalogue.
inline const char16_t* const kSteelName = u"自定义钢板";      // 风管管材, 密度 7900
inline const char16_t* const kAluminiumName = u"自定义铝板";  // 风管管材, after the steel
inline const char16_t* const kWoolName = u"自定义岩棉";       // 保温材料, the only one
inline const char16_t* const kSystemRoot = u"系统材料";
inline const char16_t* const kUserRoot = u"用户材料";
inline const char16_t* const kDuct = u"风管管材";
inline const char16_t* const kInsulation = u"保温材料";
inline const char16_t* const kWaterPipe = u"水管管材";  // no user materials
inline const char16_t* const kFireWrap = u"防火包覆材料";

// A store in memory with the standard catalogue and the three user materials above, saved;
// the store probe is reset afterwards.
void OpenStandardStore();
// Adds the three user materials above to the open store and saves.
void AddTheUserMaterials();
using kes::testing::OpenStoreDocument;
using kes::testing::StartCatalogue;

// The user material of that name of the type, in a catalogue; null when there is none.
CMaterialLibItem* UserMaterial(CMaterialManage& manage, const CString& strType,
                               const CString& strName);

// The child of `hParent` (null: the top level) with that text, or null.
HTREEITEM FindChild(CTreeCtrl& tree, HTREEITEM hParent, const CString& strText);
// The node reached by the texts from the top level down, or null.
HTREEITEM FindNode(CTreeCtrl& tree, const std::vector<CString>& path);
std::vector<HTREEITEM> Children(CTreeCtrl& tree, HTREEITEM hParent);
std::vector<CString> ChildTexts(CTreeCtrl& tree, HTREEITEM hParent);

// Clicks the node reached by the texts, as a user would; false when there is none.
bool ClickNode(CDlgPipeLibManage& dlg, const std::vector<CString>& path);
// Clicks a toolbar button, as a user would.
bool ClickButton(CDlgPipeLibManage& dlg, UINT nID);
// What the user does in the next edit dialog; the step must end it.
void DriveEditDialog(std::function<void(CDlgPipeLibPropEdit&)> step);
// Changes the edit dialog's row of that property as a user would.
bool ChangeRow(CDlgPipeLibPropEdit& dlg, const CString& strPropName, const CString& strText);

// Whether new, edit and delete are enabled.
std::array<bool, 3> ToolBarState(CDlgPipeLibManage& dlg);

// The page's row of the property of that name (its caption with or without the unit).
CXTPPropertyGridItem* FindRow(CPagePipeLibProp& page, const CString& strPropName);
// Every row under the page's category.
std::vector<CXTPPropertyGridItem*> Rows(CPagePipeLibProp& page);

// The module's instance handle, as its library entry registered it; null when absent.
HINSTANCE ModuleHandle();

}  // namespace librarytest
