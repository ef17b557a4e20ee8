// Saving user materials: what is written, what persists, failures and retries, and a round
// trip through a store (a file, or in the server run a schema of the test server).

#include <ostream>
#include <atomic>
#include <filesystem>

#include <unistd.h>

#include "CatalogueFixture.h"

namespace catalogue_test {
namespace {

// Fixture for tests that change a user material list, save it and look at what reached the store.
// A test fills the store, lets a CMaterialManage read it with Init, edits the list, calls Save,
// then checks the probe's write counts and the order of the record GUIDs. Changing a record's text
// directly, without marking its material, shows whether a save wrote that record's values. Tests
// about what lasts use CreateStoreFile, drop the first catalogue, call Reopen and load a second
// one. The probe's counts run on between saves unless Reset is called, so later expectations
// include earlier writes.
class MaterialSave : public CatalogueFixture {
protected:
    // The path stays empty in tests that use LoadStore, and nothing is removed for them. The base
    // class is torn down first, the store's location is removed after that.
    void TearDown() override {
        CatalogueFixture::TearDown();
        if (!m_path.empty()) TestStores::Remove(m_path);
    }

    // A store holding the document, open.
    void CreateStoreFile(const json& document) {
        // The process id keeps test processes running side by side apart, the counter keeps the
        // stores made within one process apart, as parameterised cases make several.
        static std::atomic<int> counter{0};
        m_path = TestStores::NewLocation(::testing::TempDir() + "catalogue-" +
                                         std::to_string(::getpid()) + "-" +
                                         std::to_string(counter++) + ".kesdpm");
        // Process ids come round again, so an earlier run may have left something at the same
        // location.
        TestStores::Remove(m_path);
        ASSERT_EQ(Store()->Create(m_path), KES::eOk) << Store()->GetLastError();
        ASSERT_EQ(Store()->LoadDocument(document.dump()), KES::eOk) << Store()->GetLastError();
        ASSERT_EQ(Store()->SaveWork(), KES::eOk) << Store()->GetLastError();
        // The probe is attached and reset after SaveWork, so the write that stores the starting
        // document is not counted as one of the test's.
        ASSERT_TRUE(StoreProbe::Attach());
        StoreProbe::Reset();
    }

    // Closing and opening again makes the following checks read what was stored, not what was
    // still in memory. The callers end the scope of their CMaterialManage first, because its
    // materials point to records of the open store.
    void Reopen() {
        Store()->Close();
        ASSERT_EQ(Store()->Open(m_path), KES::eOk) << Store()->GetLastError();
        ASSERT_TRUE(StoreProbe::Attach());
        StoreProbe::Reset();
    }

    // New hands the material out through the pointer but does not put it in the list; Add does.
    // Without a material from New the result is null, which callers check before they use it. An
    // added material is taken out through the type's Delete, not with a plain delete.
    static CMaterialLibItem* NewUser(CMaterialTypeItem* pType) {
        CMaterialLibItem* pItem = nullptr;
        pType->New(pItem);
        if (pItem != nullptr) pType->Add(pItem);
        return pItem;
    }

