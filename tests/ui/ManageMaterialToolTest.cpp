// The host's entry points into the material library dialog: the catalogue each call builds,
// the resource handle around the dialog, what the calls hand back; and the whole way from the
// dialog into a store file that another process reads.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/window.h>

#include "GuiTesting.h"
#include "LibraryTestSupport.h"
#include "kes/StandardCatalogue.h"
#include "kes/ui/Afx.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/ui/CDlgPipeLibManage.h"
#include "kesmaterial/ui/CDlgPipeLibPropEdit.h"
#include "kesmaterial/ui/CManageMaterialTool.h"
#include "kes/testing/TestStores.h"
#include "kes/testing/UserTexts.h"
#include "kes/testing/TempFolder.h"
#include "kes/ui/GlobalWinTypes.h"

// POSIX leaves this declaration to the program. RunKesmaterial builds the child's environment from
// it.
extern char** environ;

using namespace librarytest;
using kes::testing::DriveNextModal;
using kes::testing::PressButton;
using kes::testing::TestStores;

namespace {

// The host's own resources, current while it calls the tool.
const kes::ui::ResourceTable& HostResources() {
    // Static, so its address stays the same: the tests tell the host's resources from the module's
    // by comparing handles, which are addresses of tables.
    static const kes::ui::ResourceTable table{"host", {}, {}};
    return table;
}

// A vector compares as a whole with the expected names, and a failure prints its texts.
std::vector<CString> List(const CStringArray& a) {
    return std::vector<CString>(a.begin(), a.end());
}

// What the user does in the library dialog the next call opens; the step must end it.
void DriveLibraryDialog(std::function<void(CDlgPipeLibManage&)> step) {
    // The next modal dialog arrives as a plain CDialog. If it is another one than the library
    // dialog, the test fails with its template id and the step is not run.
    DriveNextModal([step = std::move(step)](CDialog& d) {
        auto* dlg = dynamic_cast<CDlgPipeLibManage*>(&d);
        ASSERT_NE(dlg, nullptr) << "dialog " << d.GetTemplateId() << " is no library dialog";
        step(*dlg);
    });
}

// Each call of the tool builds its own catalogue, so this fixture holds none. Results are read
// back from the store through a new catalogue every time.
class ManageToolTest : public kes::testing::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        OpenStandardStore();
        // TheModuleResourcesAreCurrentOnlyWhileTheDialogRuns compares the current handle with this
        // one; with null the comparison would say nothing.
        ASSERT_NE(ModuleHandle(), nullptr) << "the module did not register when it was loaded";
    }

    // Reads the saved state. The answer is empty when the store has no user material of that name,
    // so the tests also use it to ask whether a name was saved.
    CString GuidOf(const CString& strType, const CString& strName) {
        CMaterialManage manage;
        EXPECT_TRUE(manage.Init());
        CMaterialLibItem* pItem = UserMaterial(manage, strType, strName);
        return pItem != nullptr ? pItem->GetGUID() : CString();
    }
    // Answers -1 for an unknown type, so that it cannot be taken for a type with 0 user materials.
    int StoredUserCount(const CString& strType) {
        CMaterialManage manage;
        EXPECT_TRUE(manage.Init());
        CMaterialTypeItem* pType = manage.GetItemSetByType(strType);
        return pType != nullptr ? pType->GetCountUser() : -1;
    }

    // Makes the host's resources current for the whole life of the fixture. After each call of the
    // tool they must be current again.
    CScopedResourceHandle m_hostResources{&HostResources()};
    CManageMaterialTool m_tool;
};

// A sentinel for "the caller's value", never dereferenced.
CMaterialLibItem* CallersItem() {
    // The address of a static is neither null nor that of a material, so an untouched pointer can
    // be told from both results a call may hand back.
    static char sentinel;
    return reinterpret_cast<CMaterialLibItem*>(&sentinel);
}

