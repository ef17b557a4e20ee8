// New, Add, Delete and the names and ids of new user materials.

#include <climits>

#include "CatalogueFixture.h"

namespace catalogue_test {
namespace {

using MaterialEdit = CatalogueFixture;

// Creates, renames, renumbers and deletes user materials of a single type, and checks the names
// and ids the type proposes as well as what reaches the store. DuctWithUsers builds the usual
// starting catalogue, with GUIDs u0, u1 and so on in the order of the names. A new material goes
// through two steps: New makes it and hands it to the caller, and Add puts it in the user list.
// Its id stays 0 until someone sets it, so tests that need ids assign them by hand.
json DuctWithUsers(const std::vector<std::string>& userNames,
                   const std::vector<json>& systemRecords = {}) {
    std::vector<json> serials;
    for (std::size_t i = 0; i < userNames.size(); ++i)
        serials.push_back(DuctRecord("u" + std::to_string(i), userNames[i]));
    // An empty list means the default record, so this helper cannot give a type without system
    // records. Tests that need one build the catalogue themselves.
    std::vector<json> system =
        systemRecords.empty() ? std::vector<json>{DuctRecord("s", "钢")} : systemRecords;
    return Catalogue({DuctSystem(system)}, {Definition("风管管材", {}, {}, serials)});
}

TEST_F(MaterialEdit, NewNameTakesTheFirstFreeNumber) {
    struct Case {
        std::vector<std::string> users;
        std::string system;
        std::string expected;
    };
    // The lowest gap wins, not the highest number plus one: with 1 and 3 taken the answer is 2. A
    // name held twice blocks its number just once, so 1, 1, 2 gives 3.
    const std::vector<Case> cases = {
        {{}, "钢", "新建材料1"},
        {{"新建材料1", "新建材料3"}, "钢", "新建材料2"},
        {{}, "新建材料1", "新建材料1"},                                  // system names never block
        {{"新建材料1 ", "新建材料01", "新建材料2"}, "钢", "新建材料1"},  // whole texts only
        {{"新建材料1", "新建材料1", "新建材料2"}, "钢", "新建材料3"},
    };
    for (const Case& c : cases) {
        LoadStore(DuctWithUsers(c.users, {DuctRecord("s", c.system)}));
        ASSERT_TRUE(m_manage.Init());
        EXPECT_EQ(m_manage.GetItem(0)->GetNewName(), CString::FromUtf8(c.expected));
    }
}

TEST_F(MaterialEdit, NameExistsAmongTheOtherUserMaterialsOnly) {
    LoadStore(DuctWithUsers({"Steel", "甲", "乙", "乙"}));
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem* pType = m_manage.GetItem(0);
    // Fetched before anything is deleted, since a deletion moves the later user materials to lower
    // indexes.
    CMaterialLibItem* pSteel = pType->GetItemUser(0);
    CMaterialLibItem* pA = pType->GetItemUser(1);
    CMaterialLibItem* pB1 = pType->GetItemUser(2);

    EXPECT_TRUE(pType->IsNameExist(u"Steel", nullptr));
    EXPECT_FALSE(pType->IsNameExist(u"steel", nullptr));
    EXPECT_FALSE(pType->IsNameExist(u"Steel ", nullptr));
    EXPECT_FALSE(pType->IsNameExist(u"钢", nullptr)) << "system names are not compared";
    // The second argument is the material left out of the search. 甲 belongs to pA alone, so
    // nothing is left to find, while 乙 is held by two materials and is still found when pB1 is
    // left out.
    EXPECT_FALSE(pType->IsNameExist(u"甲", pA));
    EXPECT_TRUE(pType->IsNameExist(u"甲", pSteel));
    EXPECT_TRUE(pType->IsNameExist(u"乙", pB1)) << "another material has it too";
    // A system material is not in the user list, so leaving it out removes nothing from the
    // search.
    EXPECT_TRUE(pType->IsNameExist(u"甲", pType->GetItemSys(0)));

    // A deleted material's name is free.
    pType->Delete(pA);
    EXPECT_FALSE(pType->IsNameExist(u"甲", nullptr));
}

TEST_F(MaterialEdit, NewMaterialIdTakesTheFirstFreeId) {
    LoadStore(Catalogue(
        {Definition("风管管材", DuctProperties(), {7}, {DuctRecord("s", "钢", 7)})},
        {Definition("风管管材", {}, {}, {DuctRecord("u1", "甲", 7), DuctRecord("u2", "乙", 7)})}));
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem* pType = m_manage.GetItem(0);
    CMaterialLibItem* pA = pType->GetItemUser(0);
    CMaterialLibItem* pB = pType->GetItemUser(1);
    // The search starts at type id * 1000 + 1, here 7 * 1000 + 1 = 7001.
    EXPECT_EQ(pType->GetNewMaterialId(), 7001);

    pA->SetMaterialId(7001);
    pB->SetMaterialId(7002);
    EXPECT_EQ(pType->GetNewMaterialId(), 7003);
    // This frees 7001 while 7002 stays taken. The search begins at the bottom each time, so it
    // must return to the gap instead of going on to 7003.
    pA->SetMaterialId(7);
    EXPECT_EQ(pType->GetNewMaterialId(), 7001);
    pType->GetItemSys(0)->SetMaterialId(7001);
    EXPECT_EQ(pType->GetNewMaterialId(), 7001) << "system materials are not searched";
    pA->SetMaterialId(7001);
    pType->Delete(pB);
    EXPECT_EQ(pType->GetNewMaterialId(), 7002) << "deleted materials are not searched";
}

TEST_F(MaterialEdit, NewMaterialIdWrapsAroundLikeThirtyTwoBitArithmetic) {
    struct Case {
        int typeId;
        std::vector<KesLong> expected;  // consecutive new ids, each taken before the next
    };
    // For INT_MAX, (2^31 - 1) * 1000 leaves -1000 modulo 2^32, and adding 1 gives -999. For
    // 2147484 the first id is 2147484001, which less 4294967296 is -2147483295. Type id 2147483
    // would still start below INT_MAX, at 2147483001.
    const std::vector<Case> cases = {
        {0, {1}},                 // the first id it would give; New refuses such a type
        {INT_MAX, {-999, -998}},  // 2147483647 * 1000 + 1 modulo 2^32
        {2147484, {-2147483295, -2147483294}},  // the first type id whose ids pass INT_MAX
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeId);
        // A type without system records has type id 0.
        LoadStore(Catalogue(
            {c.typeId == 0 ? Definition("风管管材", {}, {5}, {})
                           : Definition("风管管材", {}, {c.typeId}, {Serial(c.typeId, "s", {})})}));
        ASSERT_TRUE(m_manage.Init());
        CMaterialTypeItem* pType = m_manage.GetItem(0);
        // Checks the setup first: the expected ids mean nothing unless the type took its id from
        // the records as intended.
        ASSERT_EQ(pType->GetTypeId(), c.typeId);
        for (KesLong expected : c.expected) {
            EXPECT_EQ(pType->GetNewMaterialId(), expected);
            CMaterialLibItem* pItem = nullptr;
            pType->New(pItem);
            if (c.typeId == 0) {
                // Such a type has no name either: it takes no new material.
                EXPECT_EQ(pItem, nullptr);
                EXPECT_EQ(CKesDPMManager::GetKesDPMManager()->GetLastStatus(), KES::eInvalid);
                EXPECT_EQ(pType->GetCountUser(), 0);
                break;
            }
            ASSERT_NE(pItem, nullptr);
            // GetNewMaterialId only proposes an id and New leaves it at 0, so the id has to be set
            // here for the next round to find it taken.
            pItem->SetMaterialId(expected);
            pType->Add(pItem);
        }
    }
}

TEST_F(MaterialEdit, IdsJustBelowTheTopWrapToTheBottom) {
    LoadStore(Catalogue({Definition("风管管材", {}, {2147483}, {Serial(2147483, "s", {})})}));
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem* pType = m_manage.GetItem(0);
    // INT_MAX - 2147483001 is 646, so k runs from 0 to 646 and 647 materials fill the range
    // without a gap. One gap would be returned in place of the wrapped id.
    for (KesLong k = 0; k <= INT_MAX - 2147483001; ++k) {  // every id from the first up to INT_MAX
        CMaterialLibItem* pItem = nullptr;
        pType->New(pItem);
        ASSERT_NE(pItem, nullptr);
        pItem->SetMaterialId(2147483001 + k);
        pType->Add(pItem);
    }
    // The id after 2147483647 is 2147483648 in unsigned arithmetic, which reads as INT_MIN in a
    // signed 32-bit value.
    EXPECT_EQ(pType->GetNewMaterialId(), INT_MIN);
}

TEST_F(MaterialEdit, NewMakesTheUserDefinitionOnce) {
    LoadStore(Catalogue({DuctSystem({DuctRecord("s", "钢")})}));
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem* pType = m_manage.GetItem(0);
    // The store starts without a user definition for this type, so the one found further down must
    // come from New or Add.
    ASSERT_EQ(StoreDefinition(u"User", u"风管管材"), nullptr);

    CMaterialLibItem* pItem = nullptr;
    pType->New(pItem);
    ASSERT_NE(pItem, nullptr);
    pType->Add(pItem);
    pType->New(pItem);
    ASSERT_NE(pItem, nullptr);
    pType->Add(pItem);
    EXPECT_NE(StoreDefinition(u"User", u"风管管材"), nullptr);
    CKesDPMLibraryManager* pUser = nullptr;
    ASSERT_EQ(Store()->GetLibrary(u"User", pUser), KES::eOk);
    CStringArray names;
    ASSERT_NE(pUser->GetAllDPDName(names), 0);
    EXPECT_EQ(names.GetSize(), 1) << "made once";
    EXPECT_EQ(UserNames(pType), (std::vector<CString>{u"新建材料1", u"新建材料2"}));
}

TEST_F(MaterialEdit, NewWithoutUserLibraryGivesNothing) {
    LoadStore(Catalogue({DuctSystem({DuctRecord("s", "钢")})}));
    CKesDPMLibraryManager* pSys = nullptr;
    ASSERT_EQ(Store()->GetLibrary(u"System", pSys), KES::eOk);
    // The store does have a User library. Passing null here builds the types from the system side
    // alone, which leaves New no place for a record.
    ASSERT_TRUE(m_manage.Init(pSys, nullptr));
    CMaterialLibItem* pItem = nullptr;
    m_manage.GetItem(0)->New(pItem);
    EXPECT_EQ(pItem, nullptr);
}

TEST_F(MaterialEdit, NewMaterialCarriesDefaultsAndItsName) {
    LoadStore(
        Catalogue({Definition("风管管材", DuctProperties(), {7}, {DuctRecord("s", "钢", 7)})}));
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem* pType = m_manage.GetItem(0);
    CMaterialLibItem* pItem = nullptr;
    pType->New(pItem);
    ASSERT_NE(pItem, nullptr);
    // Until Add takes it, a new material belongs to the caller, so the pointer is held here to be
    // destroyed at the end. It must not also be passed to Add, or it would have two owners.
    std::unique_ptr<CMaterialLibItem> owned(pItem);  // in no list yet

    EXPECT_EQ(pItem->GetMaterialName(), CString(u"新建材料1"));
    EXPECT_EQ(pItem->GetTypeId(), 7);
    EXPECT_FALSE(pItem->IsSys());
    EXPECT_FALSE(pItem->IsFire());
    EXPECT_EQ(pItem->GetMaterialId(), 0);
    EXPECT_TRUE(pItem->IsModified());
    EXPECT_EQ(pItem->GetTypeItem(), pType);
    CKesDPM_DPD_Serial* pSerial = pItem->GetSerial();
    ASSERT_NE(pSerial, nullptr);
    EXPECT_FALSE(pItem->GetGUID().IsEmpty());
    EXPECT_EQ(pItem->GetGUID(), pSerial->GetGuid());
    EXPECT_EQ(pSerial->GetProductId(), 7);
    EXPECT_EQ(pSerial->GetShapeId(), 1);
    EXPECT_EQ(pSerial->GetImageId(), 1);

    // Each pair is a value and its modified flag, in the type's property order. Only the name is
    // flagged, because it is set for this material while the other three are plain defaults.
    const std::vector<std::pair<CString, bool>> expected = {
        {u"新建材料1", true}, {u"7850", false}, {u"GB", false}, {u"0", false}};
    ASSERT_EQ(pItem->GetCount(), 4);
    for (int i = 0; i < 4; ++i) {
        CMaterialLibPropVal* pVal = pItem->GetItem(i);
        EXPECT_EQ(pVal->GetPropId(), pType->GetItemProp(i)->GetPropId());
        EXPECT_EQ(pVal->GetPropVal(), expected[static_cast<std::size_t>(i)].first);
        EXPECT_EQ(pVal->IsModified(), expected[static_cast<std::size_t>(i)].second);
        EXPECT_EQ(pVal->GetMaterialId(), 0);
        EXPECT_EQ(pVal->GetMaterialItem(), pItem);
        // The values are in the record as soon as New returns, before any Add or Save.
        EXPECT_EQ(pSerial->GetValue(pVal->GetPropId()), pVal->GetPropVal());
    }

    // Each New gets a record of its own.
    CMaterialLibItem* pOther = nullptr;
    pType->New(pOther);
    std::unique_ptr<CMaterialLibItem> ownedOther(pOther);
    EXPECT_NE(pOther->GetGUID(), pItem->GetGUID());
    EXPECT_EQ(pOther->GetMaterialName(), CString(u"新建材料2"))
        << "the first, still waiting for Add, keeps its name";
}

TEST_F(MaterialEdit, DeleteKeepsStoredMaterialsUntilTheSave) {
    LoadStore(DuctWithUsers({"甲", "乙", "丙"}));
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem* pType = m_manage.GetItem(0);
    CMaterialLibItem* pNew = nullptr;
    pType->New(pNew);
    pType->Add(pNew);
    ASSERT_EQ(pType->GetCountUser(), 4);

    // Index 1 is 乙, which came from the store. It leaves the list at once and the materials after
    // it move up by one.
    pType->Delete(pType->GetItemUser(1));
    EXPECT_EQ(UserNames(pType), (std::vector<CString>{u"甲", u"丙", u"新建材料1"}));
    pType->Delete(pNew);  // never saved: gone at once
    pType->Delete(pType->GetItemSys(0));
    // This one lives on the stack and belongs to no type, so Delete must leave it alone; freeing
    // it would be an error. The system material and null must be ignored in the same way.
    CMaterialLibItem stranger;
    pType->Delete(&stranger);
    pType->Delete(nullptr);
    EXPECT_EQ(UserNames(pType), (std::vector<CString>{u"甲", u"丙"}));
    EXPECT_EQ(pType->GetCountSys(), 1);
    // u1 is the record of the deleted 乙. It is still in the store because its removal waits for
    // the next Save.
    EXPECT_EQ(RecordGuids(u"User", u"风管管材"), (std::vector<CString>{u"u0", u"u1", u"u2"}))
        << "nothing reaches the store before Save";
}

}  // namespace
}  // namespace catalogue_test