    // Set by CreateStoreFile and used again by Reopen; while empty, TearDown has nothing to
    // remove.
    std::string m_path;
};

// The user definition lists no products of its own. Which user records are shown depends on the
// products of the system definition, so a record given product 99 is in the store but not in the
// list.
json DuctWithUserRecords(const std::vector<json>& userRecords) {
    return Catalogue({DuctSystem({DuctRecord("s1", "镀锌钢板")})},
                     {Definition("风管管材", {}, {}, userRecords)});
}

TEST_F(MaterialSave, UnchangedListIsRewrittenInOrderWithoutPersisting) {
    // Product 5 comes first, so the list (and the saved definition) puts u2 before u1.
    LoadStore(Catalogue(
        {Definition("风管管材", DuctProperties(), {5, 1}, {DuctRecord("s1", "钢", 1)})},
        {Definition("风管管材", {}, {}, {DuctRecord("u1", "甲", 1), DuctRecord("u2", "乙", 5)})}));
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem* pType = m_manage.GetItem(0);
    ASSERT_EQ(UserGuids(pType), (std::vector<CString>{u"u2", u"u1"}));
    // A record text changed behind the catalogue's back shows whether values are written.
    pType->GetItemUser(0)->GetSerial()->SetValue(u"外部", 3);

    EXPECT_TRUE(m_manage.Save());
    EXPECT_EQ(StoreProbe::WritesAsked(), 0);
    // The document held u1 before u2. The records now stand in list order although no write was
    // asked for, so an order that comes from the products alone does not count as a change.
    EXPECT_EQ(RecordGuids(u"User", u"风管管材"), (std::vector<CString>{u"u2", u"u1"}));
    // The save passes over unchanged user records too and sets their operator type to 1, while the
    // text planted above stays: visiting a record is not the same as writing its values.
    for (int i = 0; i < pType->GetCountUser(); ++i) {
        EXPECT_EQ(pType->GetItemUser(i)->GetSerial()->GetOperatorType(), 1);
    }
    EXPECT_EQ(pType->GetItemUser(0)->GetSerial()->GetValue(3), CString(u"外部"));
    EXPECT_EQ(pType->GetItemSys(0)->GetSerial()->GetOperatorType(), 0)
        << "system records are not touched";
}

TEST_F(MaterialSave, MarkedMaterialsAreWrittenAndPersistedOnEverySave) {
    LoadStore(DuctWithUserRecords({DuctRecord("u1", "甲"), DuctRecord("u2", "乙")}));
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem* pType = m_manage.GetItem(0);
    CMaterialLibItem* pSecond = pType->GetItemUser(1);
    pSecond->GetPropW(KesLong{3})->SetPropVal(u"2700");
    // This material is not marked, so the planted text must survive the save. Had the save written
    // the whole list, the catalogue's own value would have replaced it.
    pType->GetItemUser(0)->GetSerial()->SetValue(u"外部", 3);

    ASSERT_TRUE(m_manage.Save());
    EXPECT_EQ(StoreProbe::WritesAsked(), 1);
    EXPECT_EQ(pSecond->GetSerial()->GetValue(3), CString(u"2700"));
    EXPECT_EQ(pType->GetItemUser(0)->GetSerial()->GetValue(3), CString(u"外部"))
        << "only marked materials";
    EXPECT_TRUE(pSecond->GetPropW(KesLong{3})->IsModified()) << "a save clears no flag";
    pSecond->GetPropW(KesLong{3})->SetPropVal(u"2600");
    ASSERT_TRUE(m_manage.Save());
    // There was no Reset in between: one write from the first save and one from this.
    EXPECT_EQ(StoreProbe::WritesAsked(), 2) << "the marked material's values are written again";
    EXPECT_EQ(pSecond->GetSerial()->GetValue(3), CString(u"2600"));
}

TEST_F(MaterialSave, NewMaterialsTakeIdsInListOrderAndKeepTheirRecordProduct) {
    // There is no user definition in this document, yet after the save the User library has one
    // holding both new records.
    LoadStore(
        Catalogue({Definition("风管管材", DuctProperties(), {7}, {DuctRecord("s", "钢", 7)})}));
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem* pType = m_manage.GetItem(0);
    CMaterialLibItem* pA = NewUser(pType);
    CMaterialLibItem* pB = NewUser(pType);
    ASSERT_TRUE(pA && pB);
    ASSERT_TRUE(m_manage.Save());
    // Ids are built from the product: under product 7 the first new material gets 7001 and the
    // second 7002, in list order. The material's values take the same id.
    EXPECT_EQ(pA->GetMaterialId(), 7001);
    EXPECT_EQ(pB->GetMaterialId(), 7002);
    EXPECT_EQ(pA->GetItem(2)->GetMaterialId(), 7001);
    // The record keeps plain 7, not 7001. A later load groups records by this product id, so
    // writing the material id here would hide the material from the list.
    EXPECT_EQ(pA->GetSerial()->GetProductId(), 7);
    EXPECT_EQ(StoreProbe::WritesAsked(), 1);
    EXPECT_EQ(RecordGuids(u"User", u"风管管材"),
              (std::vector<CString>{pA->GetGUID(), pB->GetGUID()}));
}

TEST_F(MaterialSave, DeletedStoredMaterialDropsOutAndPersists) {
    LoadStore(DuctWithUserRecords(
        {DuctRecord("u1", "甲"), DuctRecord("u2", "乙"), DuctRecord("u3", "丙")}));
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem* pType = m_manage.GetItem(0);
    pType->Delete(pType->GetItemUser(1));
    ASSERT_TRUE(m_manage.Save());
    EXPECT_EQ(StoreProbe::WritesAsked(), 1);
    EXPECT_EQ(RecordGuids(u"User", u"风管管材"), (std::vector<CString>{u"u1", u"u3"}));
    // The deletion has been persisted and must not be counted as a change again; the total stays
    // at 1.
    ASSERT_TRUE(m_manage.Save());
    EXPECT_EQ(StoreProbe::WritesAsked(), 1) << "nothing left to persist";
}

TEST_F(MaterialSave, CancelledNewMaterialLeavesNoTrace) {
    LoadStore(DuctWithUserRecords({DuctRecord("u1", "甲")}));
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem* pType = m_manage.GetItem(0);
    // Added and deleted again before any save, the list is back to what the store holds, so the
    // save below has nothing to persist.
    pType->Delete(NewUser(pType));
    // A material from New that is destroyed without ever joining a list; the store still
    // releases its record (the sanitizer build checks).
    CMaterialLibItem* pLoose = nullptr;
    pType->New(pLoose);
    // It never joined a list, so no list will free it and the test has to.
    delete pLoose;

    ASSERT_TRUE(m_manage.Save());
    EXPECT_EQ(StoreProbe::WritesAsked(), 0);
    EXPECT_EQ(RecordGuids(u"User", u"风管管材"), std::vector<CString>{u"u1"});
    // Neither discarded material uses up a number; the first name is on offer again.
    EXPECT_EQ(pType->GetNewName(), CString(u"新建材料1"));
}

TEST_F(MaterialSave, RecordsOfProductsTheCatalogueNeverShowsAreKept) {
    LoadStore(DuctWithUserRecords({DuctRecord("x1", "外一", 99), DuctRecord("u1", "甲"),
                                   DuctRecord("x2", "外二", 98), DuctRecord("u2", "乙")}));
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem* pType = m_manage.GetItem(0);
    ASSERT_EQ(UserGuids(pType), (std::vector<CString>{u"u1", u"u2"}));
    CKesDPMDPD* pUserDPD = StoreDefinition(u"User", u"风管管材");
    CStoreList<CKesDPM_DPD_Serial*> before;
    pUserDPD->GetAllSerial(before, 0);
    // This is x1, the first record in the store. It is read again after the save through the same
    // pointer, so the save must keep the record object itself and not replace it with a copy.
    CKesDPM_DPD_Serial* pForeign = before.GetAt(0);

    pType->Delete(pType->GetItemUser(0));
    CMaterialLibItem* pNew = NewUser(pType);
    ASSERT_TRUE(m_manage.Save());
    // Shown records come first in list order, unshown ones follow in their old order: x1 u1 x2 u2,
    // less u1 and with the new one, becomes u2, new, x1, x2.
    EXPECT_EQ(RecordGuids(u"User", u"风管管材"),
              (std::vector<CString>{u"u2", pNew->GetGUID(), u"x1", u"x2"}));
    EXPECT_EQ(pForeign->GetOperatorType(), 0) << "kept untouched";
    EXPECT_EQ(pForeign->GetValue(2), CString(u"外一"));

    // A second save must neither drop the unshown records nor append them twice.
    ASSERT_TRUE(m_manage.Save());
    EXPECT_EQ(RecordGuids(u"User", u"风管管材"),
              (std::vector<CString>{u"u2", pNew->GetGUID(), u"x1", u"x2"}));

    // A catalogue started later still leaves them alone.
    CMaterialManage later;
    ASSERT_TRUE(later.Init());
    later.GetItem(0)->Delete(later.GetItem(0)->GetItemUser(0));
    ASSERT_TRUE(later.Save());
    EXPECT_EQ(RecordGuids(u"User", u"风管管材"),
              (std::vector<CString>{pNew->GetGUID(), u"x1", u"x2"}));
}

TEST_F(MaterialSave, FailedPersistIsReportedAndARetryWritesEverything) {
    CreateStoreFile(
        Catalogue({DuctSystem({DuctRecord("s1", "钢")}),
                   Definition("保温材料", {Property(12, "名称", "Name")}, {11},
                              {Serial(11, "k1", {{12, "棉"}})})},
                  {Definition("风管管材", {}, {}, {DuctRecord("u1", "甲"), DuctRecord("u2", "乙")}),
                   Definition("保温材料", {}, {}, {Serial(11, "w1", {{12, "我的棉"}})})}));
    {
        CMaterialManage manage;
        ASSERT_TRUE(manage.Init());
        CMaterialTypeItem* pDuct = manage.GetItemSetByType(CString(u"风管管材"));
        // With a deletion there is no marked material left in the list to tell of the change, so
        // the type itself has to remember it until a save succeeds.
        pDuct->Delete(pDuct->GetItemUser(0));  // the only change: a deletion

        StoreProbe::FailWrites(KES::eReadOnly);
        EXPECT_FALSE(manage.Save());
        EXPECT_EQ(Store()->GetLastStatus(), KES::eReadOnly);
        EXPECT_EQ(StoreProbe::WritesAsked(), 1) << "one write for every type";
        // The refused deletion is nowhere in the store, so no other save can write it.
        EXPECT_EQ(RecordGuids(u"User", u"风管管材"), (std::vector<CString>{u"u1", u"u2"}));

        // Nothing was changed since the refused save; the retry must still know of the deletion.
        // FailWrites without a count fails one write, so this one goes through.
        EXPECT_TRUE(manage.Save());
        EXPECT_EQ(Store()->GetLastStatus(), KES::eOk);
        EXPECT_EQ(StoreProbe::WritesDone(), 1);
    }
    Reopen();
    CMaterialManage reloaded;
    ASSERT_TRUE(reloaded.Init());
    EXPECT_EQ(UserGuids(reloaded.GetDuctWindSet()), std::vector<CString>{u"u2"});
    // The second type was not edited, but shares the one write, and its user record must come
    // through it.
    EXPECT_EQ(UserNames(reloaded.GetKeepHotSet()), std::vector<CString>{u"我的棉"});
}

struct FailingWrite {
    // Becomes the last part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* what;
    KES::ErrorStatus status;
    int times;  // how many writes fail
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FailingWrite.
void PrintTo(const FailingWrite& w, std::ostream* os) {
    *os << w.what << " (status " << static_cast<int>(w.status) << ", " << w.times
        << " failing writes)";
}

class MaterialSaveStoreFailure : public MaterialSave,
                                 public ::testing::WithParamInterface<FailingWrite> {};

TEST_P(MaterialSaveStoreFailure, SaveFailsAndARetryRestoresEverything) {
    // x1 belongs to a product that is not shown, so the list is u1, u2, u3 and index 1 below is
    // u2.
    CreateStoreFile(DuctWithUserRecords({DuctRecord("u1", "甲"), DuctRecord("x1", "外", 99),
                                         DuctRecord("u2", "乙"), DuctRecord("u3", "丙")}));
    {
        CMaterialManage manage;
        ASSERT_TRUE(manage.Init());
        CMaterialTypeItem* pType = manage.GetItem(0);
        pType->Delete(pType->GetItemUser(1));
        CMaterialLibItem* pNew = NewUser(pType);
        ASSERT_NE(pNew, nullptr);
        pNew->GetPropW(KesLong{3})->SetPropVal(u"100");
        const CString newGuid = pNew->GetGUID();

        StoreProbe::FailWrites(GetParam().status, GetParam().times);
        // With times 2, two saves fail in a row and the third succeeds. A failed save must lose
        // neither the deletion, the new material nor x1, whichever attempt it is.
        for (int i = 0; i < GetParam().times; ++i) {
            EXPECT_FALSE(manage.Save());
            EXPECT_EQ(Store()->GetLastStatus(), GetParam().status);
        }
        EXPECT_TRUE(manage.Save());
        EXPECT_EQ(RecordGuids(u"User", u"风管管材"),
                  (std::vector<CString>{u"u1", u"u3", newGuid, u"x1"}));
    }
    Reopen();
    // Three shown materials and x1, which the reloaded list below leaves out.
    EXPECT_EQ(RecordGuids(u"User", u"风管管材").size(), 4u);
    CMaterialManage reloaded;
    ASSERT_TRUE(reloaded.Init());
    CMaterialTypeItem* pType = reloaded.GetItem(0);
    ASSERT_EQ(pType->GetCountUser(), 3);
    EXPECT_EQ(pType->GetItemUser(0)->GetGUID(), CString(u"u1"));
    EXPECT_EQ(pType->GetItemUser(1)->GetGUID(), CString(u"u3"));
    EXPECT_EQ(pType->GetItemUser(2)->GetPropW(KesLong{3})->GetPropVal(), CString(u"100"));
}

INSTANTIATE_TEST_SUITE_P(MaterialCalls, MaterialSaveStoreFailure,
                         ::testing::Values(FailingWrite{"Busy", KES::eBusy, 1},
                                           FailingWrite{"ReadOnly", KES::eReadOnly, 1},
                                           FailingWrite{"IoErrorTwice", KES::eIoError, 2}),
                         [](const auto& param) { return std::string(param.param.what); });

// The definition holds as many records as the user list, one of them not shown (a product
// the system definition lacks): the save only finds it out of place on its way through the
// list, and one that fails before it gets there must still keep it.
class MaterialSaveUnshownRecord : public MaterialSave,
                                  public ::testing::WithParamInterface<FailingWrite> {};

TEST_P(MaterialSaveUnshownRecord, IsKeptWhereverTheSaveStops) {
    // Two records stored, and two materials in the list once the new one is added: comparing
    // counts would not reveal that x1 is missing from the list.
    CreateStoreFile(DuctWithUserRecords({DuctRecord("u1", "甲"), DuctRecord("x1", "外", 99)}));
    // Declared outside the block because it is compared after the catalogue and its materials are
    // gone.
    CString newGuid;
    {
        CMaterialManage manage;
        ASSERT_TRUE(manage.Init());
        CMaterialTypeItem* pType = manage.GetItem(0);
        CMaterialLibItem* pNew = NewUser(pType);
        ASSERT_NE(pNew, nullptr);
        newGuid = pNew->GetGUID();
        if (GetParam().times > 0) {
            StoreProbe::FailWrites(GetParam().status, GetParam().times);
            EXPECT_FALSE(manage.Save());
        }
        EXPECT_TRUE(manage.Save());
        EXPECT_EQ(RecordGuids(u"User", u"风管管材"), (std::vector<CString>{u"u1", newGuid, u"x1"}));
    }
    Reopen();
    EXPECT_EQ(RecordGuids(u"User", u"风管管材"), (std::vector<CString>{u"u1", newGuid, u"x1"}));
}

// In the case without a failure times is 0, so the status is not used and the first save is
// already the good one.
INSTANTIATE_TEST_SUITE_P(MaterialCalls, MaterialSaveUnshownRecord,
                         ::testing::Values(FailingWrite{"NoFailure", KES::eOk, 0},
                                           FailingWrite{"Busy", KES::eBusy, 1}),
                         [](const auto& param) { return std::string(param.param.what); });

TEST_F(MaterialSave, RoundTripThroughAStore) {
    CreateStoreFile(Catalogue(
        {Definition("风管管材", DuctProperties(), {7}, {DuctRecord("s1", "镀锌钢板", 7, "1")})},
        {Definition("风管管材", {}, {},
                    {DuctRecord("u1", "甲", 7), DuctRecord("u2", "乙", 7, "1"),
                     DuctRecord("u3", "丙", 7)})}));
    // Holds copies, so the expectations outlive the catalogue they were taken from.
    struct Expected {
        CString guid;
        CString name;
        std::vector<CString> values;
        bool fire;
    };
    std::vector<Expected> expected;
    {
        CMaterialManage manage;
        ASSERT_TRUE(manage.Init());
        CMaterialTypeItem* pType = manage.GetItem(0);
        pType->Delete(pType->GetItemUser(0));
        // With u1 deleted, u2 has moved up to index 0.
        pType->GetItemUser(0)->GetPropW(CString(u"密度"))->SetPropVal(u"2700");  // u2
        CMaterialLibItem* pA = NewUser(pType);
        CMaterialLibItem* pB = NewUser(pType);
        ASSERT_TRUE(pA && pB);
        pA->SetMaterialName(u"铝板");
        pA->GetPropW(CString(u"防火"))->SetPropVal(u"1");
        pB->GetPropW(CString(u"缩写"))->SetPropVal(u"PVC");
        ASSERT_TRUE(manage.Save());
        EXPECT_EQ(pA->GetMaterialId(), 7001);
        for (int i = 0; i < pType->GetCountUser(); ++i) {
            CMaterialLibItem* pItem = pType->GetItemUser(i);
            // The fire flag is not taken from the material but set by hand below, so the reloaded
            // flag is checked against a known result.
            Expected e{pItem->GetGUID(), pItem->GetMaterialName(), {}, false};
            for (int v = 0; v < pItem->GetCount(); ++v)
                e.values.push_back(pItem->GetItem(v)->GetPropVal());
            expected.push_back(e);
        }
    }
    // The list is now u2, u3, 铝板 and the PVC one, at 0 to 3. u2 was stored with the fire value 1,
    // 铝板 was given it above.
    expected[0].fire = true;  // u2
    expected[2].fire = true;  // 铝板, through its fire value

    Reopen();
    CMaterialManage reloaded;
    ASSERT_TRUE(reloaded.Init());
    CMaterialTypeItem* pType = reloaded.GetItem(0);
    ASSERT_EQ(pType->GetCountUser(), 4);
    for (int i = 0; i < pType->GetCountUser(); ++i) {
        SCOPED_TRACE(i);
        CMaterialLibItem* pItem = pType->GetItemUser(i);
        const Expected& e = expected[static_cast<std::size_t>(i)];
        EXPECT_EQ(pItem->GetGUID(), e.guid);
        EXPECT_EQ(pItem->GetMaterialName(), e.name);
        EXPECT_EQ(pItem->IsFire(), e.fire);
        // 铝板 had 7001 right after the save and has 7 here: the id given by a save does not come
        // back from the store.
        EXPECT_EQ(pItem->GetMaterialId(), 7) << "the record's product id";
        ASSERT_EQ(pItem->GetCount(), static_cast<int>(e.values.size()));
        for (int v = 0; v < pItem->GetCount(); ++v) {
            EXPECT_EQ(pItem->GetItem(v)->GetPropVal(), e.values[static_cast<std::size_t>(v)]);
        }
    }
    // u3 keeps its density, so the edit of u2 reached no other record.
    EXPECT_EQ(pType->GetItemUser(1)->GetPropW(CString(u"密度"))->GetPropVal(), CString(u"7850"));
    EXPECT_EQ(pType->GetItemUser(0)->GetPropW(CString(u"密度"))->GetPropVal(), CString(u"2700"));
    EXPECT_EQ(pType->GetItemUser(2)->GetMaterialName(), CString(u"铝板"));
    EXPECT_EQ(pType->GetCountSys(), 1);
}

}  // namespace
}  // namespace catalogue_test