TEST_F(ManageToolTest, ACatalogueThatDoesNotLoadShowsNothingAndChangesNothing) {
    // The empty store takes the place of the standard one from SetUp, so a catalogue cannot be
    // started from it.
    CKesDPMManager::GetKesDPMManager()->Close();
    CKesDPMManager::GetKesDPMManager()->OpenInMemory();  // no library "User"
    // ManageMaterialGUID empties both lists once its catalogue has loaded. That these entries
    // survive the calls below shows that a failed load comes before any change to the tool.
    m_tool.m_arrOldName.Add(u"旧");
    m_tool.m_arrNewName.Add(u"新");
    // No dialog is driven: one that opened would fail the test.
    EXPECT_FALSE(m_tool.ManageMaterial(nullptr, true));
    EXPECT_EQ(AfxGetResourceHandle(), &HostResources());
    CMaterialLibItem* pItem = CallersItem();
    EXPECT_FALSE(m_tool.ManageMaterialGUID(pItem, u"6f1c0a52-8d0e-4d8e-9c1b-0a7e1f1c2b01", true));
    EXPECT_EQ(pItem, CallersItem());
    EXPECT_EQ(AfxGetResourceHandle(), &HostResources());
    EXPECT_EQ(List(m_tool.m_arrOldName), std::vector<CString>{u"旧"});
    EXPECT_EQ(List(m_tool.m_arrNewName), std::vector<CString>{u"新"});
    EXPECT_TRUE(kes::testing::MessageBoxes().empty());
}

// The module's resources are current while the dialog runs, the host's again on every way
// out of either entry point.
TEST_F(ManageToolTest, TheModuleResourcesAreCurrentOnlyWhileTheDialogRuns) {
    // Four ways to end the dialog, each with the result expected from the call. OK alone gives
    // true.
    const struct {
        const char* name;
        std::function<void(CDialog&)> close;
        bool bOk;
    } closes[] = {
        {"OK", [](CDialog& d) { EXPECT_TRUE(PressButton(d, IDOK)); }, true},
        {"Cancel", [](CDialog& d) { EXPECT_TRUE(PressButton(d, IDCANCEL)); }, false},
        {"Escape", [](CDialog& d) { kes::testing::PressEscape(d); }, false},
        {"close box", [](CDialog& d) { d.m_hWnd->Close(); }, false},
    };
    for (const bool bGuid : {false, true}) {
        for (const auto& c : closes) {
            SCOPED_TRACE(std::string(bGuid ? "ManageMaterialGUID, " : "ManageMaterial, ") + c.name);
            // Filled in while the dialog is open. If the dialog never ran it would stay null and
            // differ from the module's handle below.
            HINSTANCE hDuring = nullptr;
            DriveLibraryDialog([&](CDlgPipeLibManage& dlg) {
                hDuring = AfxGetResourceHandle();
                c.close(dlg);
            });
            // Set anew for each round. OK in ManageMaterialGUID writes null here, because the
            // dialog opens on the user root and nothing is chosen. In the other rounds the pointer
            // keeps this value; ManageMaterial is not even given it.
            CMaterialLibItem* pItem = CallersItem();
            const bool bResult = bGuid ? m_tool.ManageMaterialGUID(pItem, CString(), true)
                                       : m_tool.ManageMaterial(nullptr, true);
            EXPECT_EQ(bResult, c.bOk);
            EXPECT_EQ(hDuring, ModuleHandle());
            EXPECT_EQ(AfxGetResourceHandle(), &HostResources());
            // OK on the user root chooses no material.
            EXPECT_EQ(pItem, bGuid && c.bOk ? nullptr : CallersItem());
        }
    }
}

