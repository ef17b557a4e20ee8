// Undo and redo in the library dialog, used as a user uses them: every command taken back
// and done again, in sequences, with the tree, the selection, the page, the buttons and the
// catalogue looked at after each step against what they were; then OK, and the store holds
// exactly what the dialog showed.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/window.h>

#include "GuiTesting.h"
#include "LibraryDialogFixture.h"
#include "LibraryTestSupport.h"
#include "kes/testing/FileBytes.h"
#include "kes/testing/StoreProbe.h"
#include "kes/testing/TempFolder.h"
#include "kesdpm/CKesDPMDPD.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialLibPropVal.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/ui/CDlgPipeLibManage.h"
#include "kesmaterial/ui/CDlgPipeLibPropEdit.h"
#include "kesmaterial/ui/CPagePipeLibProp.h"
#include "kes/ui/GlobalWinTypes.h"

using namespace librarytest;
using kes::testing::AnswerNextFileDialog;
using kes::testing::ChooseInNextMenu;
using kes::testing::DriveNextModal;
using kes::testing::MessageBoxes;
using kes::testing::PressButton;
using kes::testing::PressKey;
using Dlg = CDlgPipeLibManage;

namespace {

const char16_t* const kImportReplace = u"导入（冲突时替换）…";
const char16_t* const kNewName = u"新建的岩棉";
const char16_t* const kRenamed = u"改名的钢板";
const char16_t* const kImportedName = u"导入的钢板";

std::string Utf8(const CString& text) { return text.ToUtf8(); }

// A material of the catalogue as the store must end up with it.
std::string Describe(CMaterialLibItem& item) {
    std::string text = Utf8(item.GetMaterialName()) + " {" + Utf8(item.GetGUID()) + "}";
    for (int i = 0; i < item.GetCount(); ++i) text += " " + Utf8(item.GetItem(i)->GetPropVal());
    return text + (item.IsFire() ? " fire" : "");
}

// Every type's user materials, one line each.
std::string UserLists(CMaterialManage& manage) {
    std::string text;
    for (int i = 0; i < manage.GetCount(); ++i) {
        CMaterialTypeItem* pType = manage.GetItem(i);
        text += Utf8(pType->GetTypeName()) + ":\n";
        for (int j = 0; j < pType->GetCountUser(); ++j)
            text += "  " + Describe(*pType->GetItemUser(j)) + "\n";
    }
    return text;
}

// What the user sees of the dialog and what its catalogue holds: the user side of the tree,
// the selection, the page's material and rows, the user lists.
std::string ViewOf(Dlg& dlg, CMaterialManage& manage) {
    CTreeCtrl& tree = dlg.GetTree();
    std::string text = "tree:\n";
    for (HTREEITEM hType : Children(tree, dlg.GetUserRoot())) {
        text += "  " + Utf8(tree.GetItemText(hType)) + ":";
        for (const CString& name : ChildTexts(tree, hType)) text += " [" + Utf8(name) + "]";
        text += "\n";
    }
    text += "selected:";
    std::vector<std::string> path;
    for (HTREEITEM h = tree.GetSelectedItem(); h != nullptr; h = tree.GetParentItem(h))
        path.insert(path.begin(), Utf8(tree.GetItemText(h)));
    for (const std::string& part : path) text += " /" + part;
    CMaterialLibItem* pCur = dlg.GetCurItem();
    text += "\ncurrent: " + (pCur != nullptr ? Utf8(pCur->GetMaterialName()) : std::string("-"));
    CMaterialLibItem* pPage = dlg.GetPage().GetMaterial();
    text += "\npage: " + (pPage != nullptr ? Utf8(pPage->GetMaterialName()) : std::string("-"));
    for (CXTPPropertyGridItem* row : Rows(dlg.GetPage())) text += " " + Utf8(row->GetValue());
    return text + "\n" + UserLists(manage);
}

// The records of the user definitions by GUID: a material that comes back keeps its record.
std::map<std::string, int> RecordIds(CMaterialManage& manage) {
    std::map<std::string, int> ids;
    for (int i = 0; i < manage.GetCount(); ++i) {
        CMaterialTypeItem* pType = manage.GetItem(i);
        for (int j = 0; j < pType->GetCountUser(); ++j) {
            CMaterialLibItem* pItem = pType->GetItemUser(j);
            if (pItem->GetSerial() != nullptr)
                ids[Utf8(pItem->GetGUID())] = pItem->GetSerial()->GetObjectId();
        }
    }
    return ids;
}

// One command of the dialog as the user gives it: the clicks that select, then the button.
struct Command {
    std::vector<CString> select;
    std::function<void(Dlg&)> act;
};

// A step of a sequence: a command by name, or "undo" / "redo" (by key or by button,
// alternating, so that both ways are used), or "redo-none" (nothing left to redo).
struct UndoCase {
    const char* name;
    std::vector<std::string> steps;
};

void PrintTo(const UndoCase& c, std::ostream* os) { *os << c.name; }

class LibraryUndo : public LibraryDialogFixture {
protected:
    void SetUp() override {
        LibraryDialogFixture::SetUp();
        m_folder = kes::testing::TempFolder("kes-ui-undo");
        ASSERT_TRUE(m_folder.IsMade());
        m_dir = m_folder.Path();
        // Replaces the steel's density (same GUID) and adds a material.
        const std::string steelGuid = Utf8(UserMaterial(m_manage, kDuct, kSteelName)->GetGUID());
        kes::testing::WriteBytes(
            m_dir / "import.json",
            R"({"format": "kesmaterial-materials", "version": 1, "types": [
                {"type": "风管管材", "materials": [
                  {"guid": ")" +
                steelGuid +
                R"(", "values": {"名称": "自定义钢板", "缩写": "ZDY", "密度": "7111"}},
                  {"guid": "0f0f0f0f-0000-4000-8000-0000000000aa",
                   "values": {"名称": "导入的钢板", "密度": "7222"}}]}]})");
    }
    Command CommandNamed(const std::string& name) {
        if (name == "new") {
            return {{kUserRoot, kInsulation}, [](Dlg& dlg) {
                        DriveEditDialog([](CDlgPipeLibPropEdit& edit) {
                            EXPECT_TRUE(ChangeRow(edit, u"名称", kNewName));
                            EXPECT_TRUE(PressButton(edit, IDOK));
                        });
                        EXPECT_TRUE(ClickButton(dlg, Dlg::kMsgNewMaterial));
                    }};
        }
        if (name == "edit") {
            return {{kUserRoot, kDuct, kSteelName}, [](Dlg& dlg) {
                        DriveEditDialog([](CDlgPipeLibPropEdit& edit) {
                            EXPECT_TRUE(ChangeRow(edit, u"名称", kRenamed));
                            EXPECT_TRUE(ChangeRow(edit, u"密度", u"7000"));
                            EXPECT_TRUE(PressButton(edit, IDOK));
                        });
                        EXPECT_TRUE(ClickButton(dlg, Dlg::kMsgEditMaterial));
                    }};
        }
        if (name == "delete") {
            return {{kUserRoot, kDuct, kSteelName},
                    [](Dlg& dlg) { EXPECT_TRUE(ClickButton(dlg, Dlg::kMsgDeleteMaterial)); }};
        }
        if (name == "delete-aluminium") {
            return {{kUserRoot, kDuct, kAluminiumName}, [](Dlg& dlg) {
                        dlg.GetTree().SetFocus();
                        PressKey(dlg, WXK_DELETE);
                    }};
        }
        if (name == "delete-new") {  // the material "new" made, never saved
            return {{kUserRoot, kInsulation, kNewName},
                    [](Dlg& dlg) { EXPECT_TRUE(ClickButton(dlg, Dlg::kMsgDeleteMaterial)); }};
        }
        if (name == "duplicate") {
            return {{kSystemRoot, kDuct, u"镀锌钢板"},
                    [](Dlg& dlg) { EXPECT_TRUE(ClickButton(dlg, Dlg::kMsgDuplicateMaterial)); }};
        }
        if (name == "down") {
            return {{kUserRoot, kDuct, kSteelName},
                    [](Dlg& dlg) { EXPECT_TRUE(ClickButton(dlg, Dlg::kMsgMoveDown)); }};
        }
        if (name == "import") {
            const CString path = CString::FromUtf8((m_dir / "import.json").string());
            return {{kUserRoot}, [path](Dlg& dlg) {
                        AnswerNextFileDialog(path);
                        ChooseInNextMenu(kImportReplace);
                        kes::testing::AnswerNextMessageBox(IDOK);  // the import's summary
                        EXPECT_TRUE(kes::testing::RightClickTreeItem(
                            dlg.GetTree(), FindNode(dlg.GetTree(), {kUserRoot})));
                    }};
        }
        ADD_FAILURE() << "no command " << name;
        return {};
    }

    kes::testing::TempFolder m_folder;
    std::filesystem::path m_dir;
};

