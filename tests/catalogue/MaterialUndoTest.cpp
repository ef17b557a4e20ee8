// Deletes that can be taken back and the undo steps of the library dialog: what comes back
// is the same material with its record, and a Save after an undo writes nothing that the
// user list does not show.

#include "CatalogueFixture.h"
#include "kesmaterial/CMaterialUndoStep.h"

namespace catalogue_test {
namespace {

using MaterialUndo = CatalogueFixture;

json ThreeUsers() {
    return Catalogue(
        {DuctSystem({DuctRecord("s", "钢")})},
        {Definition("风管管材", {}, {},
                    {DuctRecord("a", "甲"), DuctRecord("b", "乙"), DuctRecord("c", "丙")})});
}

CMaterialLibItem* Made(CMaterialTypeItem& type, const char16_t* name) {
    CMaterialLibItem* pItem = nullptr;
    type.New(pItem);
    if (pItem == nullptr) return nullptr;
    pItem->SetMaterialName(CString(name));
    type.Add(pItem);
    return pItem;
}

TEST_F(MaterialUndo, EitherKindOfDeletedMaterialComesBackAsTheSameObject) {
    LoadStore(ThreeUsers());
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem& type = *m_manage.GetItem(0);
    CMaterialLibItem* pStored = type.GetItem(CString(u"b"));
    CMaterialLibItem* pNew = Made(type, u"丁");
    ASSERT_NE(pNew, nullptr);
    const CString newGuid = pNew->GetGUID();

    type.DeleteUndoable(pStored);
    type.DeleteUndoable(pNew);
    EXPECT_EQ(UserGuids(&type), (std::vector<CString>{u"a", u"c"}));
    EXPECT_FALSE(type.IsNameExist(CString(u"丁"), nullptr));
    EXPECT_EQ(type.GetUserIndex(pNew), -1);

    // Back at their places; a place past the end is the end.
    EXPECT_TRUE(type.Undelete(pStored, 1));
    EXPECT_TRUE(type.Undelete(pNew, 99));
    EXPECT_EQ(UserGuids(&type), (std::vector<CString>{u"a", u"b", u"c", newGuid}));
    EXPECT_EQ(type.GetItemUser(1), pStored);
    EXPECT_EQ(type.GetItemUser(3), pNew);
    EXPECT_TRUE(type.IsNameExist(CString(u"丁"), nullptr));

    // Only what a delete took out comes back.
    EXPECT_FALSE(type.Undelete(pStored, 0));
    EXPECT_FALSE(type.Undelete(type.GetItemSys(0), 0));
    EXPECT_FALSE(type.Undelete(nullptr, 0));
    EXPECT_EQ(UserGuids(&type), (std::vector<CString>{u"a", u"b", u"c", newGuid}));
}

TEST_F(MaterialUndo, ASaveWritesWhatTheListHoldsAfterDeletesTakenBackOrNot) {
    LoadStore(ThreeUsers());
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem& type = *m_manage.GetItem(0);
    CMaterialLibItem* pNew = Made(type, u"丁");
    const CString newGuid = pNew->GetGUID();

    // A stored material deleted and back, a new one set aside: nothing to write.
    CMaterialLibItem* pStored = type.GetItem(CString(u"a"));
    type.DeleteUndoable(pStored);
    ASSERT_TRUE(type.Undelete(pStored, 0));
    type.DeleteUndoable(pNew);
    ASSERT_TRUE(m_manage.Save());
    EXPECT_EQ(StoreProbe::WritesAsked(), 0);
    EXPECT_EQ(RecordGuids(u"User", u"风管管材"), (std::vector<CString>{u"a", u"b", u"c"}));

    // The one set aside comes back as new and is saved; a stored one deleted is deleted.
    ASSERT_TRUE(type.Undelete(pNew, 3));
    type.DeleteUndoable(type.GetItem(CString(u"b")));
    ASSERT_TRUE(m_manage.Save());
    EXPECT_EQ(RecordGuids(u"User", u"风管管材"), (std::vector<CString>{u"a", u"c", newGuid}));
    CMaterialManage fresh;
    ASSERT_TRUE(fresh.Init());
    EXPECT_EQ(UserGuids(fresh.GetItem(0)), (std::vector<CString>{u"a", u"c", newGuid}));
}

// Each kind of step undone leaves nothing for a Save to write; done again, its change is
// written.
TEST_F(MaterialUndo, AStepUndoneLeavesNothingToSaveAndRedoneIsSaved) {
    struct Case {
        const char* name;
        std::function<void(CMaterialTypeItem&, CMaterialUndoStep&)> command;
        std::vector<CString> guidsAfter;  // the user list once done; empty: as before
    };
    const Case cases[] = {
        {"edit",
         [](CMaterialTypeItem& type, CMaterialUndoStep& step) {
             CMaterialLibItem* pItem = type.GetItem(CString(u"b"));
             step.NoteBefore(type, *pItem, true);
             pItem->SetMaterialName(CString(u"乙二"));
             pItem->GetPropW(CString(u"密度"))->SetPropVal(CString(u"7000"));
             pItem->SetIsFire(true);
         },
         {u"a", u"b", u"c"}},
        {"move",
         [](CMaterialTypeItem& type, CMaterialUndoStep& step) {
             CMaterialLibItem* pItem = type.GetItem(CString(u"c"));
             step.NoteBefore(type, *pItem, false);
             ASSERT_TRUE(type.MoveUser(pItem, 0));
         },
         {u"c", u"a", u"b"}},
        {"delete",
         [](CMaterialTypeItem& type, CMaterialUndoStep& step) {
             CMaterialLibItem* pItem = type.GetItem(CString(u"a"));
             step.NoteBefore(type, *pItem, false);
             type.DeleteUndoable(pItem);
         },
         {u"b", u"c"}},
        {"an import: two added, one replaced",
         [](CMaterialTypeItem& type, CMaterialUndoStep& step) {
             CMaterialLibItem* pItem = type.GetItem(CString(u"c"));
             step.NoteBefore(type, *pItem, true);
             pItem->GetPropW(CString(u"密度"))->SetPropVal(CString(u"7100"));
             for (const char16_t* name : {u"戊", u"己"}) {
                 CMaterialLibItem* pMade = Made(type, name);
                 ASSERT_NE(pMade, nullptr);
                 pMade->GetSerial()->SetGuid(CString(name));
                 pMade->SetGUID(CString(name));
                 step.NoteAdded(type, *pMade);
             }
         },
         {u"a", u"b", u"c", u"戊", u"己"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadStore(ThreeUsers());
        CMaterialManage manage;
        ASSERT_TRUE(manage.Init());
        CMaterialTypeItem& type = *manage.GetItem(0);
        const std::string before = Store()->DumpDocument();
        CMaterialUndoStep step;
        c.command(type, step);
        step.NoteAfter();
        ASSERT_FALSE(step.IsEmpty());
        EXPECT_EQ(UserGuids(&type), c.guidsAfter);

        step.Undo();
        EXPECT_EQ(UserGuids(&type), (std::vector<CString>{u"a", u"b", u"c"}));
        StoreProbe::Reset();
        ASSERT_TRUE(manage.Save());
        EXPECT_EQ(StoreProbe::WritesAsked(), 0);
        EXPECT_EQ(Store()->DumpDocument(), before);

        step.Redo();
        EXPECT_EQ(UserGuids(&type), c.guidsAfter);
        ASSERT_TRUE(manage.Save());
        EXPECT_EQ(StoreProbe::WritesAsked(), 1);
        CMaterialManage fresh;
        ASSERT_TRUE(fresh.Init());
        EXPECT_EQ(UserGuids(fresh.GetItem(0)), c.guidsAfter);
        if (std::string(c.name) == "edit") {
            CMaterialLibItem* pEdited = fresh.GetItem(0)->GetItem(CString(u"b"));
            EXPECT_EQ(pEdited->GetMaterialName(), CString(u"乙二"));
            EXPECT_EQ(pEdited->GetPropW(CString(u"密度"))->GetPropVal(), CString(u"7000"));
        }
    }
}

// A command that leaves everything as it was (an edit confirmed unchanged) is no step.
TEST_F(MaterialUndo, AStepThatChangedNothingIsEmpty) {
    LoadStore(ThreeUsers());
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem& type = *m_manage.GetItem(0);
    CMaterialLibItem* pItem = type.GetItem(CString(u"a"));
    CMaterialUndoStep step;
    step.NoteBefore(type, *pItem, true);
    pItem->SetMaterialName(CString(u"甲"));
    step.NoteAfter();
    EXPECT_TRUE(step.IsEmpty());
}

}  // namespace
}  // namespace catalogue_test