TEST_F(ManageToolTest, ManageMaterialShowsEveryTypeAndLeavesTheListsAlone) {
    // A filter that would leave one type if it were applied. All four types are expected in the
    // dialog, so ManageMaterial does not use it.
    m_tool.m_strTypeFilter = kInsulation;
    // One known entry shows both possible changes: clearing would remove it, and recording the
    // rename below would add to it.
    m_tool.m_arrOldName.Add(u"旧");
    DriveLibraryDialog([](CDlgPipeLibManage& dlg) {
        EXPECT_EQ(ChildTexts(dlg.GetTree(), dlg.GetUserRoot()),
                  (std::vector<CString>{kDuct, kInsulation, kWaterPipe, kFireWrap}));
        EXPECT_TRUE(dlg.GetToolBar().IsWindowVisible());
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, kSteelName}));
        // Handed over inside the first step, before the click that opens the edit dialog, because
        // that click starts a second modal loop.
        DriveEditDialog([](CDlgPipeLibPropEdit& edit) {
            EXPECT_TRUE(ChangeRow(edit, u"名称", u"新名字"));
            EXPECT_TRUE(PressButton(edit, IDOK));
        });
        ASSERT_TRUE(ClickButton(dlg, CDlgPipeLibManage::kMsgEditMaterial));
        EXPECT_TRUE(PressButton(dlg, IDOK));
    });
    EXPECT_TRUE(m_tool.ManageMaterial(nullptr, true));
    EXPECT_EQ(List(m_tool.m_arrOldName), std::vector<CString>{u"旧"});
    EXPECT_TRUE(m_tool.m_arrNewName.IsEmpty());
    // The rename did reach the store; it is missing from the lists alone.
    EXPECT_FALSE(GuidOf(kDuct, u"新名字").IsEmpty());
}

// Cancel after new, edit and delete: nothing reaches the store, the result is false, the
// lists are empty and pItem is what the caller put there.
TEST_F(ManageToolTest, CancelAfterChangesSavesNothing) {
    for (const bool bGuid : {false, true}) {
        SCOPED_TRACE(bGuid ? "ManageMaterialGUID" : "ManageMaterial");
        m_tool.m_arrOldName.Add(u"旧");
        // One change of each kind, each on another type: a rename under ducts, a deletion under
        // insulation and a new material under water pipes. The checks after the call can then tell
        // which of them was saved.
        DriveLibraryDialog([](CDlgPipeLibManage& dlg) {
            ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, kSteelName}));
            DriveEditDialog([](CDlgPipeLibPropEdit& edit) {
                EXPECT_TRUE(ChangeRow(edit, u"名称", u"改过的"));
                EXPECT_TRUE(PressButton(edit, IDOK));
            });
            ASSERT_TRUE(ClickButton(dlg, CDlgPipeLibManage::kMsgEditMaterial));
            ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kInsulation, kWoolName}));
            ASSERT_TRUE(ClickButton(dlg, CDlgPipeLibManage::kMsgDeleteMaterial));
            ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kWaterPipe}));
            DriveEditDialog(
                [](CDlgPipeLibPropEdit& edit) { EXPECT_TRUE(PressButton(edit, IDOK)); });
            ASSERT_TRUE(ClickButton(dlg, CDlgPipeLibManage::kMsgNewMaterial));
            EXPECT_TRUE(PressButton(dlg, IDCANCEL));
        });
        CMaterialLibItem* pItem = CallersItem();
        EXPECT_FALSE(bGuid ? m_tool.ManageMaterialGUID(pItem, CString(), true)
                           : m_tool.ManageMaterial(nullptr, true));
        EXPECT_EQ(pItem, CallersItem());
        // The two entry points differ here. ManageMaterialGUID empties the lists for each call,
        // and after Cancel it reports nothing, not even the confirmed rename. ManageMaterial
        // leaves the old entry as it was.
        EXPECT_EQ(List(m_tool.m_arrOldName),
                  bGuid ? std::vector<CString>{} : std::vector<CString>{u"旧"});
        EXPECT_TRUE(m_tool.m_arrNewName.IsEmpty());
        EXPECT_FALSE(GuidOf(kDuct, kSteelName).IsEmpty());
        // The deleted wool is still the one material stored under insulation, and water pipes have
        // none, as before.
        EXPECT_EQ(StoredUserCount(kInsulation), 1);
        EXPECT_EQ(StoredUserCount(kWaterPipe), 0);
        // Each round starts from the same single entry.
        m_tool.m_arrOldName.RemoveAll();
    }
}

