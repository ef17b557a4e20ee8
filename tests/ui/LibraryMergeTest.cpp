// The library dialog after another program saved the store while it was open: OK offers to
// bring the dialog's work over onto what the other program saved, lists the materials both
// changed, and saves both sides' work. The other program is the kesmaterial tool, run as a
// process of its own on the same store file or server.

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GuiTesting.h"
#include "LibraryTestSupport.h"
#include "kes/StandardCatalogue.h"
#include "kes/testing/FileBytes.h"
#include "kes/testing/RunProgram.h"
#include "kes/testing/TestServer.h"
#include "kes/testing/UserTexts.h"
#include "kes/testing/TempFolder.h"
#include "kes/ui/Afx.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/ui/CDlgPipeLibManage.h"
#include "kesmaterial/ui/CDlgPipeLibPropEdit.h"
#include "kesmaterial/ui/CManageMaterialTool.h"
#include "kes/ui/GlobalWinTypes.h"

using namespace librarytest;
using kes::testing::MessageBoxes;
using kes::testing::PressButton;
using kes::testing::TestServer;

namespace {

const char16_t* const kOffer = kes::testing::kMergeOfferText16;

class LibraryMergeTest : public kes::testing::GuiTest,
                         public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        m_folder = kes::testing::TempFolder("kes-merge");
        ASSERT_TRUE(m_folder.IsMade());
        m_dir = m_folder.Path();
        if (GetParam() == "server") {
            if (!TestServer::Available()) GTEST_SKIP() << "no test server (run through ctest)";
            m_store = TestServer::StoreUri(TestServer::UniqueName("dialog_merge"));
        } else {
            m_store = (m_dir / "store.db").string();
        }
        CKesDPMManager* store = CKesDPMManager::GetKesDPMManager();
        ASSERT_EQ(store->Create(m_store), KES::eOk) << store->GetLastError();
        ASSERT_EQ(store->LoadDocument(std::string(StandardCatalogueDocument())), KES::eOk);
        ASSERT_EQ(store->SaveWork(), KES::eOk) << store->GetLastError();
        AddTheUserMaterials();
        CMaterialManage manage;
        ASSERT_TRUE(manage.Init());
        m_steelGuid = UserMaterial(manage, kDuct, kSteelName)->GetGUID().ToUtf8();
    }
    void TearDown() override {
        CKesDPMManager::GetKesDPMManager()->Close();
        GuiTest::TearDown();
    }

    // The other program: kesmaterial with these arguments on the same store.
    kes::testing::ProgramRun Other(std::vector<std::string> args) {
        args.insert(args.begin(), {KESMATERIAL_PATH, "--store", m_store});
        return kes::testing::RunProgram(std::move(args), m_dir);
    }

    // The user materials' names of a type, as another program reads them from the store.
    std::vector<std::string> StoredNames(const std::string& type) {
        const kes::testing::ProgramRun list = Other({"list", type});
        EXPECT_EQ(list.exitCode, 0) << list.err;
        std::vector<std::string> names;
        std::istringstream lines(list.out);
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> fields;  // user, id, GUID, name, fire flag
            std::istringstream cut(line);
            for (std::string field; std::getline(cut, field, '\t');) fields.push_back(field);
            if (fields.size() == 5 && fields[0] == "user") names.push_back(fields[3]);
        }
        return names;
    }
    std::string StoredSteel() {
        const kes::testing::ProgramRun show = Other({"show", m_steelGuid});
        EXPECT_EQ(show.exitCode, 0) << show.err;
        return show.out;
    }

    // In the dialog: the steel's density changed, a new insulation material, the aluminium
    // deleted; meanwhile the other program changes the steel's short name and adds a duct.
    void WorkOnBothSides(CDlgPipeLibManage& dlg) {
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, kSteelName}));
        DriveEditDialog([](CDlgPipeLibPropEdit& edit) {
            EXPECT_TRUE(ChangeRow(edit, u"密度", u"7950"));
            EXPECT_TRUE(PressButton(edit, IDOK));
        });
        ASSERT_TRUE(ClickButton(dlg, CDlgPipeLibManage::kMsgEditMaterial));
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kInsulation}));
        DriveEditDialog([](CDlgPipeLibPropEdit& edit) {
            EXPECT_TRUE(ChangeRow(edit, u"名称", u"我的岩棉"));
            EXPECT_TRUE(PressButton(edit, IDOK));
        });
        ASSERT_TRUE(ClickButton(dlg, CDlgPipeLibManage::kMsgNewMaterial));
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, kAluminiumName}));
        ASSERT_TRUE(ClickButton(dlg, CDlgPipeLibManage::kMsgDeleteMaterial));

        const kes::testing::ProgramRun edit = Other({"set", m_steelGuid, "缩写=OT"});
        ASSERT_EQ(edit.exitCode, 0) << edit.err;
        const kes::testing::ProgramRun add = Other({"new", "风管管材", "名称=别人的钢板"});
        ASSERT_EQ(add.exitCode, 0) << add.err;
    }

    kes::testing::TempFolder m_folder;
    std::filesystem::path m_dir;
    std::string m_store;
    std::string m_steelGuid;
};

