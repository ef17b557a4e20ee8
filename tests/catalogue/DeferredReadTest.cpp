// A catalogue reads a material's values (and its GUID and name) from the record only when
// they are first asked for. What it then answers must be what the record held at Init, as
// if everything had been copied at Init: later changes of the record, another manager's
// save and a closed store must not show.

#include <functional>

#include "CatalogueFixture.h"

namespace catalogue_test {
namespace {

class DeferredRead : public CatalogueFixture {
protected:
    void LoadDuct() {
        LoadStore(Catalogue(
            {DuctSystem({DuctRecord("s1", "镀锌钢板"), DuctRecord("s2", "不锈钢板")})},
            {Definition("风管管材", {}, {}, {DuctRecord("u1", "甲"), DuctRecord("u2", "乙")})}));
    }

    // Name, GUID and every value of a material, read now.
    static std::vector<CString> Texts(CMaterialLibItem* pItem) {
        std::vector<CString> texts = {pItem->GetMaterialName(), pItem->GetGUID()};
        for (int i = 0; i < pItem->GetCount(); ++i)
            texts.push_back(pItem->GetItem(i)->GetPropVal());
        return texts;
    }
};

TEST_F(DeferredRead, MaterialsAnswerWhatTheRecordHeldAtInit) {
    LoadDuct();
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem* pType = m_manage.GetDuctWindSet();
    ASSERT_NE(pType, nullptr);
    const std::vector<CString> sys = {u"镀锌钢板", u"s1", u"镀锌钢板", u"7850", u"ST", u"0"};
    const std::vector<CString> user = {u"甲", u"u1", u"甲", u"7850", u"ST", u"0"};
    for (CMaterialLibItem* pItem : {pType->GetItemSys(0), pType->GetItemUser(0)}) {
        // Behind the catalogue's back: a new name, density and fire flag, an extra column.
        CKesDPM_DPD_Serial* pRecord = pItem->GetSerial();
        pRecord->SetValue(u"改名", 2);
        pRecord->SetValue(u"1", 3);
        pRecord->SetValue(u"1", 8);
        pRecord->SetValue(u"多余", 9);
    }
    EXPECT_EQ(Texts(pType->GetItemSys(0)), sys);
    EXPECT_EQ(Texts(pType->GetItemUser(0)), user);
    EXPECT_FALSE(pType->GetItemUser(0)->IsFire());
    EXPECT_EQ(pType->GetItem(CString(u"u1")), pType->GetItemUser(0));
    EXPECT_TRUE(pType->IsNameExist(u"甲", nullptr));
    EXPECT_FALSE(pType->IsNameExist(u"改名", nullptr));
    EXPECT_FALSE(pType->GetItemUser(0)->IsModified());

    // Nothing of the second materials has been read yet; the store is gone before it is.
    Store()->Close();
    EXPECT_EQ(Texts(pType->GetItemSys(1)),
              (std::vector<CString>{u"不锈钢板", u"s2", u"不锈钢板", u"7850", u"ST", u"0"}));
    EXPECT_EQ(Texts(pType->GetItemUser(1)),
              (std::vector<CString>{u"乙", u"u2", u"乙", u"7850", u"ST", u"0"}));
    EXPECT_EQ(m_manage.GetDuctMaterialDensity(u"不锈钢板(系统)"), 7850.0);
}

TEST_F(DeferredRead, AnotherManagersSaveDoesNotReachMaterialsNotReadYet) {
    LoadDuct();
    CMaterialManage before;
    ASSERT_TRUE(before.Init());
    {
        CMaterialManage editor;
        ASSERT_TRUE(editor.Init());
        CMaterialLibItem* pItem = editor.GetDuctWindSet()->GetItemUser(1);
        pItem->SetMaterialName(u"乙二");
        pItem->GetPropW(KesLong{3})->SetPropVal(u"2700");
        ASSERT_TRUE(editor.Save());
    }
    EXPECT_EQ(Texts(before.GetDuctWindSet()->GetItemUser(1)),
              (std::vector<CString>{u"乙", u"u2", u"乙", u"7850", u"ST", u"0"}));
    CMaterialManage after;
    ASSERT_TRUE(after.Init());
    EXPECT_EQ(Texts(after.GetDuctWindSet()->GetItemUser(1)),
              (std::vector<CString>{u"乙二", u"u2", u"乙二", u"2700", u"ST", u"0"}));
}

TEST_F(DeferredRead, InitWithAnotherRecordKeepsTheNameAndTakesTheRest) {
    LoadDuct();
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem* pType = m_manage.GetDuctWindSet();
    CMaterialLibItem* pItem = pType->GetItemUser(0);
    CKesDPM_DPD_Serial* pOther = pType->GetItemSys(1)->GetSerial();
    pOther->SetValue(u"8000", 3);
    ASSERT_TRUE(pItem->Init(pOther, 5));
    pOther->SetValue(u"9000", 3);
    EXPECT_EQ(Texts(pItem),
              (std::vector<CString>{u"甲", u"s2", u"不锈钢板", u"8000", u"ST", u"0"}));
    EXPECT_EQ(pItem->GetTypeId(), 5);
    EXPECT_EQ(pItem->GetItem(0)->GetMaterialId(), 1);
}

// The name and id index of the user list is made at its first question; edits made before
// that must be in it.
TEST_F(DeferredRead, EditsBeforeTheFirstQuestionAreInTheIndex) {
    struct Case {
        const char* what;
        std::function<void(CMaterialTypeItem*)> edit;
        std::vector<std::pair<CString, bool>> names;  // IsNameExist(name, nullptr)
        CString newName;
        KesLong newId;
    };
    const std::vector<Case> cases = {
        {"nothing",
         [](CMaterialTypeItem*) {},
         {{u"甲", true}, {u"新建材料1", false}},
         u"新建材料1",
         1001},
        {"rename",
         [](CMaterialTypeItem* t) { t->GetItemUser(0)->SetMaterialName(u"新建材料1"); },
         {{u"甲", false}, {u"新建材料1", true}},
         u"新建材料2",
         1001},
        {"renumber",
         [](CMaterialTypeItem* t) {
             t->GetItemUser(0)->SetMaterialId(1001);
             t->GetItemUser(1)->SetMaterialId(1002);
         },
         {{u"甲", true}, {u"乙", true}},
         u"新建材料1",
         1003},
        {"delete",
         [](CMaterialTypeItem* t) {
             t->GetItemUser(1)->SetMaterialName(u"新建材料1");
             t->Delete(t->GetItemUser(1));
         },
         {{u"乙", false}, {u"新建材料1", false}, {u"甲", true}},
         u"新建材料1",
         1001},
        {"added and renamed",
         [](CMaterialTypeItem* t) {
             CMaterialLibItem* pLoose = nullptr;
             t->New(pLoose);
             pLoose->SetMaterialName(u"新建材料1");
             pLoose->SetMaterialId(1001);
             t->Add(pLoose);
             t->GetItemUser(0)->SetMaterialName(u"新建材料2");
         },
         {{u"甲", false}, {u"新建材料1", true}, {u"新建材料2", true}},
         u"新建材料3",
         1002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadDuct();
        CMaterialManage manage;
        ASSERT_TRUE(manage.Init());
        CMaterialTypeItem* pType = manage.GetDuctWindSet();
        c.edit(pType);
        for (const auto& [name, exists] : c.names)
            EXPECT_EQ(pType->IsNameExist(name, nullptr), exists) << name.ToUtf8();
        EXPECT_EQ(pType->GetNewName(), c.newName);
        EXPECT_EQ(pType->GetNewMaterialId(), c.newId);
    }
}

}  // namespace
}  // namespace catalogue_test