// The chosen material belongs to the call's catalogue, which the tool keeps for it: it can
// be used after the call, also after a later call that was cancelled.
TEST_F(ManageToolTest, TheChosenMaterialStaysUsableAfterTheCall) {
    // Taken from the store through another catalogue, so the comparison after the call shows that
    // the chosen item carries the stored GUID.
    const CString guid = GuidOf(kDuct, kAluminiumName);
    ASSERT_FALSE(guid.IsEmpty());
    DriveLibraryDialog([](CDlgPipeLibManage& dlg) {
        // The GUID's material does not change what the dialog opens on.
        EXPECT_EQ(dlg.GetTree().GetSelectedItem(), dlg.GetUserRoot());
        EXPECT_EQ(dlg.GetCurItem(), nullptr);
        // The call passes false for editing, and the dialog then hides its toolbar.
        EXPECT_FALSE(dlg.GetToolBar().IsWindowVisible());
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, kAluminiumName}));
        EXPECT_TRUE(PressButton(dlg, IDOK));
    });
    CMaterialLibItem* pItem = nullptr;
    ASSERT_TRUE(m_tool.ManageMaterialGUID(pItem, guid, false));
    ASSERT_NE(pItem, nullptr);
    EXPECT_EQ(pItem->GetGUID(), guid);
    EXPECT_EQ(pItem->GetMaterialName(), CString(kAluminiumName));
    ASSERT_NE(pItem->GetPropW(CString(u"密度")), nullptr);
    EXPECT_EQ(pItem->GetPropW(CString(u"密度"))->GetPropVal(), CString(u"2700"));

    DriveLibraryDialog([](CDlgPipeLibManage& dlg) { EXPECT_TRUE(PressButton(dlg, IDCANCEL)); });
    // The second call is cancelled and must leave pItem alone. Reading the name and the type
    // through the same pointer afterwards shows that the catalogue behind it still exists.
    CMaterialLibItem* pKept = pItem;
    EXPECT_FALSE(m_tool.ManageMaterialGUID(pItem, guid, false));
    EXPECT_EQ(pItem, pKept);
    EXPECT_EQ(pItem->GetMaterialName(), CString(kAluminiumName));
    EXPECT_EQ(pItem->GetTypeItem()->GetTypeName(), CString(kDuct));

    // A system material can be chosen too; OK on a type node chooses none.
    DriveLibraryDialog([](CDlgPipeLibManage& dlg) {
        ASSERT_TRUE(ClickNode(dlg, {kSystemRoot, kFireWrap}));
        EXPECT_TRUE(PressButton(dlg, IDOK));
    });
    // The result is true although no material was chosen, and the former pItem is replaced by
    // null. A caller has to test the pointer as well as the result.
    EXPECT_TRUE(m_tool.ManageMaterialGUID(pItem, guid, false));
    EXPECT_EQ(pItem, nullptr);
}

TEST_F(ManageToolTest, NameListsOfACancelledThenAConfirmedEdit) {
    DriveLibraryDialog([](CDlgPipeLibManage& dlg) {
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, kSteelName}));
        DriveEditDialog([](CDlgPipeLibPropEdit& edit) {
            // This edit is cancelled, so the name must appear nowhere, neither in the store nor in
            // the list of new names.
            EXPECT_TRUE(ChangeRow(edit, u"名称", u"不要的名字"));
            EXPECT_TRUE(PressButton(edit, IDCANCEL));
        });
        ASSERT_TRUE(ClickButton(dlg, CDlgPipeLibManage::kMsgEditMaterial));
        DriveEditDialog([](CDlgPipeLibPropEdit& edit) {
            EXPECT_TRUE(ChangeRow(edit, u"名称", u"最后的名字"));
            EXPECT_TRUE(PressButton(edit, IDOK));
        });
        ASSERT_TRUE(ClickButton(dlg, CDlgPipeLibManage::kMsgEditMaterial));
        EXPECT_TRUE(PressButton(dlg, IDOK));
    });
    CMaterialLibItem* pItem = nullptr;
    ASSERT_TRUE(m_tool.ManageMaterialGUID(pItem, CString(), true));
    // The old name is recorded each time an edit starts, the new one when it is confirmed. One
    // cancelled and one confirmed edit thus give two old names and one new name, so the lists must
    // not be paired by index: new name 0 belongs to old name 1.
    EXPECT_EQ(List(m_tool.m_arrOldName), (std::vector<CString>{kSteelName, kSteelName}));
    EXPECT_EQ(List(m_tool.m_arrNewName), std::vector<CString>{u"最后的名字"});
    ASSERT_NE(pItem, nullptr);
    // The renamed steel was still selected when OK was pressed, so it is also the chosen material.
    EXPECT_EQ(pItem->GetMaterialName(), CString(u"最后的名字"));
    EXPECT_FALSE(GuidOf(kDuct, u"最后的名字").IsEmpty());
}

