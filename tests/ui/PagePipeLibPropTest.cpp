// The material property page on a real dialog, driven through its grid as a user would:
// what the rows show, the checks of every edit with their messages, the revert of a rejected
// text, what an accepted one writes, read-only rows, and the grid following the page's size.

#include <filesystem>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "GuiTesting.h"
#include "PageTestCatalogue.h"
#include "kes/resources/ResourceIds.h"
#include "kes/ui/Afx.h"
#include "kesmaterial/ui/CPagePipeLibProp.h"
#include "kes/testing/UserTexts.h"
#include "kes/ui/GlobalWinTypes.h"

using kes::testing::ChangeGridRowAsUser;
using kes::testing::DriveNextModal;
using kes::testing::MessageBoxes;
using kes::testing::PressButton;
using page_test::Row;
using page_test::RowCount;

namespace {

const CString kEmptyName = kes::testing::kEmptyNameText16;
const CString kForbidden = kes::testing::kForbiddenCharsText16;
const CString kForbiddenBlank = kes::testing::kForbiddenBlankText16;
const CString kNameExists = kes::testing::kNameExistsText16;
const CString kNotNumeric = kes::testing::kNotNumericText16;
const CString kOutOfRange = kes::testing::kOutOfRangeText16;

// A dialog hosting the page as the library dialog does: created from its template, shown,
// placed over the dialog's frame, then given a material.
class CPageHost : public CDialog {
public:
    CPageHost() : CDialog(IDD_PIPELIB_PROPEDIT) {}

    CPagePipeLibProp m_page;
    CMaterialTypeItem* m_pType = nullptr;
    CMaterialLibItem* m_pMaterial = nullptr;
    bool m_bReadOnly = false;
    CRect m_rcGridBeforePlacing;

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        CRect rc;
        GetDlgItem(IDC_STATIC_PROPPAGE)->GetWindowRect(rc);
        ScreenToClient(rc);
        if (!m_page.Create(IDD_PAGE_PIPELIB_PROP, this)) return TRUE;
        m_page.ShowWindow(SW_SHOW);
        m_page.GetGrid().GetWindowRect(m_rcGridBeforePlacing);
        m_page.ScreenToClient(m_rcGridBeforePlacing);
        m_page.MoveWindow(rc, TRUE);
        m_page.ShowMaterial(m_pType, m_pMaterial, m_bReadOnly);
        return TRUE;
    }
};

class PagePipeLibPropTest : public page_test::CatalogueGuiTest {
protected:
    CPageHost m_host;

    // Runs the host over the material and the step, then cancels it.
    void WithPage(CMaterialTypeItem* type, CMaterialLibItem* material, bool readOnly,
                  const std::function<void(CPagePipeLibProp&)>& step) {
        m_host.m_pType = type;
        m_host.m_pMaterial = material;
        m_host.m_bReadOnly = readOnly;
        DriveNextModal([&](CDialog& d) {
            ASSERT_NE(m_host.m_page.GetSafeHwnd(), nullptr);
            step(m_host.m_page);
            EXPECT_TRUE(PressButton(d, IDCANCEL));
        });
        EXPECT_EQ(m_host.DoModal(), IDCANCEL);
    }

    // Changes the row as a user and expects exactly `message` (none when empty).
    static void ExpectEdit(CXTPPropertyGridItem* row, const CString& text, const CString& message) {
        kes::testing::ClearMessageBoxes();
        ASSERT_NE(row, nullptr);
        if (!message.IsEmpty()) kes::testing::AnswerNextMessageBox(IDOK);
        ASSERT_TRUE(ChangeGridRowAsUser(row, text));
        if (message.IsEmpty()) {
            EXPECT_TRUE(MessageBoxes().empty()) << MessageBoxes().front().text.ToUtf8();
        } else {
            ASSERT_EQ(MessageBoxes().size(), 1U);
            EXPECT_EQ(MessageBoxes()[0].text, message);
            EXPECT_EQ(MessageBoxes()[0].type & 0x0F, MB_OK);
        }
    }
};