INSTANTIATE_TEST_SUITE_P(Backends, LibraryMergeTest, ::testing::Values("file", "server"),
                         [](const ::testing::TestParamInfo<std::string>& test) {
                             return test.param;
                         });

void DriveLibraryDialog(std::function<void(CDlgPipeLibManage&)> step) {
    kes::testing::DriveNextModal([step = std::move(step)](CDialog& d) {
        auto* dlg = dynamic_cast<CDlgPipeLibManage*>(&d);
        ASSERT_NE(dlg, nullptr) << "dialog " << d.GetTemplateId() << " is no library dialog";
        step(*dlg);
    });
}

// The boxes shown for real, answered by their buttons as a user would: bring the work over,
// keep mine for the steel both changed. Both sides' work is in the store afterwards.
TEST_P(LibraryMergeTest, OkBringsTheWorkOverAndListsTheMaterialBothChanged) {
    kes::testing::RealMessageBoxes boxes;
    boxes.ClickInNext(u"是");
    boxes.ClickInNext(u"是");
    if (GetParam() == "file") boxes.ScreenshotBox(1, "library_merge_conflicts");
    DriveLibraryDialog([&](CDlgPipeLibManage& dlg) {
        WorkOnBothSides(dlg);
        EXPECT_TRUE(PressButton(dlg, IDOK));
        EXPECT_TRUE(dlg.HasEnded());
        // The tree shows the merged catalogue: the other program's material among the user's.
        EXPECT_NE(FindNode(dlg.GetTree(), {kUserRoot, kDuct, u"别人的钢板"}), nullptr);
        EXPECT_NE(FindNode(dlg.GetTree(), {kUserRoot, kInsulation, u"我的岩棉"}), nullptr);
        EXPECT_EQ(FindNode(dlg.GetTree(), {kUserRoot, kDuct, kAluminiumName}), nullptr);
    });
    CManageMaterialTool tool;
    EXPECT_TRUE(tool.ManageMaterial(nullptr, true));

    ASSERT_EQ(boxes.Boxes().size(), 2U);
    EXPECT_EQ(boxes.Boxes()[0].text, CString(kOffer));
    EXPECT_EQ(boxes.Boxes()[0].buttons, (std::vector<CString>{u"是", u"否"}));
    EXPECT_EQ(boxes.Boxes()[0].title, CString(u"材料库"));
    EXPECT_NE(boxes.Boxes()[1].text.Find(CString(u"风管管材：") + kSteelName + u"（双方都已修改）"),
              -1)
        << boxes.Boxes()[1].text.ToUtf8();
    EXPECT_EQ(boxes.Boxes()[1].text.Find(u"我的岩棉"), -1) << "only what both changed is listed";
    EXPECT_EQ(boxes.Boxes()[1].buttons, (std::vector<CString>{u"是", u"否", u"取消"}));
    if (GetParam() == "file") {
        EXPECT_FALSE(boxes.ScreenshotPath().empty());
    }

    EXPECT_EQ(StoredNames("风管管材"), (std::vector<std::string>{"自定义钢板", "别人的钢板"}));
    EXPECT_EQ(StoredNames("保温材料"), (std::vector<std::string>{"自定义岩棉", "我的岩棉"}));
    const std::string steel = StoredSteel();
    EXPECT_NE(steel.find("\t7950\n"), std::string::npos) << "mine: " << steel;
    EXPECT_NE(steel.find("缩写\tOT\n"), std::string::npos) << "theirs: " << steel;
}