TEST_F(ManageToolTest, TheTypeFilterOfTheGuidCall) {
    // A filter that fits no type leaves both roots empty, one that names a type leaves that type,
    // and an empty one lets every type through.
    const struct {
        const char16_t* filter;
        std::vector<CString> types;
    } cases[] = {{u"没有这种类型", {}},
                 {kInsulation, {kInsulation}},
                 {u"", {kDuct, kInsulation, kWaterPipe, kFireWrap}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.filter).ToUtf8());
        m_tool.m_strTypeFilter = c.filter;
        DriveLibraryDialog([&](CDlgPipeLibManage& dlg) {
            CTreeCtrl& tree = dlg.GetTree();
            // The two roots stay whatever the filter is; it acts on the types below them.
            EXPECT_EQ(ChildTexts(tree, nullptr), (std::vector<CString>{kSystemRoot, kUserRoot}));
            EXPECT_EQ(ChildTexts(tree, FindNode(tree, {kSystemRoot})), c.types);
            EXPECT_EQ(ChildTexts(tree, dlg.GetUserRoot()), c.types);
            EXPECT_TRUE(PressButton(dlg, IDCANCEL));
        });
        CMaterialLibItem* pItem = nullptr;
        EXPECT_FALSE(m_tool.ManageMaterialGUID(pItem, CString(), true));
    }
}

// -------------------------------------------------------------------------------------------
// End to end: a store file, the dialog, and a second process that reads the store.

struct ChildResult {
    // Stays -1 when the child could not be started or was ended by a signal, so it never looks
    // like a real exit code.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Read as bytes, so that two readings of a store file can be compared exactly. A file that cannot
// be opened gives an empty string.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs kesmaterial with the arguments; `env` sets variables of the child, or unsets those
// without a value.
using Environment = std::map<std::string, std::optional<std::string>>;
// Starts the program as a separate process, waits for it and returns its exit code and both
// outputs. The outputs go through files in `dir`, so the child cannot block on a full pipe while
// this process waits. The next run overwrites them, which is why their text is copied into the
// result.
ChildResult RunKesmaterial(const std::filesystem::path& dir, std::vector<std::string> args,
                           const Environment& env = {}) {
    // The strings and pointer arrays are complete before fork. Between fork and execve the child
    // makes system calls alone, because a lock that another thread held at the fork would never be
    // released in the child.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // Leaves out inherited variables that `env` names, so that none appears twice. With
        // DISPLAY in `env`, an inherited "DISPLAY=:0" is cut at the equals sign, found and
        // dropped. The loop below adds it again if it has a value; without one it stays unset.
        if (env.count(text.substr(0, text.find('='))) == 0) environment.push_back(text);
    }
    for (const auto& [name, value] : env) {
        if (value) environment.push_back(name + "=" + *value);
    }
    // The path is both the program to run and, by convention, the first argument. It has to be in
    // place before the pointers are taken, since inserting moves the strings.
    args.insert(args.begin(), KESMATERIAL_PATH);
    std::vector<char*> argv;
    // These pointers lead into the strings of `args`, which must not change before execve. The
    // null at the end marks the end of the array.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    const auto outPath = dir / "child.out";
    const auto errPath = dir / "child.err";
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The child leaves with _exit, so the exit handlers and buffered output it shares with the
        // test process do not run twice. 126 means the output files could not be opened, 127 that
        // the program could not be started.
        if (out < 0 || err < 0) _exit(126);
        dup2(out, 1);
        dup2(err, 2);
        // A pending alarm survives execve. When it ends the child, WIFEXITED is false and the exit
        // code stays -1.
        alarm(120);  // a dialog that opened by mistake must not hang the test
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    ChildResult result;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
}