TEST_F(PagePipeLibPropTest, RowsFollowTheTypesDefinitionsWithUnitsValuesAndTheirValueObjects) {
    CMaterialTypeItem* duct = Duct();
    CMaterialLibItem* steel = duct->GetItemSys(0);
    ASSERT_EQ(steel->GetMaterialName(), CString(u"镀锌钢板"));
    WithPage(duct, steel, true, [&](CPagePipeLibProp& page) {
        EXPECT_TRUE(page.IsKindOf(RUNTIME_CLASS(CPropertyPage)));
        EXPECT_STREQ(page.GetRuntimeClass()->m_lpszClassName, "CPagePipeLibProp");
        EXPECT_EQ(page.GetGrid().GetDlgCtrlID(), static_cast<int>(IDC_STATIC_GRID));
        EXPECT_EQ(page.GetGrid().GetTheme(), 6);
        EXPECT_FALSE(page.GetGrid().IsHelpVisible());
        EXPECT_EQ(page.GetGrid().GetStyle() & WS_CLIPCHILDREN, 0U);
        EXPECT_TRUE(page.GetGrid().IsWindowVisible());

        ASSERT_EQ(page.GetGrid().GetCategories()->GetCount(), 1);
        CXTPPropertyGridItem* category = page_test::Category(page);
        EXPECT_EQ(category->GetCaption(), CString(u"基本信息"));
        EXPECT_TRUE(category->IsExpanded());
        const CString captions[] = {u"名称", u"缩写", u"密度(kg/m³)", u"导热系数(W/(m·K))",
                                    u"粗糙度(mm)"};
        const CString values[] = {u"镀锌钢板", u"GI", u"7850", u"50", u"0.09"};
        ASSERT_EQ(RowCount(page), 5);
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            CXTPPropertyGridItem* row = Row(page, i);
            EXPECT_EQ(row->GetCaption(), captions[i]);
            EXPECT_EQ(row->GetValue(), values[i]);
            EXPECT_EQ(row->GetItemData(), reinterpret_cast<DWORD_PTR>(steel->GetItem(i)));
            EXPECT_TRUE(row->GetReadOnly());
        }

        // Every ShowMaterial builds the rows anew, from the other material.
        CMaterialLibItem* mine = UserMaterial(page_test::kUserSteel);
        page.ShowMaterial(duct, mine, false);
        ASSERT_EQ(RowCount(page), 5);
        EXPECT_EQ(Row(page, 0)->GetValue(), page_test::kUserSteel);
        EXPECT_EQ(Row(page, 2)->GetValue(), CString(u"7800"));
        EXPECT_EQ(Row(page, 2)->GetItemData(), reinterpret_cast<DWORD_PTR>(mine->GetItem(2)));
        EXPECT_FALSE(Row(page, 2)->GetReadOnly());
    });
}

// The value a definition shows is the first of the material's values under its property id,
// wherever it stands; a definition without one shows an empty row that has nothing to write
// to, so neither an edit nor ApplyValues touches anything.
TEST_F(PagePipeLibPropTest, ARowWithoutAValueShowsEmptyAndWritesNothing) {
    CMaterialTypeItem* duct = Duct();
    CMaterialLibItem material;
    material.SetTypeItem(duct);
    auto addValue = [&](int prop, const CString& text) {
        auto* value = new CMaterialLibPropVal(duct->GetItemProp(prop));
        value->SetPropVal(text);
        value->SetModified(false);
        value->SetMaterialItem(&material);
        material.AddProp(value);
        return value;
    };
    // Out of the definitions' order, density twice, nothing for the abbreviation and the
    // roughness.
    CMaterialLibPropVal* density = addValue(2, u"7850");
    addValue(2, u"9999");
    addValue(0, u"手工材料");
    addValue(3, u"50");
    WithPage(duct, &material, false, [&](CPagePipeLibProp& page) {
        ASSERT_EQ(RowCount(page), 5);
        EXPECT_EQ(Row(page, 0)->GetValue(), CString(u"手工材料"));
        EXPECT_EQ(Row(page, 1)->GetValue(), CString());
        EXPECT_EQ(Row(page, 1)->GetItemData(), 0U);
        EXPECT_EQ(Row(page, 2)->GetValue(), CString(u"7850"));
        EXPECT_EQ(Row(page, 2)->GetItemData(), reinterpret_cast<DWORD_PTR>(density));
        EXPECT_EQ(Row(page, 4)->GetItemData(), 0U);

        // Even a text that every check would refuse is neither checked nor kept.
        ExpectEdit(Row(page, 1), u"a b", u"");
        EXPECT_EQ(Row(page, 1)->GetValue(), CString());
        ExpectEdit(Row(page, 4), u"0.2", u"");
        EXPECT_EQ(Row(page, 4)->GetValue(), CString());
        ExpectEdit(Row(page, 2), u"8000", u"");
        page.ApplyValues();
        EXPECT_EQ(material.GetCount(), 4);
        EXPECT_EQ(page_test::ValueTexts(&material),
                  (std::vector<CString>{u"8000", u"9999", u"手工材料", u"50"}));
        EXPECT_EQ(Row(page, 1)->GetValue(), CString());
    });
}