class LibraryUndoTest : public LibraryUndo, public ::testing::WithParamInterface<UndoCase> {};

// Each step against a model of the history: a command done records the view before it
// (after its clicks) and after it; undo must give back the one before, redo the one after,
// and a command after an undo drops what could have been redone.
TEST_P(LibraryUndoTest, EachStepShowsWhatItShouldAndOkSavesWhatIsShown) {
    const UndoCase& c = GetParam();
    CKesDPMManager& store = *CKesDPMManager::GetKesDPMManager();
    const std::string dumpBefore = store.DumpDocument();
    const std::map<std::string, int> recordsBefore = RecordIds(m_manage);
    std::string shownAtOk;
    bool bBackAtStart = false;
    const INT_PTR result = Run(true, [&](Dlg& dlg) {
        struct Done {
            std::string before;
            std::string after;
        };
        std::vector<Done> history;
        std::size_t nDone = 0;
        const std::string atStart = ViewOf(dlg, m_manage);
        bool bByKey = true;
        // Greyed when there is nothing to undo or redo.
        const auto expectButtons = [&] {
            CButtonToolBar& bar = dlg.GetToolBar();
            EXPECT_EQ(bar.IsButtonEnabled(Dlg::kMsgUndo) != FALSE, nDone > 0);
            EXPECT_EQ(bar.IsButtonEnabled(Dlg::kMsgRedo) != FALSE, nDone < history.size());
        };
        expectButtons();
        for (const std::string& step : c.steps) {
            SCOPED_TRACE(step);
            if (step == "undo" || step == "redo" || step == "redo-none") {
                const bool bUndo = step == "undo";
                if (bByKey) {
                    dlg.GetTree().SetFocus();
                    PressKey(dlg, bUndo ? 'Z' : 'Y', true);
                } else {
                    EXPECT_TRUE(ClickButton(dlg, bUndo ? Dlg::kMsgUndo : Dlg::kMsgRedo) ||
                                step == "redo-none");
                }
                bByKey = !bByKey;
                if (step == "undo") {
                    ASSERT_GT(nDone, 0U);
                    --nDone;
                    EXPECT_EQ(ViewOf(dlg, m_manage), history[nDone].before);
                } else if (step == "redo") {
                    ASSERT_LT(nDone, history.size());
                    EXPECT_EQ(ViewOf(dlg, m_manage), history[nDone].after);
                    ++nDone;
                } else {
                    ASSERT_EQ(nDone, history.size());
                    EXPECT_EQ(ViewOf(dlg, m_manage),
                              nDone > 0 ? history[nDone - 1].after : atStart);
                }
                expectButtons();
                continue;
            }
            const Command command = CommandNamed(step);
            ASSERT_TRUE(ClickNode(dlg, command.select));
            const std::string before = ViewOf(dlg, m_manage);
            command.act(dlg);
            kes::testing::ClearMessageBoxes();  // the import's summary
            const std::string after = ViewOf(dlg, m_manage);
            EXPECT_NE(after, before) << "the command did nothing";
            history.resize(nDone);
            history.push_back({before, after});
            nDone = history.size();
            expectButtons();
        }

        shownAtOk = UserLists(m_manage);
        bBackAtStart = nDone == 0;
        EXPECT_TRUE(MessageBoxes().empty());
        EXPECT_TRUE(PressButton(dlg, IDOK));
    });
    EXPECT_EQ(result, IDOK);

    // The store holds what the dialog showed, and a material that came back is the same
    // record, never deleted and made again.
    CMaterialManage fresh;
    StartCatalogue(fresh);
    EXPECT_EQ(UserLists(fresh), shownAtOk);
    for (const auto& [guid, id] : RecordIds(fresh)) {
        const auto it = recordsBefore.find(guid);
        if (it != recordsBefore.end()) {
            EXPECT_EQ(id, it->second) << guid;
        }
    }
    // Back where it began, OK has nothing to write: no rearrangement or deletion is left
    // pending that the list does not show.
    if (bBackAtStart) {
        EXPECT_EQ(store.DumpDocument(), dumpBefore);
        EXPECT_EQ(kes::testing::StoreProbe::WritesAsked(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, LibraryUndoTest,
    ::testing::Values(
        UndoCase{"NewUndo", {"new", "undo"}}, UndoCase{"NewUndoRedo", {"new", "undo", "redo"}},
        UndoCase{"DeleteUndo", {"delete", "undo"}},
        UndoCase{"DeleteUndoRedo", {"delete", "undo", "redo"}},
        UndoCase{"EditUndo", {"edit", "undo"}}, UndoCase{"EditUndoRedo", {"edit", "undo", "redo"}},
        UndoCase{"DuplicateUndo", {"duplicate", "undo"}},
        UndoCase{"DuplicateUndoRedo", {"duplicate", "undo", "redo"}},
        UndoCase{"MoveUndo", {"down", "undo"}}, UndoCase{"MoveUndoRedo", {"down", "undo", "redo"}},
        UndoCase{"ImportUndo", {"import", "undo"}},
        UndoCase{"ImportUndoRedo", {"import", "undo", "redo"}},
        UndoCase{"SeveralBackAndForth",
                 {"new", "down", "delete-aluminium", "edit", "undo", "undo", "undo", "redo", "redo",
                  "undo", "undo", "redo", "redo", "redo"}},
        UndoCase{"AllTheWayBack", {"duplicate", "new", "edit", "undo", "undo", "undo"}},
        UndoCase{"NewCommandDropsTheRedo", {"delete", "undo", "new", "redo-none", "undo"}},
        UndoCase{"NeverSavedMaterialDeletedAndBack",
                 {"new", "delete-new", "undo", "undo", "redo", "redo", "undo"}},
        UndoCase{"MoveThenDeleteTheOther", {"down", "delete-aluminium", "undo", "undo", "redo"}}),
    [](const ::testing::TestParamInfo<UndoCase>& param) { return std::string(param.param.name); });

// An edit taken back or done again is one more rename for the host: its lists say how the
// name went, so that a host following them ends at the name the material has.
TEST_F(LibraryUndo, AnEditUndoneAndRedoneIsLoggedAsTheRenamesItMakes) {
    const INT_PTR result = Run(true, [&](Dlg& dlg) {
        const Command edit = CommandNamed("edit");
        ASSERT_TRUE(ClickNode(dlg, edit.select));
        edit.act(dlg);
        PressKey(dlg, 'Z', true);
        PressKey(dlg, 'Y', true);
        PressKey(dlg, 'Z', true);
        EXPECT_EQ(ChildTexts(dlg.GetTree(), FindNode(dlg.GetTree(), {kUserRoot, kDuct})),
                  (std::vector<CString>{kSteelName, kAluminiumName}));
        EXPECT_TRUE(PressButton(dlg, IDOK));
    });
    EXPECT_EQ(result, IDOK);
    const auto list = [](const CStringArray& names) {
        std::vector<CString> texts;
        for (int i = 0; i < names.GetSize(); ++i) texts.push_back(names.GetAt(i));
        return texts;
    };
    EXPECT_EQ(list(m_dlg->m_arrOldName),
              (std::vector<CString>{kSteelName, kRenamed, kSteelName, kRenamed}));
    EXPECT_EQ(list(m_dlg->m_arrNewName),
              (std::vector<CString>{kRenamed, kSteelName, kRenamed, kSteelName}));
}

// A search that would hide what the undo selects again is given up; one that shows it stays.
TEST_F(LibraryUndo, UndoGivesUpASearchThatHidesWhatItSelects) {
    Run(true, [&](Dlg& dlg) {
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, kSteelName}));
        ASSERT_TRUE(ClickButton(dlg, Dlg::kMsgDeleteMaterial));
        ASSERT_TRUE(kes::testing::TypeText(dlg.GetFindField(), u"自定义"));
        EXPECT_EQ(ChildTexts(dlg.GetTree(), FindNode(dlg.GetTree(), {kUserRoot, kDuct})),
                  (std::vector<CString>{kAluminiumName}));
        dlg.GetFindField().SetFocus();
        PressKey(dlg, 'Z', true);  // in the search field too
        CString strFind;
        dlg.GetFindField().GetWindowText(strFind);
        EXPECT_EQ(strFind, CString(u"自定义")) << "the steel matches: the search stays";
        EXPECT_EQ(ChildTexts(dlg.GetTree(), FindNode(dlg.GetTree(), {kUserRoot, kDuct})),
                  (std::vector<CString>{kSteelName, kAluminiumName}));
        EXPECT_EQ(dlg.GetCurItem(), UserMaterial(m_manage, kDuct, kSteelName));

        ASSERT_TRUE(kes::testing::ClearText(dlg.GetFindField()));
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, kSteelName}));
        ASSERT_TRUE(ClickButton(dlg, Dlg::kMsgDeleteMaterial));
        ASSERT_TRUE(kes::testing::TypeText(dlg.GetFindField(), u"铝"));
        PressKey(dlg, 'Z', true);
        dlg.GetFindField().GetWindowText(strFind);
        EXPECT_TRUE(strFind.IsEmpty());
        HTREEITEM hSteel = FindNode(dlg.GetTree(), {kUserRoot, kDuct, kSteelName});
        ASSERT_NE(hSteel, nullptr);
        EXPECT_EQ(dlg.GetTree().GetSelectedItem(), hSteel);
        EXPECT_EQ(dlg.GetPage().GetMaterial(), UserMaterial(m_manage, kDuct, kSteelName));
        EXPECT_TRUE(PressButton(dlg, IDCANCEL));
    });
}