class EndToEndTest : public kes::testing::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        m_folder = kes::testing::TempFolder("kes-library");
        ASSERT_TRUE(m_folder.IsMade());
        m_dir = m_folder.Path();
        m_store = TestStores::NewLocation((m_dir / "store.db").string());
        CKesDPMManager* store = CKesDPMManager::GetKesDPMManager();
        ASSERT_EQ(store->Create(m_store), KES::eOk) << store->GetLastError();
        ASSERT_EQ(store->LoadDocument(std::string(StandardCatalogueDocument())), KES::eOk);
        ASSERT_EQ(store->SaveWork(), KES::eOk) << store->GetLastError();
    }
    void TearDown() override {
        CKesDPMManager::GetKesDPMManager()->Close();
        GuiTest::TearDown();
    }

    kes::testing::TempFolder m_folder;
    std::filesystem::path m_dir;
    std::string m_store;  // a file, or in the server run a schema of the test server
};

TEST_F(EndToEndTest, AMaterialMadeInTheDialogIsInTheStoreForAnotherProcess) {
    DriveLibraryDialog([](CDlgPipeLibManage& dlg) {
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct}));
        DriveEditDialog([](CDlgPipeLibPropEdit& edit) {
            EXPECT_TRUE(ChangeRow(edit, u"名称", u"端到端钢板"));
            EXPECT_TRUE(ChangeRow(edit, u"密度", u"7777"));
            EXPECT_TRUE(PressButton(edit, IDOK));
        });
        ASSERT_TRUE(ClickButton(dlg, CDlgPipeLibManage::kMsgNewMaterial));
        EXPECT_TRUE(PressButton(dlg, IDOK));
    });
    CManageMaterialTool tool;
    ASSERT_TRUE(tool.ManageMaterial(nullptr, true));

    const ChildResult list = RunKesmaterial(m_dir, {"--store", m_store, "list", "风管管材"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    std::string guid;
    std::istringstream lines(list.out);
    for (std::string line; std::getline(lines, line);) {
        // user, id, GUID, name, fire flag
        std::vector<std::string> fields;
        std::istringstream cut(line);
        for (std::string field; std::getline(cut, field, '\t');) fields.push_back(field);
        if (fields.size() == 5 && fields[0] == "user" && fields[3] == "端到端钢板")
            guid = fields[2];
    }
    ASSERT_FALSE(guid.empty()) << list.out;
    const ChildResult show = RunKesmaterial(m_dir, {"--store", m_store, "show", guid});
    ASSERT_EQ(show.exitCode, 0) << show.err;
    EXPECT_NE(show.out.find("名称\t端到端钢板\n"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("\t7777\n"), std::string::npos) << show.out;
}

// Another program saves a change of the very material the dialog changed: OK refuses to
// write over its work, says so, and keeps the dialog open when the user does not want the
// changes brought over (LibraryMergeTest has the merge); pressing OK again changes nothing.
// Saves of other materials both land (LiveStoreTest).
TEST_F(EndToEndTest, OkAfterAnotherProgramSavedSaysSoAndKeepsTheDialogOpen) {
    const ChildResult made =
        RunKesmaterial(m_dir, {"--store", m_store, "new", "风管管材", "名称=共用钢板"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    std::string guid = made.out;
    while (!guid.empty() && guid.back() == '\n') guid.pop_back();
    ChildResult other;
    DriveLibraryDialog([&](CDlgPipeLibManage& dlg) {
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, u"共用钢板"}));
        DriveEditDialog([](CDlgPipeLibPropEdit& edit) {
            EXPECT_TRUE(ChangeRow(edit, u"密度", u"7001"));
            EXPECT_TRUE(PressButton(edit, IDOK));
        });
        ASSERT_TRUE(ClickButton(dlg, CDlgPipeLibManage::kMsgEditMaterial));
        other = RunKesmaterial(m_dir, {"--store", m_store, "set", guid, "密度=7002"});
        for (int press = 0; press < 2; ++press) {
            kes::testing::AnswerNextMessageBox(IDNO);
            EXPECT_TRUE(PressButton(dlg, IDOK));
            EXPECT_FALSE(dlg.HasEnded());
        }
        EXPECT_TRUE(PressButton(dlg, IDCANCEL));
    });
    CManageMaterialTool tool;
    EXPECT_FALSE(tool.ManageMaterial(nullptr, true));
    ASSERT_EQ(other.exitCode, 0) << other.err;
    const auto& boxes = kes::testing::MessageBoxes();
    ASSERT_EQ(boxes.size(), 2U);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.text.Left(20), CString(kes::testing::kChangedElsewhereText16));
        EXPECT_EQ(box.type, MB_YESNO | MB_ICONQUESTION);
    }

    // The other program's value is in the store, the dialog's is not.
    const ChildResult show = RunKesmaterial(m_dir, {"--store", m_store, "show", guid});
    EXPECT_NE(show.out.find("\t7002\n"), std::string::npos) << show.out;
    EXPECT_EQ(show.out.find("\t7001\n"), std::string::npos) << show.out;
}