TEST_F(PagePipeLibPropTest, WithoutTypeOrMaterialOnlyTheCategoryShows) {
    CMaterialTypeItem* duct = Duct();
    CMaterialLibItem* steel = duct->GetItemSys(0);
    struct Case {
        CMaterialTypeItem* type;
        CMaterialLibItem* material;
    };
    for (const Case& c : {Case{nullptr, nullptr}, Case{duct, nullptr}, Case{nullptr, steel}}) {
        WithPage(c.type, c.material, false, [](CPagePipeLibProp& page) {
            ASSERT_EQ(page.GetGrid().GetCategories()->GetCount(), 1);
            EXPECT_EQ(page_test::Category(page)->GetCaption(), CString(u"基本信息"));
            EXPECT_EQ(RowCount(page), 0);
            EXPECT_FALSE(page_test::Category(page)->IsExpanded());
            page.ApplyValues();  // nothing to apply
        });
    }
}

TEST_F(PagePipeLibPropTest, ATypeWithoutDefinitionsShowsTheExpandedCategoryAlone) {
    nlohmann::json document = nlohmann::json::parse(StandardCatalogueDocument());
    for (auto& lib : document["libraries"])
        for (auto& dpd : lib["dpds"])
            if (dpd["name"] == "保温材料") dpd["properties"] = nlohmann::json::array();
    LoadCatalogue(document);
    CMaterialTypeItem* insulation = m_pManage->GetItemSetByType(u"保温材料");
    ASSERT_EQ(insulation->GetCountProp(), 0);
    ASSERT_GT(insulation->GetCountSys(), 0);
    WithPage(insulation, insulation->GetItemSys(0), false, [](CPagePipeLibProp& page) {
        ASSERT_EQ(page.GetGrid().GetCategories()->GetCount(), 1);
        EXPECT_EQ(RowCount(page), 0);
        EXPECT_TRUE(page_test::Category(page)->IsExpanded());
    });
}

// The library dialog shows system and user materials alike read-only.
TEST_F(PagePipeLibPropTest, ReadOnlyRowsRefuseTheUser) {
    CMaterialTypeItem* duct = Duct();
    for (CMaterialLibItem* material : {duct->GetItemSys(1), UserMaterial(page_test::kUserSteel)}) {
        const std::vector<CString> before = page_test::ValueTexts(material);
        WithPage(duct, material, true, [&](CPagePipeLibProp& page) {
            ASSERT_EQ(RowCount(page), 5);
            for (int i = 0; i < RowCount(page); ++i) {
                EXPECT_TRUE(Row(page, i)->GetReadOnly());
                EXPECT_FALSE(ChangeGridRowAsUser(Row(page, i), u"1"));
                EXPECT_FALSE(kes::testing::TypeIntoGridRow(Row(page, i), u"1"));
            }
            page.ApplyValues();
        });
        EXPECT_EQ(page_test::ValueTexts(material), before);
        EXPECT_FALSE(material->IsModified());
        EXPECT_FALSE(page_test::AnyValueModified(material));
        EXPECT_TRUE(MessageBoxes().empty());
    }
}

