// Export and import in the library dialog, as a user does them: a right click on the user
// root or a user type node, a command of its menu, a file chosen in the file dialog (the
// tests answer it), the summary or the conflicts in a message box, and the store changed
// only by OK.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GuiTesting.h"
#include "LibraryDialogFixture.h"
#include "LibraryTestSupport.h"
#include "kes/testing/FileBytes.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialLibPropVal.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/ui/CDlgPipeLibManage.h"
#include "kes/testing/UserTexts.h"
#include "kes/testing/TempFolder.h"
#include "kes/ui/GlobalWinTypes.h"

using namespace librarytest;
using kes::testing::AnswerNextFileDialog;
using kes::testing::AnswerNextMessageBox;
using kes::testing::ChooseInNextMenu;
using kes::testing::MessageBoxes;
using kes::testing::PressButton;

namespace {

// These captions must match the dialog's menu text character for character, including the single
// character … at the end: the tests pass them as the command to choose and compare them with the
// whole list of captions a menu showed.
const char16_t* const kExportType = u"导出本类型…";
const char16_t* const kExportAll = u"导出全部用户材料…";
const char16_t* const kImport = u"导入…";
const char16_t* const kImportReplace = u"导入（冲突时替换）…";
const char16_t* const kImportSkip = u"导入（冲突时跳过）…";
const char16_t* const kImportRename = u"导入（冲突时重命名）…";

// Dialog texts are CString, while files and dumps are read as UTF-8 bytes. A name has to pass
// through here before it can be searched for in a file or printed in a failure message.
std::string Utf8(const CString& text) { return text.ToUtf8(); }

// Gives each test its own folder for the files it exports or imports. The dialogs run modally
// inside the click that opens them, so a test queues its answers first (menu command, file path,
// message box button) and clicks afterwards.
class LibraryExchangeTest : public LibraryDialogFixture {
protected:
    // The base class sets up first. A fatal failure here makes gtest skip the test body, so no
    // test runs without its folder.
    void SetUp() override {
        LibraryDialogFixture::SetUp();
        m_folder = kes::testing::TempFolder("kes-ui-exchange");
        ASSERT_TRUE(m_folder.IsMade());
        m_dir = m_folder.Path();
    }
    // Turns a bare file name into the full path that the tests give as the file dialog's answer.
    // An empty CString given instead of a path means that the user cancelled.
    CString Path(const std::string& name) const {
        return CString::FromUtf8((m_dir / name).string());
    }

    // Right-clicks the node and chooses the menu item; false when there is no such node.
    static bool Choose(CDlgPipeLibManage& dlg, const std::vector<CString>& path,
                       const CString& item) {
        // The node is looked up before the menu answer is queued. With the order reversed, a
        // missing node would leave its answer behind for the next menu that opens. An empty item
        // dismisses the menu without choosing anything.
        HTREEITEM hNode = FindNode(dlg.GetTree(), path);
        if (hNode == nullptr) return false;
        ChooseInNextMenu(item);
        return kes::testing::RightClickTreeItem(dlg.GetTree(), hNode);
    }

    // Reads the GUID from m_manage at the time of the call and dereferences the result unchecked,
    // so the catalogue must already be started and hold the steel.
    std::string SteelGuid() { return Utf8(UserMaterial(m_manage, kDuct, kSteelName)->GetGUID()); }