// What the dialog shows under the duct type of the user side.
std::vector<CString> UserDucts(CDlgPipeLibManage& dlg) {
    return ChildTexts(dlg.GetTree(), FindNode(dlg.GetTree(), {kUserRoot, kDuct}));
}

// Events pass, as the user waits, until `shown` holds or the limit, far above the two
// seconds the dialog takes, has passed.
bool WaitInDialog(const std::function<bool()>& shown) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!shown()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        kes::testing::ProcessEvents(50);
    }
    return true;
}

bool Contains(const std::vector<CString>& texts, const CString& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The open dialog, with no changes of its own, shows another program's save by itself: the
// tree filled again, the selected material still selected, the search still applied, and
// a note in the title.
TEST_F(EndToEndTest, TheOpenDialogShowsAnotherProgramsSave) {
    for (const char* name : {"钢板甲", "钢板乙"}) {
        const ChildResult made = RunKesmaterial(
            m_dir, {"--store", m_store, "new", "风管管材", std::string("名称=") + name});
        ASSERT_EQ(made.exitCode, 0) << made.err;
    }
    ChildResult other;
    CString strTitle;
    DriveLibraryDialog([&](CDlgPipeLibManage& dlg) {
        ASSERT_TRUE(kes::testing::TypeText(dlg.GetFindField(), u"钢板"));
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct, u"钢板乙"}));
        ASSERT_NE(dlg.GetCurItem(), nullptr);
        const CString strChosen = dlg.GetCurItem()->GetGUID();
        other = RunKesmaterial(m_dir, {"--store", m_store, "new", "风管管材", "名称=钢板丙"});
        RunKesmaterial(m_dir, {"--store", m_store, "new", "风管管材", "名称=别的"});
        EXPECT_TRUE(WaitInDialog([&] { return Contains(UserDucts(dlg), u"钢板丙"); }))
            << "the tree shows the other program's material";
        EXPECT_FALSE(Contains(UserDucts(dlg), u"别的")) << "the search is still applied";
        CString strSearch;
        dlg.GetFindField().GetWindowText(strSearch);
        EXPECT_EQ(strSearch, CString(u"钢板"));
        ASSERT_NE(dlg.GetCurItem(), nullptr);
        EXPECT_EQ(dlg.GetCurItem()->GetGUID(), strChosen) << "the selection is kept";
        EXPECT_EQ(dlg.GetTree().GetItemText(dlg.GetTree().GetSelectedItem()), CString(u"钢板乙"));
        dlg.GetWindowText(strTitle);
        EXPECT_TRUE(PressButton(dlg, IDCANCEL));
    });
    CManageMaterialTool tool;
    EXPECT_FALSE(tool.ManageMaterial(nullptr, true));
    ASSERT_EQ(other.exitCode, 0) << other.err;
    EXPECT_NE(strTitle.Find(u"其他程序已更新材料库"), -1) << strTitle.ToUtf8();
    EXPECT_TRUE(kes::testing::MessageBoxes().empty());
}