// Which texts a numeric row accepts. An accepted text is stored exactly as typed; a rejected
// one shows its message and the row goes back to the stored text with nothing marked.
TEST_F(PagePipeLibPropTest, NumericRowsAcceptOnlyNumbersAboveTheLimitAndStoreTheText) {
    struct Case {
        const char16_t* text;
        const CString& message;  // empty: accepted
    };
    const CString accepted;
    const Case cases[] = {
        {u"0.000001", kOutOfRange}, {u"0.0000009", kOutOfRange}, {u"0", kOutOfRange},
        {u"-5", kOutOfRange},       {u"-", kOutOfRange},         {u".", kOutOfRange},
        {u"0.000", kOutOfRange},    {u"5-", kNotNumeric},        {u"+5", kNotNumeric},
        {u"1e5", kNotNumeric},      {u" 5", kNotNumeric},        {u"5 ", kNotNumeric},
        {u"", kNotNumeric},         {u"1,5", kNotNumeric},       {u"５", kNotNumeric},
        {u"1.2.3", accepted},       {u"007", accepted},          {u"0.0000011", accepted},
        {u"7850", accepted},
    };
    CMaterialLibItem* mine = UserMaterial(page_test::kUserSteel);
    WithPage(Duct(), mine, false, [&](CPagePipeLibProp& page) {
        for (const CString& caption : {CString(u"密度(kg/m³)"), CString(u"粗糙度(mm)")}) {
            CXTPPropertyGridItem* row = Row(page, caption);
            ASSERT_NE(row, nullptr);
            auto* value = reinterpret_cast<CMaterialLibPropVal*>(row->GetItemData());
            for (const Case& c : cases) {
                SCOPED_TRACE(CString(c.text).ToUtf8());
                value->SetModified(false);
                const CString stored = value->GetPropVal();
                ExpectEdit(row, c.text, c.message);
                const CString want = c.message.IsEmpty() ? CString(c.text) : stored;
                EXPECT_EQ(value->GetPropVal(), want);
                EXPECT_EQ(row->GetValue(), want);
                EXPECT_EQ(value->IsModified(), c.message.IsEmpty() && want != stored);
            }
        }
        EXPECT_EQ(mine->GetMaterialName(), page_test::kUserSteel);
        EXPECT_FALSE(mine->IsModified());
    });
}

TEST_F(PagePipeLibPropTest, NameRowChecksAndRenamesTheMaterial) {
    CMaterialTypeItem* duct = Duct();
    CMaterialLibItem* mine = UserMaterial(page_test::kUserSteel);
    WithPage(duct, mine, false, [&](CPagePipeLibProp& page) {
        CXTPPropertyGridItem* row = Row(page, u"名称");
        ASSERT_NE(row, nullptr);
        CMaterialLibPropVal* value = mine->GetPropW(CString(u"名称"));
        const CString rejected[][2] = {
            {u"", kEmptyName},
            {u"   ", kForbiddenBlank},  // blanks only: the blank is a forbidden character
            {u"钢 板", kForbiddenBlank},
            {u"钢\n板", CString(kes::testing::kInvisibleCharLeadText16) + u"换行符 U+000A）"},
            {u"a\\b", kForbidden},
            {u"a/b", kForbidden},
            {u"a:b", kForbidden},
            {u"a*b", kForbidden},
            {u"a?b", kForbidden},
            {u"a\"b", kForbidden},
            {u"a<b", kForbidden},
            {u"a>b", kForbidden},
            {u"a|b", kForbidden},
            // Another user material's name, whole and case for case.
            {page_test::kUserAluminium, kNameExists},
        };
        for (const auto& c : rejected) {
            SCOPED_TRACE(c[0].ToUtf8());
            ExpectEdit(row, c[0], c[1]);
            EXPECT_EQ(row->GetValue(), page_test::kUserSteel);
            EXPECT_EQ(mine->GetMaterialName(), page_test::kUserSteel);
            EXPECT_EQ(value->GetPropVal(), page_test::kUserSteel);
            EXPECT_FALSE(mine->IsModified());
            EXPECT_FALSE(value->IsModified());
        }

        // Its own name passes the duplicate test and changes nothing.
        ExpectEdit(row, page_test::kUserSteel, u"");
        EXPECT_FALSE(mine->IsModified());
        EXPECT_FALSE(value->IsModified());
        // A system material's name is free for a user material.
        ExpectEdit(row, u"镀锌钢板", u"");
        EXPECT_EQ(mine->GetMaterialName(), CString(u"镀锌钢板"));
        EXPECT_EQ(value->GetPropVal(), CString(u"镀锌钢板"));
        EXPECT_TRUE(mine->IsModified());
        EXPECT_TRUE(value->IsModified());
        // The new name is the one the duplicate test now knows.
        EXPECT_TRUE(duct->IsNameExist(u"镀锌钢板", nullptr));
        EXPECT_FALSE(duct->IsNameExist(page_test::kUserSteel, nullptr));
        ExpectEdit(row, u"钢板-2号", u"");
        EXPECT_EQ(mine->GetMaterialName(), CString(u"钢板-2号"));
        EXPECT_EQ(row->GetValue(), CString(u"钢板-2号"));
    });
    // The other user material was never touched.
    CMaterialLibItem* other = UserMaterial(page_test::kUserAluminium);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->IsModified());
}