// No to the offer goes back to the dialog with every change; asked again, the user takes the
// other program's steel, and the rest of the dialog's work is still saved.
TEST_P(LibraryMergeTest, NoKeepsTheWorkAndTheirsCanBeTakenForWhatBothChanged) {
    kes::testing::AnswerNextMessageBox(IDNO);
    kes::testing::AnswerNextMessageBox(IDYES);
    kes::testing::AnswerNextMessageBox(IDNO);  // the list: take theirs
    DriveLibraryDialog([&](CDlgPipeLibManage& dlg) {
        WorkOnBothSides(dlg);
        EXPECT_TRUE(PressButton(dlg, IDOK));
        EXPECT_FALSE(dlg.HasEnded());
        ASSERT_EQ(MessageBoxes().size(), 1U);
        EXPECT_EQ(MessageBoxes()[0].text, CString(kOffer));
        EXPECT_EQ(MessageBoxes()[0].type, MB_YESNO | MB_ICONQUESTION);
        // Nothing is lost and nothing reached the store.
        EXPECT_NE(FindNode(dlg.GetTree(), {kUserRoot, kInsulation, u"我的岩棉"}), nullptr);
        EXPECT_EQ(FindNode(dlg.GetTree(), {kUserRoot, kDuct, kAluminiumName}), nullptr);
        EXPECT_EQ(StoredNames("保温材料"), (std::vector<std::string>{"自定义岩棉"}));

        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kInsulation, u"我的岩棉"}));
        EXPECT_TRUE(PressButton(dlg, IDOK));
        EXPECT_TRUE(dlg.HasEnded());
    });
    CManageMaterialTool tool;
    CMaterialLibItem* pChosen = nullptr;
    EXPECT_TRUE(tool.ManageMaterialGUID(pChosen, CString(), true));
    ASSERT_NE(pChosen, nullptr);
    EXPECT_EQ(pChosen->GetMaterialName(), CString(u"我的岩棉")) << "the choice survives the merge";

    ASSERT_EQ(MessageBoxes().size(), 3U);
    EXPECT_EQ(MessageBoxes()[2].type, MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_NE(MessageBoxes()[2].text.Find(kSteelName), -1);
    EXPECT_EQ(StoredNames("风管管材"), (std::vector<std::string>{"自定义钢板", "别人的钢板"}));
    EXPECT_EQ(StoredNames("保温材料"), (std::vector<std::string>{"自定义岩棉", "我的岩棉"}));
    const std::string steel = StoredSteel();
    EXPECT_NE(steel.find("\t7900\n"), std::string::npos) << "theirs: " << steel;
    EXPECT_NE(steel.find("缩写\tOT\n"), std::string::npos) << "theirs: " << steel;
}