// Browsing changes nothing, so there is nothing to undo: no buttons, and the keys and
// messages do nothing.
TEST_F(LibraryUndo, BrowsingHasNothingToUndo) {
    const std::string before = UserLists(m_manage);
    const INT_PTR result = Run(false, [&](Dlg& dlg) {
        EXPECT_FALSE(dlg.GetToolBar().IsWindowVisible());
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, kSteelName}));
        const std::string shown = ViewOf(dlg, m_manage);
        dlg.GetTree().SetFocus();
        PressKey(dlg, 'Z', true);
        PressKey(dlg, 'Y', true);
        EXPECT_EQ(dlg.SendMessage(Dlg::kMsgUndo), 0);
        EXPECT_EQ(dlg.SendMessage(Dlg::kMsgRedo), 0);
        EXPECT_FALSE(dlg.GetToolBar().IsButtonEnabled(Dlg::kMsgUndo));
        EXPECT_FALSE(dlg.GetToolBar().IsButtonEnabled(Dlg::kMsgRedo));
        EXPECT_EQ(ViewOf(dlg, m_manage), shown);
        EXPECT_TRUE(PressButton(dlg, IDOK));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(UserLists(m_manage), before);
}

// A picture of the toolbar with undo enabled and redo greyed, after a duplicate.
TEST_F(LibraryUndo, ScreenshotOfTheUndoButtons) {
    std::string path;
    Run(true, [&](Dlg& dlg) {
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, kSteelName}));
        ASSERT_TRUE(ClickButton(dlg, Dlg::kMsgDuplicateMaterial));
        EXPECT_TRUE(dlg.GetToolBar().IsButtonEnabled(Dlg::kMsgUndo));
        EXPECT_FALSE(dlg.GetToolBar().IsButtonEnabled(Dlg::kMsgRedo));
        path = kes::testing::SaveScreenshot(dlg, "library_dialog_undo");
        EXPECT_TRUE(PressButton(dlg, IDCANCEL));
    });
    ASSERT_FALSE(path.empty());
}

}  // namespace