TEST_F(PagePipeLibPropTest, AbbreviationRowNeedsTextWithoutForbiddenCharactersOnly) {
    CMaterialLibItem* mine = UserMaterial(page_test::kUserSteel);
    WithPage(Duct(), mine, false, [&](CPagePipeLibProp& page) {
        CXTPPropertyGridItem* row = Row(page, u"缩写");
        CMaterialLibPropVal* value = mine->GetPropW(CString(u"缩写"));
        ExpectEdit(row, u"", kEmptyName);
        ExpectEdit(row, u"Z G", kForbiddenBlank);
        ExpectEdit(row, u"Z|G", kForbidden);
        EXPECT_EQ(row->GetValue(), CString(u"ZG"));
        EXPECT_FALSE(value->IsModified());
        // No duplicate test: the other material's abbreviation is fine, and a name-like
        // text renames nothing.
        ExpectEdit(row, u"ZL", u"");
        EXPECT_EQ(value->GetPropVal(), CString(u"ZL"));
        ExpectEdit(row, page_test::kUserAluminium, u"");
        EXPECT_EQ(value->GetPropVal(), page_test::kUserAluminium);
        EXPECT_EQ(mine->GetMaterialName(), page_test::kUserSteel);
    });
}

// Only the bare captions are the name and abbreviation rows: "名称" with a unit is numeric.
TEST_F(PagePipeLibPropTest, ACaptionWithAUnitIsNeverTheNameRow) {
    nlohmann::json document = page_test::StandardWithUserMaterials();
    for (auto& lib : document["libraries"])
        for (auto& dpd : lib["dpds"])
            if (dpd["name"] == "风管管材")
                for (auto& prop : dpd["properties"]) {
                    if (prop["alias"] == "名称") prop["unit"] = "mm";
                    if (prop["alias"] == "缩写") prop["unit"] = "kg/m3";
                }
    LoadCatalogue(document);
    CMaterialLibItem* mine = UserMaterial(page_test::kUserSteel);
    ASSERT_NE(mine, nullptr);
    WithPage(Duct(), mine, false, [&](CPagePipeLibProp& page) {
        CXTPPropertyGridItem* name = Row(page, u"名称(mm)");
        CXTPPropertyGridItem* abbreviation = Row(page, u"缩写(kg/m³)");
        ASSERT_NE(name, nullptr);
        ASSERT_NE(abbreviation, nullptr);
        ExpectEdit(name, u"新钢板", kNotNumeric);
        ExpectEdit(name, u"", kNotNumeric);
        ExpectEdit(name, u"0", kOutOfRange);
        ExpectEdit(abbreviation, u"XG", kNotNumeric);
        ExpectEdit(name, u"12", u"");
        EXPECT_EQ(name->GetValue(), CString(u"12"));
        EXPECT_EQ(mine->GetPropW(CString(u"名称"))->GetPropVal(), CString(u"12"));
        EXPECT_EQ(mine->GetMaterialName(), page_test::kUserSteel);
    });
}