    // Wraps JSON objects, separated by commas, in a complete document with the single type 风管管材.
    // The text is pasted in unescaped, so the caller must pass valid JSON. With one type in the
    // file, the messages count its materials as 第1类第1个材料, 第1类第2个材料 and so on.
    static std::string MaterialsFile(const std::string& materials) {
        return R"({"format": "kesmaterial-materials", "version": 1, "types": [
            {"type": "风管管材", "materials": [)" +
               materials + "]}]}";
    }

    // Held as a member so that the folder object lives as long as the test, not just until SetUp
    // returns.
    kes::testing::TempFolder m_folder;
    std::filesystem::path m_dir;
};

// Each menu that opens is recorded with its captions, and the test compares complete lists. An
// extra, missing or reordered command therefore fails as well as a wrong one.
TEST_F(LibraryExchangeTest, TheMenuIsOnTheUserRootAndTypesWhenManaging) {
    Run(true, [&](CDlgPipeLibManage& dlg) {
        ASSERT_TRUE(Choose(dlg, {kUserRoot}, CString()));  // dismissed
        ASSERT_TRUE(Choose(dlg, {kUserRoot, kDuct}, CString()));
        // A user material's menu has its history only.
        ASSERT_TRUE(Choose(dlg, {kUserRoot, kDuct, kSteelName}, CString()));
        // Nowhere else: no menu opens (an answer would be left over).
        for (const std::vector<CString>& path : {std::vector<CString>{kSystemRoot},
                                                 {kSystemRoot, kDuct},
                                                 {kSystemRoot, kDuct, u"镀锌钢板"}}) {
            kes::testing::RightClickTreeItem(dlg.GetTree(), FindNode(dlg.GetTree(), path));
        }
        EXPECT_TRUE(PressButton(dlg, IDCANCEL));
    });
    // A reference to the growing list, not a copy: it holds three menus after the managing run and
    // five after the browsing run below, which is why the later indices start at 3.
    const auto& menus = kes::testing::MenusShown();
    ASSERT_EQ(menus.size(), 3U);
    EXPECT_EQ(menus[2], std::vector<CString>{u"历史…"});
    const std::vector<CString> imports = {kImport, u"导入（冲突时跳过）…", kImportReplace,
                                          u"导入（冲突时重命名）…"};
    // The empty text is an entry of the menu's own list, between the export and the import
    // commands. On a type node the same list follows, with the export of that type put in front.
    std::vector<CString> onRoot = {kExportAll, CString()};
    onRoot.insert(onRoot.end(), imports.begin(), imports.end());
    EXPECT_EQ(menus[0], onRoot);
    std::vector<CString> onType = {kExportType, kExportAll, CString()};
    onType.insert(onType.end(), imports.begin(), imports.end());
    EXPECT_EQ(menus[1], onType);

    // Browsing: export only, on the same nodes; nothing that changes the library.
    Run(false, [&](CDlgPipeLibManage& dlg) {
        ASSERT_TRUE(Choose(dlg, {kUserRoot}, CString()));
        ASSERT_TRUE(Choose(dlg, {kUserRoot, kDuct}, CString()));
        // The user material has moved to the nodes without a menu: its one command, 历史…, is
        // offered when managing but not when browsing.
        for (const std::vector<CString>& path : {std::vector<CString>{kSystemRoot},
                                                 {kSystemRoot, kDuct},
                                                 {kUserRoot, kDuct, kSteelName}}) {
            kes::testing::RightClickTreeItem(dlg.GetTree(), FindNode(dlg.GetTree(), path));
        }
        EXPECT_TRUE(PressButton(dlg, IDCANCEL));
    });
    ASSERT_EQ(menus.size(), 5U);
    EXPECT_EQ(menus[3], std::vector<CString>{kExportAll});
    EXPECT_EQ(menus[4], (std::vector<CString>{kExportType, kExportAll}));
}

// Browsing, the user can still take their materials along: export writes the file.
TEST_F(LibraryExchangeTest, ExportWhileBrowsing) {
    // The whole store is dumped as text before and after, so a change anywhere in it would show,
    // not just one to the exported materials.
    const std::string before = CKesDPMManager::GetKesDPMManager()->DumpDocument();
    const INT_PTR result = Run(false, [&](CDlgPipeLibManage& dlg) {
        AnswerNextFileDialog(Path("duct.json"));
        ASSERT_TRUE(Choose(dlg, {kUserRoot, kDuct}, kExportType));
        AnswerNextFileDialog(Path("all.json"));
        ASSERT_TRUE(Choose(dlg, {kUserRoot}, kExportAll));
        // Closing with OK makes the check stronger, since OK is the button that writes to the
        // store when managing.
        EXPECT_TRUE(PressButton(dlg, IDOK));
    });
    EXPECT_EQ(result, IDOK);
    const std::string duct = kes::testing::ReadBytes(m_dir / "duct.json");
    EXPECT_NE(duct.find(Utf8(kSteelName)), std::string::npos) << duct;
    // The wool is a user material of another type, so it must be missing from the file of the duct
    // type and present in the file of all types.
    EXPECT_EQ(duct.find(Utf8(kWoolName)), std::string::npos);
    EXPECT_NE(kes::testing::ReadBytes(m_dir / "all.json").find(Utf8(kWoolName)), std::string::npos);
    // An export that succeeds says nothing, so a message box here would mean a refusal or a
    // question.
    EXPECT_TRUE(MessageBoxes().empty());
    EXPECT_EQ(CKesDPMManager::GetKesDPMManager()->DumpDocument(), before);
}

// Export over a file that exists asks first, whether the user typed the extension or the
// dialog added it; 否 goes back to the file dialog and leaves the file as it was, 是
// replaces it. A new file is written without a question.
TEST_F(LibraryExchangeTest, ExportAsksBeforeItReplacesAFile) {
    // The text holds no material name, so finding the steel's name in the file later proves that
    // it was replaced.
    const std::string original = "the user's own file\n";
    // A name typed without an extension is written as .json: "mine" becomes mine.json, while
    // "mine.csv" keeps its own. The last case has no file to replace, so its nAnswer is never
    // queued.
    const struct {
        const char* typed;  // what the file dialog gives
        const char* file;   // the file that is written
        bool bExists;
        int nAnswer;  // to the question, when there is one
    } cases[] = {
        {"mine", "mine.json", true, IDNO},      {"mine", "mine.json", true, IDYES},
        {"mine.json", "mine.json", true, IDNO}, {"mine.json", "mine.json", true, IDYES},
        {"mine.csv", "mine.csv", true, IDNO},   {"mine.csv", "mine.csv", true, IDYES},
        {"fresh", "fresh.json", false, IDOK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.nAnswer == IDYES ? " yes" : " no"));
        const std::filesystem::path file = m_dir / c.file;
        // The cases share file names, and a 是 case leaves an export behind in mine.json. Removing
        // the file first makes each case start from the original text or from no file at all.
        std::filesystem::remove(file);
        if (c.bExists) kes::testing::WriteBytes(file, original);
        kes::testing::ClearMessageBoxes();
        Run(true, [&](CDlgPipeLibManage& dlg) {
            AnswerNextFileDialog(Path(c.typed));
            if (c.bExists) {
                // The answers are queued in the order the dialogs appear: file name, question, and
                // after 否 the file dialog again. The empty path cancels that second dialog, so the
                // export ends with nothing written.
                AnswerNextMessageBox(c.nAnswer);
                if (c.nAnswer == IDNO) AnswerNextFileDialog(CString());  // then cancelled
            }
            ASSERT_TRUE(Choose(dlg, {kUserRoot, kDuct}, kExportType));
            // Cancel closes the dialog although the file is expected to be there: an export is
            // written at once and does not wait for OK.
            EXPECT_TRUE(PressButton(dlg, IDCANCEL));
        });
        const std::string bytes = kes::testing::ReadBytes(file);
        if (!c.bExists) {
            EXPECT_TRUE(MessageBoxes().empty());
            EXPECT_NE(bytes.find(Utf8(kSteelName)), std::string::npos);
            continue;
        }
        ASSERT_EQ(MessageBoxes().size(), 1U);
        // The question names the file that would be written, not what was typed: for "mine" it
        // reads "mine.json 已存在。". It shows the file name without its folder.
        EXPECT_EQ(MessageBoxes()[0].text,
                  CString::FromUtf8(std::string(c.file) + " 已存在。\n要替换它吗？"));
        EXPECT_EQ(MessageBoxes()[0].type, MB_YESNO | MB_ICONWARNING);
        if (c.nAnswer == IDNO) {
            // Compared byte for byte, so a file that was truncated or rewritten before the answer
            // would fail here.
            EXPECT_EQ(bytes, original);
        } else {
            EXPECT_NE(bytes.find(Utf8(kSteelName)), std::string::npos) << bytes;
        }
    }
}

// The extension of the chosen file decides the format. Five exports run in one dialog session, and
// just the CSV of everything is refused, so a single message box answer is queued.
TEST_F(LibraryExchangeTest, ExportWritesTheTypeOrEverythingAsJsonOrCsv) {
    Run(true, [&](CDlgPipeLibManage& dlg) {
        AnswerNextFileDialog(Path("duct.json"));
        ASSERT_TRUE(Choose(dlg, {kUserRoot, kDuct}, kExportType));
        AnswerNextFileDialog(Path("duct.csv"));
        ASSERT_TRUE(Choose(dlg, {kUserRoot, kDuct}, kExportType));
        AnswerNextFileDialog(Path("all.json"));
        ASSERT_TRUE(Choose(dlg, {kUserRoot}, kExportAll));
        AnswerNextFileDialog(Path("all.csv"));  // CSV holds one type
        kes::testing::AnswerNextMessageBox(IDOK);
        ASSERT_TRUE(Choose(dlg, {kUserRoot}, kExportAll));
        AnswerNextFileDialog(CString());  // cancelled
        ASSERT_TRUE(Choose(dlg, {kUserRoot}, kExportAll));
        EXPECT_TRUE(PressButton(dlg, IDCANCEL));
    });
    const std::string duct = kes::testing::ReadBytes(m_dir / "duct.json");
    EXPECT_NE(duct.find("\"format\": \"kesmaterial-materials\""), std::string::npos) << duct;
    EXPECT_NE(duct.find(Utf8(kSteelName)), std::string::npos);
    EXPECT_EQ(duct.find(Utf8(kWoolName)), std::string::npos);
    const std::string all = kes::testing::ReadBytes(m_dir / "all.json");
    EXPECT_NE(all.find(Utf8(kWoolName)), std::string::npos);
    const std::string csv = kes::testing::ReadBytes(m_dir / "duct.csv");
    // rfind with position 0 tests for a prefix: the result is 0 when the file starts with the text
    // and npos otherwise. The file must start with the UTF-8 byte order mark EF BB BF, then the
    // captions, with the unit as part of the density's caption.
    EXPECT_EQ(csv.rfind("\xEF\xBB\xBF名称,缩写,密度(kg/m³)", 0), 0U) << csv;
    // The CSV carries the GUID too, which is how an import of the file finds the same material
    // again.
    EXPECT_NE(csv.find(SteelGuid()), std::string::npos);
    // The refusal comes before anything is written, so not even an empty file is left. The one
    // message box counted next belongs to it; the cancelled export adds none.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "all.csv"));
    ASSERT_EQ(MessageBoxes().size(), 1U);
    EXPECT_EQ(MessageBoxes()[0].text,
              CString(u"CSV 文件只保存一种材料类型，请在该类型上导出或导入。"));
}

TEST_F(LibraryExchangeTest, AnImportReachesTheStoreOnlyWithOk) {
    // The GUID is one the library does not hold, so the import counts the material as new (新增 1).
    kes::testing::WriteBytes(m_dir / "new.json",
                             MaterialsFile(R"({"guid": "0f0f0f0f-0000-4000-8000-000000000001",
                                               "values": {"名称": "导入的钢板", "密度": "7777"}})"));
    CKesDPMManager& store = *CKesDPMManager::GetKesDPMManager();
    const std::string before = store.DumpDocument();
    // Cancel has to come before OK. After an OK round the store would hold the material, so the
    // second round would neither report 新增 1 nor find the store equal to before.
    for (const int nButton : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(nButton == IDOK ? "OK" : "Cancel");
        // Starts the catalogue anew for each round, so that the material imported and then
        // cancelled in the first round is not still in m_manage when the second one imports it.
        StartCatalogue(m_manage);
        kes::testing::ClearMessageBoxes();
        Run(true, [&](CDlgPipeLibManage& dlg) {
            AnswerNextFileDialog(Path("new.json"));
            kes::testing::AnswerNextMessageBox(IDOK);
            ASSERT_TRUE(Choose(dlg, {kUserRoot}, kImport));
            ASSERT_EQ(MessageBoxes().size(), 1U);
            EXPECT_EQ(MessageBoxes()[0].text,
                      CString(u"导入完成：新增 1，替换 0，重命名 0，未变 0，跳过 0。"));
            // The tree shows it at once, as the last of its type.
            const std::vector<CString> names =
                ChildTexts(dlg.GetTree(), FindNode(dlg.GetTree(), {kUserRoot, kDuct}));
            ASSERT_FALSE(names.empty());
            EXPECT_EQ(names.back(), CString(u"导入的钢板"));
            // The tree already shows the material at this point, so the dialog works on the
            // catalogue in memory and the store follows with OK.
            EXPECT_EQ(store.DumpDocument(), before);  // not yet in the store
            EXPECT_TRUE(PressButton(dlg, nButton));
        });
        const std::string after = store.DumpDocument();
        if (nButton == IDCANCEL) {
            EXPECT_EQ(after, before);
        } else {
            EXPECT_NE(after.find("0f0f0f0f-0000-4000-8000-000000000001"), std::string::npos);
        }
    }
    // A second manager, started from the store alone, shows that the material really was saved;
    // m_manage would hold it from the import in any case.
    CMaterialManage fresh;
    StartCatalogue(fresh);
    CMaterialLibItem* pImported = UserMaterial(fresh, kDuct, u"导入的钢板");
    ASSERT_NE(pImported, nullptr);
    EXPECT_EQ(pImported->GetGUID(), CString(u"0f0f0f0f-0000-4000-8000-000000000001"));
}

// Four imports run in one session: a conflict without a policy, a value out of range, a CSV on the
// root, and the first file again with the replace policy. The first three must leave the material
// as it was.
TEST_F(LibraryExchangeTest, ConflictsAreListedAndChangeNothingUntilAPolicyIsChosen) {
    // The row has the steel's own GUID but another density, which makes it a conflict and not a
    // new material. Three columns are enough; the file need not have all those an export writes.
    kes::testing::WriteBytes(m_dir / "changed.csv", "名称,密度(kg/m³),GUID\n" + Utf8(kSteelName) +
                                                        ",1234," + SteelGuid() + "\n");
    kes::testing::WriteBytes(m_dir / "bad.json",
                             MaterialsFile(R"({"guid": "", "values": {"密度": "-1"}})"));
    // The pointer stays in use while the dialog runs. The dialog edits m_manage itself, and a
    // replacement changes this same object, so the new density can be read through it below.
    CMaterialLibItem* pSteel = UserMaterial(m_manage, kDuct, kSteelName);
    const CString density = pSteel->GetPropW(CString(u"密度"))->GetPropVal();
    // One answer for each of the four imports, queued ahead because each ends in exactly one
    // message box. The indices 0 to 3 below follow the order of the imports.
    for (int i = 0; i < 4; ++i) kes::testing::AnswerNextMessageBox(IDOK);
    Run(true, [&](CDlgPipeLibManage& dlg) {
        AnswerNextFileDialog(Path("changed.csv"));
        ASSERT_TRUE(Choose(dlg, {kUserRoot, kDuct}, kImport));
        AnswerNextFileDialog(Path("bad.json"));
        ASSERT_TRUE(Choose(dlg, {kUserRoot}, kImport));
        AnswerNextFileDialog(Path("changed.csv"));  // CSV needs its type
        ASSERT_TRUE(Choose(dlg, {kUserRoot}, kImport));
        // Checked after all three refused imports and before the replacing one, so a partial
        // change by any of them would show.
        EXPECT_EQ(pSteel->GetPropW(CString(u"密度"))->GetPropVal(), density);

        AnswerNextFileDialog(Path("changed.csv"));
        ASSERT_TRUE(Choose(dlg, {kUserRoot, kDuct}, kImportReplace));
        EXPECT_EQ(pSteel->GetPropW(CString(u"密度"))->GetPropVal(), CString(u"1234"));
        EXPECT_TRUE(PressButton(dlg, IDCANCEL));
    });
    ASSERT_EQ(MessageBoxes().size(), 4U);
    const std::string conflict = Utf8(MessageBoxes()[0].text);
    // Only the beginning is compared, because the list of conflicts follows it in the same
    // message.
    EXPECT_EQ(conflict.rfind(Utf8(u"导入没有进行，材料没有改变。"), 0), 0U) << conflict;
    EXPECT_NE(conflict.find(
                  Utf8(CString(u"风管管材「") + kSteelName + u"」与材料库中同一 GUID 的材料不同")),
              std::string::npos)
        << conflict;
    const std::string refused = Utf8(MessageBoxes()[1].text);
    // Places are counted from 1, so the first material of the first type is 第1类第1个材料. The reason
    // after the colon is the shared text for a value out of range.
    EXPECT_EQ(refused, Utf8(CString(u"导入失败，材料没有改变：\n第1类第1个材料的“密度”：") +
                            kes::testing::kOutOfRangeText16));
    EXPECT_EQ(MessageBoxes()[2].text,
              CString(u"CSV 文件只保存一种材料类型，请在该类型上导出或导入。"));
    const std::string replaced = Utf8(MessageBoxes()[3].text);
    // The steel counts as replaced and not as new, since it was matched by GUID. The conflict is
    // still listed below the summary, even though the policy settled it.
    EXPECT_EQ(
        replaced.rfind(Utf8(u"导入完成：新增 0，替换 1，重命名 0，未变 0，跳过 0。\n冲突："), 0),
        0U)
        << replaced;
}

// Every refusal of a file says in Chinese where it stands and why, from the file's form (JSON,
// CSV, its encoding) to the merge's judgement of types, properties, GUIDs and values.
TEST_F(LibraryExchangeTest, ARefusedImportSaysInChineseWhereAndWhy) {
    // Well formed and used twice within one file, so that the repetition is the reason for the
    // refusal and not the GUID's form.
    const std::string kFresh = "0b8a3c1e-1111-4222-8333-444455556666";
    // The bytes are a std::string and not a char pointer because one case contains a NUL byte: it
    // is built with an explicit length of 3, where a plain literal would end after the brace.
    const struct {
        const char* name;
        const char* file;  // .json on the user root, .csv on the duct type
        std::string bytes;
        CString shown;  // after "导入失败，材料没有改变：\n"
    } cases[] = {
        {"a property the type lacks", "a.json",
         MaterialsFile(R"({"guid": "", "values": {"名称": "甲", "颜色": "红"}})"),
         u"第1类第1个材料的“颜色”：材料类型“风管管材”没有属性“颜色”"},
        {"no GUID", "a.json", MaterialsFile(R"({"guid": "x", "values": {"名称": "甲"}})"),
         u"第1类第1个材料的 GUID：“x”不是 GUID（应为 8-4-4-4-12 位十六进制数字）"},
        {"a GUID twice", "a.json",
         MaterialsFile(R"({"guid": ")" + kFresh + R"(", "values": {"名称": "甲"}}, {"guid": ")" +
                       kFresh + R"(", "values": {"名称": "乙"}})"),
         CString(u"第1类第2个材料：GUID ") + CString::FromUtf8(kFresh) +
             u" 在文件中出现了两次（另见第1类第1个材料）"},
        {"a system material's GUID", "a.json", "", u""},  // filled in below
        {"no such type", "a.json",
         R"({"format": "kesmaterial-materials", "version": 1, "types": [
            {"type": "无此类型", "materials": []}]})",
         u"第1类的类型名：没有名为“无此类型”的材料类型"},
        {"not JSON", "a.json", "{\n  \"format\": ]", u""},  // the parser's place, below
        {"an unknown member", "a.json",
         R"({"format": "kesmaterial-materials", "version": 1, "types": [], "extra": 1})",
         u"文件：有未知的项“extra”"},
        {"another version", "a.json",
         R"({"format": "kesmaterial-materials", "version": 2, "types": []})",
         u"“version”项：文件的版本 2 无法读取（本程序读取版本 1）"},
        {"a missing member", "a.json", R"({"format": "kesmaterial-materials", "version": 1})",
         u"文件：缺少“types”项"},
        {"a NUL byte", "a.json", std::string("{\0}", 3),
         u"文件：不是有效的 JSON 文件（第1字节是空字符）"},
        {"a row short of fields", "a.csv", "名称,密度(kg/m³)\n甲\n",
         u"第2行：有 1 个字段，而表头有 2 个"},
        {"broken quoting", "a.csv", "名称,密度(kg/m³)\n\"甲,1\n",
         u"第2行第1列：引号不完整（字段中的引号须写成两个，带引号的字段须以引号结束）"},
        {"a caption the type lacks", "a.csv", "名称,颜色\n甲,红\n",
         u"第1行第2列：材料类型“风管管材”没有列标题为“颜色”的属性"},
        {"a caption twice", "a.csv", "名称,名称\n甲,乙\n", u"第1行第2列：列标题“名称”与第1列重复"},
        {"an unknown encoding", "a.csv", "名称\n\x80\n",
         u"第2行第1列：文件的编码无法识别（不是 UTF-8、带字节顺序标记的 UTF-16 或 GB18030），"
         u"请在电子表格程序中另存为“CSV UTF-8”"},
        {"a value the editor refuses", "a.csv", "名称,密度(kg/m³)\n甲,-1\n",
         CString(u"第2行第2列（密度(kg/m³)）：") + kes::testing::kOutOfRangeText16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = c.bytes;
        CString shown = c.shown;
        // The GUID and the name of a system material are known only once the catalogue is loaded,
        // so this case's file and message are built here instead of in the table.
        if (std::string(c.name) == "a system material's GUID") {
            CMaterialTypeItem* pDuct = m_manage.GetItemSetByType(kDuct);
            ASSERT_NE(pDuct, nullptr);
            // Makes sure there is a system material at index 0 before it is read.
            ASSERT_GT(pDuct->GetCountSys(), 0);
            CMaterialLibItem* pSystem = pDuct->GetItemSys(0);
            bytes = MaterialsFile(R"({"guid": ")" + Utf8(pSystem->GetGUID()) +
                                  R"(", "values": {"名称": "甲"}})");
            shown = CString(u"第1类第1个材料：GUID ") + pSystem->GetGUID() + u" 是“" + kDuct +
                    u"”类的系统材料“" + pSystem->GetMaterialName() + u"”，不能修改";
        }
        kes::testing::WriteBytes(m_dir / c.file, bytes);
        // CSV holds a single type without naming it, so it has to be imported on the type node. On
        // the root it would be refused for that reason before its contents mattered.
        const bool bCsv = std::string(c.file).find(".csv") != std::string::npos;
        StartCatalogue(m_manage);
        kes::testing::ClearMessageBoxes();
        Run(true, [&](CDlgPipeLibManage& dlg) {
            AnswerNextFileDialog(Path(c.file));
            kes::testing::AnswerNextMessageBox(IDOK);
            // The branches need no braces: gtest's assertion macros are written so that the else
            // still belongs to this if.
            if (bCsv)
                ASSERT_TRUE(Choose(dlg, {kUserRoot, kDuct}, kImport));
            else
                ASSERT_TRUE(Choose(dlg, {kUserRoot}, kImport));
            EXPECT_TRUE(PressButton(dlg, IDCANCEL));
        });
        ASSERT_EQ(MessageBoxes().size(), 1U);
        const std::string text = Utf8(MessageBoxes()[0].text);
        const std::string head = Utf8(u"导入失败，材料没有改变：\n");
        // Fatal on purpose: the substr calls below cut off the head by its length and would throw
        // if the text were shorter than that.
        ASSERT_EQ(text.rfind(head, 0), 0U) << text;
        // The place can be counted in the file's second line: two spaces, "format" with its quotes
        // in columns 3 to 10, the colon in 11, a space in 12, and the stray bracket in 13.
        if (std::string(c.name) == "not JSON") {
            // Where the parser stopped, in its own line and column.
            EXPECT_EQ(text.substr(head.size()),
                      Utf8(u"文件：不是有效的 JSON 文件（第2行第13列附近有误）"));
        } else {
            EXPECT_EQ(text.substr(head.size()), Utf8(shown));
        }
        // Nothing of the English line reaches the user.
        for (const char* english : {"row ", "types[", "material", "expected", "file"}) {
            EXPECT_EQ(text.find(english), std::string::npos) << english << " in " << text;
        }
    }
}