// Cancel in the list of what both changed goes back to the dialog on what the other program
// saved, with the dialog's work on top: new and duplicate make materials there, and the next
// OK asks about the list again before it saves.
TEST_P(LibraryMergeTest, AfterTheListIsCancelledEveryCommandWorksAndOkAsksAgain) {
    kes::testing::AnswerNextMessageBox(IDYES);     // bring the work over
    kes::testing::AnswerNextMessageBox(IDCANCEL);  // the list: back to the dialog
    kes::testing::AnswerNextMessageBox(IDNO);      // asked again at OK: take theirs
    DriveLibraryDialog([&](CDlgPipeLibManage& dlg) {
        WorkOnBothSides(dlg);
        EXPECT_TRUE(PressButton(dlg, IDOK));
        EXPECT_FALSE(dlg.HasEnded());
        ASSERT_EQ(MessageBoxes().size(), 2U);
        EXPECT_EQ(MessageBoxes()[1].type, MB_YESNOCANCEL | MB_ICONQUESTION);
        // The catalogue the merge read: the other program's material, and the dialog's work.
        EXPECT_NE(FindNode(dlg.GetTree(), {kUserRoot, kDuct, u"别人的钢板"}), nullptr);
        EXPECT_NE(FindNode(dlg.GetTree(), {kUserRoot, kInsulation, u"我的岩棉"}), nullptr);
        EXPECT_EQ(FindNode(dlg.GetTree(), {kUserRoot, kDuct, kAluminiumName}), nullptr);

        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct}));
        DriveEditDialog([](CDlgPipeLibPropEdit& edit) {
            EXPECT_TRUE(ChangeRow(edit, u"名称", u"新的钢板"));
            EXPECT_TRUE(PressButton(edit, IDOK));
        });
        ASSERT_TRUE(ClickButton(dlg, CDlgPipeLibManage::kMsgNewMaterial));
        EXPECT_NE(FindNode(dlg.GetTree(), {kUserRoot, kDuct, u"新的钢板"}), nullptr);
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, u"别人的钢板"}));
        ASSERT_TRUE(ClickButton(dlg, CDlgPipeLibManage::kMsgDuplicateMaterial));
        EXPECT_NE(FindNode(dlg.GetTree(), {kUserRoot, kDuct, u"别人的钢板-副本"}), nullptr);
        EXPECT_EQ(MessageBoxes().size(), 2U) << MessageBoxes().back().text.ToUtf8();

        EXPECT_TRUE(PressButton(dlg, IDOK));
        EXPECT_TRUE(dlg.HasEnded());
    });
    CManageMaterialTool tool;
    EXPECT_TRUE(tool.ManageMaterial(nullptr, true));

    ASSERT_EQ(MessageBoxes().size(), 3U);
    EXPECT_EQ(MessageBoxes()[2].text, MessageBoxes()[1].text) << "the same list, asked again";
    EXPECT_EQ(StoredNames("风管管材"), (std::vector<std::string>{"自定义钢板", "别人的钢板",
                                                                 "新的钢板", "别人的钢板-副本"}));
    EXPECT_EQ(StoredNames("保温材料"), (std::vector<std::string>{"自定义岩棉", "我的岩棉"}));
    const std::string steel = StoredSteel();
    EXPECT_NE(steel.find("\t7900\n"), std::string::npos) << "theirs: " << steel;
    EXPECT_NE(steel.find("缩写\tOT\n"), std::string::npos) << "theirs: " << steel;
}

// Two materials trade names in the dialog (through a third name, as the editor allows it)
// while another program adds one: the first OK saves the swap on its own, with no offer to
// bring the work over.
TEST_P(LibraryMergeTest, NamesTradedInTheDialogSaveAtTheFirstOk) {
    const auto rename = [](CDlgPipeLibManage& dlg, const char16_t* from, const char16_t* to) {
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, from}));
        DriveEditDialog([to](CDlgPipeLibPropEdit& edit) {
            EXPECT_TRUE(ChangeRow(edit, u"名称", to));
            EXPECT_TRUE(PressButton(edit, IDOK));
        });
        ASSERT_TRUE(ClickButton(dlg, CDlgPipeLibManage::kMsgEditMaterial));
    };
    DriveLibraryDialog([&](CDlgPipeLibManage& dlg) {
        rename(dlg, kSteelName, u"过渡名");
        rename(dlg, kAluminiumName, kSteelName);
        rename(dlg, u"过渡名", kAluminiumName);
        const kes::testing::ProgramRun add = Other({"new", "风管管材", "名称=别人的钢板"});
        ASSERT_EQ(add.exitCode, 0) << add.err;
        EXPECT_TRUE(PressButton(dlg, IDOK));
        EXPECT_TRUE(dlg.HasEnded());
    });
    CManageMaterialTool tool;
    EXPECT_TRUE(tool.ManageMaterial(nullptr, true));

    EXPECT_EQ(MessageBoxes().size(), 0U) << "another material: both save";
    EXPECT_EQ(StoredNames("风管管材"),
              (std::vector<std::string>{"自定义铝板", "自定义钢板", "别人的钢板"}));
    const std::string steel = StoredSteel();  // the material that was the steel
    EXPECT_NE(steel.find("\t自定义铝板\n"), std::string::npos) << steel;
}

}  // namespace