TEST_F(PagePipeLibPropTest, OnlyTheValueChangedNotificationIsChecked) {
    CMaterialLibItem* mine = UserMaterial(page_test::kUserSteel);
    WithPage(Duct(), mine, false, [&](CPagePipeLibProp& page) {
        CXTPPropertyGridItem* density = Row(page, 2);
        density->SetValue(u"abc");  // as if the grid held an unchecked text
        for (WPARAM code : {WPARAM{0}, WPARAM{1}, WPARAM{2}, WPARAM{4}}) {
            EXPECT_EQ(page.SendMessage(XTPWM_PROPERTYGRID_NOTIFY, code,
                                       reinterpret_cast<LPARAM>(density)),
                      0);
        }
        EXPECT_TRUE(MessageBoxes().empty());
        EXPECT_EQ(density->GetValue(), CString(u"abc"));
        kes::testing::AnswerNextMessageBox(IDOK);
        EXPECT_EQ(page.SendMessage(XTPWM_PROPERTYGRID_NOTIFY, XTP_PGN_ITEMVALUE_CHANGED,
                                   reinterpret_cast<LPARAM>(density)),
                  1);
        ASSERT_EQ(MessageBoxes().size(), 1U);
        EXPECT_EQ(MessageBoxes()[0].text, kNotNumeric);
        EXPECT_EQ(density->GetValue(), CString(u"7800"));
        EXPECT_EQ(mine->GetItem(2)->GetPropVal(), CString(u"7800"));
        EXPECT_TRUE(CPagePipeLibProp::IsNumeric(u"-1.5"));
        EXPECT_FALSE(CPagePipeLibProp::IsNumeric(u"1-5"));
        EXPECT_FALSE(CPagePipeLibProp::IsNumeric(u""));
    });
}

// ApplyValues writes the rows' texts without checks; a value whose text is unchanged stays
// unmarked.
TEST_F(PagePipeLibPropTest, ApplyValuesWritesTheRowsTextsUnchecked) {
    CMaterialLibItem* mine = UserMaterial(page_test::kUserSteel);
    WithPage(Duct(), mine, false, [&](CPagePipeLibProp& page) {
        page.ApplyValues();
        EXPECT_FALSE(page_test::AnyValueModified(mine));
        Row(page, 2)->SetValue(u"abc");
        Row(page, 0)->SetValue(u"改名");
        page.ApplyValues();
        EXPECT_EQ(page_test::ValueTexts(mine),
                  (std::vector<CString>{u"改名", u"ZG", u"abc", u"45", u"0.15"}));
        EXPECT_EQ(mine->GetMaterialName(), page_test::kUserSteel);  // no rename
        EXPECT_FALSE(mine->GetItem(1)->IsModified());
        EXPECT_TRUE(mine->GetItem(2)->IsModified());
        EXPECT_TRUE(MessageBoxes().empty());
    });
}

// The first size event only records the size; from the host's placing on, the grid fills
// the page from its client origin.
TEST_F(PagePipeLibPropTest, TheGridFillsThePageOnEverySizeChangeAfterTheFirst) {
    WithPage(Duct(), Duct()->GetItemSys(0), true, [&](CPagePipeLibProp& page) {
        // Before the host placed it: over the template's frame.
        CRect frame(7, 7, 197, 217);
        page.MapDialogRect(frame);
        EXPECT_EQ(m_host.m_rcGridBeforePlacing, frame);
        auto expectFilled = [&page] {
            CRect client, grid;
            page.GetClientRect(client);
            page.GetGrid().GetWindowRect(grid);
            page.ScreenToClient(grid);
            EXPECT_EQ(grid, client);
        };
        expectFilled();
        for (const CRect& rc :
             {CRect(10, 10, 300, 200), CRect(0, 0, 120, 90), CRect(20, 5, 420, 330)}) {
            page.MoveWindow(rc, TRUE);
            kes::testing::ProcessEvents(20);
            CRect client;
            page.GetClientRect(client);
            EXPECT_EQ(client.Size(), rc.Size());
            expectFilled();
        }
    });
}

// Read-only, as the library dialog shows a material.
TEST_F(PagePipeLibPropTest, ScreenshotOfAStandardMaterial) {
    CMaterialTypeItem* insulation = m_pManage->GetItemSetByType(u"保温材料");
    std::string path;
    WithPage(insulation, insulation->GetItemSys(0), true, [&](CPagePipeLibProp& page) {
        path = kes::testing::SaveScreenshot(page, "page_pipelib_prop");
    });
    ASSERT_FALSE(path.empty());
    EXPECT_GT(std::filesystem::file_size(path), 1000U);
}

}  // namespace