// The import's report in the dialog is Chinese whatever the policy made of a conflict: a
// material of the file whose GUID the library holds with other values, and a new one whose
// name its type has.
TEST_F(LibraryExchangeTest, TheImportReportSaysInChineseWhatBecameOfEachConflict) {
    // The first material has the steel's GUID with another density; the second has no GUID, so it
    // is new, but bears the name of a material its type already has. One file thus meets both
    // kinds of conflict.
    const std::string file = MaterialsFile(
        R"({"guid": ")" + SteelGuid() + R"(", "values": {"名称": ")" + Utf8(kSteelName) +
        R"(", "密度": "1234"}}, {"guid": "", "values": {"名称": ")" + Utf8(kAluminiumName) +
        R"(", "密度": "2800"}})");
    kes::testing::WriteBytes(m_dir / "conflicts.json", file);
    // The head of each report line is the same under every policy; only the ending differs, so the
    // table below holds just the endings.
    const CString steel =
        CString(u"风管管材「") + kSteelName + u"」与材料库中同一 GUID 的材料不同：";
    const CString aluminium =
        CString(u"风管管材「") + kAluminiumName + u"」：材料库中已有同名材料：";
    // Under the rename policy the steel needs a new GUID as well as the suffix -2, because both
    // materials stay and the library's one keeps the GUID. The aluminium brought no GUID, so its
    // line speaks of the name alone.
    const struct {
        const char16_t* item;
        CString steel;      // what became of the steel, after its line's head
        CString aluminium;  // of the new material of the aluminium's name
    } cases[] = {
        {kImportReplace, u"已替换", u"已替换同名的材料"},
        {kImportSkip, u"已跳过", u"已跳过"},
        {kImportRename,
         CString(u"两者都保留，导入的材料名为“") + kSteelName + u"-2”，使用新的 GUID",
         CString(u"已改名为“") + kAluminiumName + u"-2”"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.item));
        // Without a new start, the values replaced in the first case would still be in m_manage,
        // and the later policies would meet no difference in the steel's density.
        StartCatalogue(m_manage);
        kes::testing::ClearMessageBoxes();
        Run(true, [&](CDlgPipeLibManage& dlg) {
            AnswerNextFileDialog(Path("conflicts.json"));
            kes::testing::AnswerNextMessageBox(IDOK);
            ASSERT_TRUE(Choose(dlg, {kUserRoot}, c.item));
            EXPECT_TRUE(PressButton(dlg, IDCANCEL));
        });
        ASSERT_EQ(MessageBoxes().size(), 1U);
        const CString report = MessageBoxes()[0].text;
        // Searched for anywhere in the report, since the summary comes first; Find gives -1 when
        // the line is missing.
        EXPECT_NE(report.Find(steel + c.steel), -1) << Utf8(report);
        EXPECT_NE(report.Find(aluminium + c.aluminium), -1) << Utf8(report);
        // Nothing English: no Latin word but the word GUID.
        CString rest = report;
        // GUID is removed from a copy, as the conflict lines use that word themselves. The
        // material names are in the report too, so a fixture name with Latin letters would fail
        // the check below.
        rest.Replace(u"GUID", u"");
        for (int i = 0; i < rest.GetLength(); ++i) {
            // Tested one UTF-16 unit at a time. The Latin letters are single units, so Chinese
            // characters, digits and the suffix -2 pass without any decoding.
            const char16_t ch = rest.str()[static_cast<std::size_t>(i)];
            EXPECT_FALSE((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z')) << Utf8(report);
        }
    }
}

}  // namespace