// With changes of its own the dialog keeps what it shows and only notes the other save;
// its OK then saves beside it.
TEST_F(EndToEndTest, TheDialogWithChangesNotesAnotherProgramsSaveAndOkSavesBoth) {
    CString strTitle;
    std::vector<CString> shown;
    DriveLibraryDialog([&](CDlgPipeLibManage& dlg) {
        ASSERT_TRUE(ClickNode(dlg, {kUserRoot, kDuct}));
        DriveEditDialog([](CDlgPipeLibPropEdit& edit) {
            EXPECT_TRUE(ChangeRow(edit, u"名称", u"我的钢板"));
            EXPECT_TRUE(PressButton(edit, IDOK));
        });
        ASSERT_TRUE(ClickButton(dlg, CDlgPipeLibManage::kMsgNewMaterial));
        const ChildResult other =
            RunKesmaterial(m_dir, {"--store", m_store, "new", "风管管材", "名称=别人的钢板"});
        ASSERT_EQ(other.exitCode, 0) << other.err;
        EXPECT_TRUE(WaitInDialog([&] {
            dlg.GetWindowText(strTitle);
            return strTitle.Find(u"其他程序已更新材料库") != -1;
        }));
        shown = UserDucts(dlg);
        EXPECT_TRUE(PressButton(dlg, IDOK));
        EXPECT_TRUE(dlg.HasEnded());
    });
    CManageMaterialTool tool;
    EXPECT_TRUE(tool.ManageMaterial(nullptr, true));
    EXPECT_EQ(shown, std::vector<CString>{u"我的钢板"}) << "no reload under the dialog's changes";
    EXPECT_TRUE(kes::testing::MessageBoxes().empty());
    const ChildResult ducts = RunKesmaterial(m_dir, {"--store", m_store, "list", "风管管材"});
    EXPECT_NE(ducts.out.find("\t我的钢板\t"), std::string::npos) << ducts.out;
    EXPECT_NE(ducts.out.find("\t别人的钢板\t"), std::string::npos) << ducts.out;
}

// A store without a catalogue: the management command opens no dialog, and tells that from
// a Cancel.
TEST_F(EndToEndTest, TheManageCommandOnAStoreWithoutACatalogue) {
    CKesDPMManager* store = CKesDPMManager::GetKesDPMManager();
    const std::string empty = TestStores::NewLocation((m_dir / "empty.db").string());
    ASSERT_EQ(store->Create(empty), KES::eOk) << store->GetLastError();
    ASSERT_EQ(store->SaveWork(), KES::eOk) << store->GetLastError();
    store->Close();
    ASSERT_TRUE(TestStores::Exists(empty));
    const ChildResult run = RunKesmaterial(m_dir, {"--store", empty, "manage"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

// Without a display the management command says so in one line and fails, naming the display
// it could not open; the store is not touched.
TEST_F(EndToEndTest, TheManageCommandWithoutADisplay) {
    const std::string before = TestStores::Snapshot(m_store);
    const struct {
        const char* name;
        Environment env;
        const char* message;
    } cases[] = {
        {"no DISPLAY",
         {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}},
         "kesmaterial: no display: the dialogs need an X display (set DISPLAY)\n"},
        {"a DISPLAY nobody serves",
         {{"DISPLAY", ":4711"}, {"WAYLAND_DISPLAY", std::nullopt}},
         "kesmaterial: cannot open the display ':4711' (DISPLAY): the dialogs cannot run\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildResult run =
            RunKesmaterial(m_dir, {"--store", m_store, "manage", "--view"}, c.env);
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(TestStores::Snapshot(m_store), before);
    }
}

}  // namespace
