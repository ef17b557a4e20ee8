// What a host may get wrong with the catalogue's calls: each misuse is refused with a status
// and changes nothing, in memory or in the store, and never ends in a Save that says true
// and wrote nothing or wrote what `load` would refuse.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "CatalogueFixture.h"
#include "kesmaterial/CMaterialLibPropVal.h"
#include "kesmaterial/CMaterialTypeItem.h"

namespace catalogue_test {
namespace {

using kes::testing::StartCatalogue;

json TwoTypes() {
    return Catalogue({DuctSystem({DuctRecord("s1", "镀锌钢板")}),
                      Definition("保温材料", {Property(12, "名称", "Name")}, {11},
                                 {Serial(11, "k1", {{12, "岩棉"}})})},
                     {Definition("风管管材", {}, {}, {DuctRecord("u1", "甲")}),
                      Definition("保温材料", {}, {}, {})});
}

class HostMisuse : public CatalogueFixture {
protected:
    void SetUp() override {
        CatalogueFixture::SetUp();
        LoadStore(TwoTypes());
        StartCatalogue(m_manage);
        m_pDuct = m_manage.GetItemSetByType(u"风管管材");
        m_pInsulation = m_manage.GetItemSetByType(u"保温材料");
        ASSERT_NE(m_pDuct, nullptr);
        ASSERT_NE(m_pInsulation, nullptr);
        m_before = Store()->DumpDocument();
    }

    // The type's user names, in order.
    static std::vector<CString> UserNames(CMaterialTypeItem* pType) {
        std::vector<CString> names;
        for (int i = 0; i < pType->GetCountUser(); ++i)
            names.push_back(pType->GetItemUser(i)->GetMaterialName());
        return names;
    }

    CMaterialTypeItem* m_pDuct = nullptr;
    CMaterialTypeItem* m_pInsulation = nullptr;
    std::string m_before;  // the store's document after SetUp
};

// Each misuse of Add: the material offered (null for none) and who owns it afterwards.
struct MisusedAdd {
    const char* what;
    // Gives the material to hand to the duct type's Add; `owned` takes it when the test is
    // its owner (nothing else would free it).
    std::function<CMaterialLibItem*(HostMisuse&, CMaterialTypeItem* pDuct,
                                    CMaterialTypeItem* pInsulation, CMaterialManage& other,
                                    std::unique_ptr<CMaterialLibItem>& owned)>
        make;
};

TEST_F(HostMisuse, AddOfAMaterialThatIsNotThisTypesOwnIsRefusedAndChangesNothing) {
    CMaterialManage other;
    StartCatalogue(other);
    const std::vector<MisusedAdd> cases = {
        {"null", [](auto&, auto*, auto*, auto&, auto&) -> CMaterialLibItem* { return nullptr; }},
        {"made with new",
         [](auto&, CMaterialTypeItem* pDuct, auto*, auto&, auto& owned) {
             owned = std::make_unique<CMaterialLibItem>();
             owned->SetTypeItem(pDuct);  // claiming the type changes nothing
             owned->SetIsSys(false);
             owned->SetMaterialName(u"手工");
             return owned.get();
         }},
        {"another type's New",
         [](auto&, auto*, CMaterialTypeItem* pInsulation, auto&, auto& owned) {
             CMaterialLibItem* pItem = nullptr;
             pInsulation->New(pItem);
             owned.reset(pItem);
             return pItem;
         }},
        {"another catalogue's New of the same type",
         [](auto&, auto*, auto*, CMaterialManage& second, auto& owned) {
             CMaterialLibItem* pItem = nullptr;
             second.GetItemSetByType(u"风管管材")->New(pItem);
             owned.reset(pItem);
             return pItem;
         }},
        {"another catalogue's user material",
         [](auto&, auto*, auto*, CMaterialManage& second, auto&) {
             return second.GetItemSetByType(u"风管管材")->GetItemUser(0);
         }},
        {"a system material of the type",
         [](auto&, CMaterialTypeItem* pDuct, auto*, auto&, auto&) { return pDuct->GetItemSys(0); }},
        {"one in the user list already", [](auto&, CMaterialTypeItem* pDuct, auto*, auto&,
                                            auto&) { return pDuct->GetItemUser(0); }},
    };
    for (const MisusedAdd& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CMaterialLibItem> owned;
        CMaterialLibItem* pItem = c.make(*this, m_pDuct, m_pInsulation, other, owned);
        const std::vector<CString> names = UserNames(m_pDuct);
        EXPECT_FALSE(m_pDuct->Add(pItem));
        EXPECT_EQ(Store()->GetLastStatus(), KES::eInvalid);
        EXPECT_FALSE(Store()->GetLastError().empty());
        EXPECT_EQ(UserNames(m_pDuct), names);
        EXPECT_TRUE(m_manage.Save()) << Store()->GetLastError();
        EXPECT_EQ(Store()->DumpDocument(), m_before) << "nothing reached the store";
    }
    EXPECT_EQ(other.GetItemSetByType(u"风管管材")->GetCountUser(), 1);
}

TEST_F(HostMisuse, AddOfADeletedMaterialIsRefusedAndUndeleteBringsItBack) {
    CMaterialLibItem* pStored = m_pDuct->GetItemUser(0);
    m_pDuct->Delete(pStored);
    EXPECT_FALSE(m_pDuct->Add(pStored)) << "Delete still keeps it for the next Save";
    EXPECT_EQ(Store()->GetLastStatus(), KES::eInvalid);
    EXPECT_EQ(m_pDuct->GetCountUser(), 0);
    EXPECT_TRUE(m_pDuct->Undelete(pStored, 0));
    EXPECT_EQ(m_pDuct->GetItemUser(0), pStored);
    ASSERT_TRUE(m_manage.Save()) << Store()->GetLastError();
    EXPECT_EQ(Store()->DumpDocument(), m_before);

    // A never-saved material set aside by the undoable delete comes back the same way.
    CMaterialLibItem* pNew = nullptr;
    m_pDuct->New(pNew);
    ASSERT_TRUE(m_pDuct->Add(pNew));
    m_pDuct->DeleteUndoable(pNew);
    EXPECT_FALSE(m_pDuct->Add(pNew));
    EXPECT_TRUE(m_pDuct->Undelete(pNew, 5));
    EXPECT_EQ(m_pDuct->GetItemUser(1), pNew);
}

TEST_F(HostMisuse, NewNeverHandsOutANameThatAMaterialWaitingForAddHas) {
    CMaterialLibItem* pFirst = nullptr;
    CMaterialLibItem* pSecond = nullptr;
    m_pDuct->New(pFirst);
    m_pDuct->New(pSecond);
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_EQ(pFirst->GetMaterialName(), CString(u"新建材料1"));
    EXPECT_EQ(pSecond->GetMaterialName(), CString(u"新建材料2"));
    EXPECT_EQ(m_pDuct->GetNewName(), CString(u"新建材料3"));

    // A waiting material renamed frees its name and holds the new one.
    pFirst->SetMaterialName(u"新建材料3");
    EXPECT_EQ(m_pDuct->GetNewName(), CString(u"新建材料1"));
    pFirst->SetMaterialName(u"新建材料1");

    // One never added, destroyed by its owner, the caller: its name is free again.
    delete pSecond;
    EXPECT_EQ(m_pDuct->GetNewName(), CString(u"新建材料2"));

    // Added in the other order, both save, and the store's dump loads.
    CMaterialLibItem* pThird = nullptr;
    m_pDuct->New(pThird);
    EXPECT_EQ(pThird->GetMaterialName(), CString(u"新建材料2"));
    ASSERT_TRUE(m_pDuct->Add(pThird));
    ASSERT_TRUE(m_pDuct->Add(pFirst));
    EXPECT_FALSE(m_pDuct->Add(pFirst)) << "added once";
    ASSERT_TRUE(m_manage.Save()) << Store()->GetLastError();
    EXPECT_EQ(UserNames(m_pDuct), (std::vector<CString>{u"甲", u"新建材料2", u"新建材料1"}));
    Store()->Close();
    Store()->OpenInMemory();
    EXPECT_EQ(Store()->LoadDocument(Store()->DumpDocument()), KES::eOk);
}

// The first "新建材料n" that neither a user material nor one of `waiting` carries, found
// by looking at every name.
CString FirstFreeNewName(CMaterialTypeItem* pType, const std::vector<CMaterialLibItem*>& waiting) {
    std::set<CString> taken;
    for (int i = 0; i < pType->GetCountUser(); ++i)
        taken.insert(pType->GetItemUser(i)->GetMaterialName());
    for (CMaterialLibItem* pItem : waiting) taken.insert(pItem->GetMaterialName());
    for (int n = 1;; ++n) {
        CString name;
        name.Format(u"新建材料%d", n);
        if (taken.count(name) == 0) return name;
    }
}

TEST_F(HostMisuse, NewNamesStayTheFirstFreeThroughAnyMixOfNewAddRenameAndDelete) {
    // A fixed sequence of random steps, so that a failure comes again.
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    const auto someName = [&next]() {
        CString name;
        if (next(4) == 0) return CString(u"别名");
        name.Format(u"新建材料%d", static_cast<int>(next(12)) + 1);
        return name;
    };
    std::vector<CMaterialLibItem*> waiting;  // the test's until added
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const std::uint32_t kind = next(7);
        if (kind <= 1 || waiting.empty()) {
            const CString expected = FirstFreeNewName(m_pDuct, waiting);
            CMaterialLibItem* pItem = nullptr;
            m_pDuct->New(pItem);
            ASSERT_NE(pItem, nullptr);
            EXPECT_EQ(pItem->GetMaterialName(), expected);
            waiting.push_back(pItem);
        } else if (kind == 2) {
            const std::size_t i = next(static_cast<std::uint32_t>(waiting.size()));
            ASSERT_TRUE(m_pDuct->Add(waiting[i]));
            waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (kind == 3) {
            const std::size_t i = next(static_cast<std::uint32_t>(waiting.size()));
            delete waiting[i];
            waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (kind == 4) {
            waiting[next(static_cast<std::uint32_t>(waiting.size()))]->SetMaterialName(someName());
        } else if (m_pDuct->GetCountUser() > 0) {
            CMaterialLibItem* pUser = m_pDuct->GetItemUser(
                static_cast<int>(next(static_cast<std::uint32_t>(m_pDuct->GetCountUser()))));
            if (kind == 5) {
                pUser->SetMaterialName(someName());
            } else if (next(2) == 0) {
                m_pDuct->Delete(pUser);
            } else {
                m_pDuct->DeleteUndoable(pUser);
                if (next(2) == 0) {
                    EXPECT_TRUE(m_pDuct->Undelete(pUser, 0));
                }
            }
        }
        EXPECT_EQ(m_pDuct->GetNewName(), FirstFreeNewName(m_pDuct, waiting));
    }
    for (CMaterialLibItem* pItem : waiting) delete pItem;
    EXPECT_EQ(m_pDuct->GetNewName(), FirstFreeNewName(m_pDuct, {}));
}

TEST_F(HostMisuse, AMaterialOfNewOutlivingItsCatalogueIsTheCallersAndJoinsNoList) {
    auto other = std::make_unique<CMaterialManage>();
    StartCatalogue(*other);
    CMaterialLibItem* pItem = nullptr;
    other->GetItemSetByType(u"风管管材")->New(pItem);
    ASSERT_NE(pItem, nullptr);
    other.reset();
    EXPECT_FALSE(m_pDuct->Add(pItem));
    delete pItem;  // the caller's; its record stays the store's
    EXPECT_EQ(m_pDuct->GetNewName(), CString(u"新建材料1"));
}

// What Save refuses: a new or changed material that `load` would refuse. Nothing is written
// and the catalogue keeps the edit, so that the host can mend it and save again.
struct RefusedSave {
    const char* what;
    std::function<void(CMaterialTypeItem* pDuct)> edit;
    const char16_t* message;  // part of the store's error
    std::function<void(CMaterialTypeItem* pDuct)> mend;
};

TEST_F(HostMisuse, SaveRefusesWhatLoadWouldRefuseAndWritesNothing) {
    const auto newUser = [](CMaterialTypeItem* pDuct) {
        CMaterialLibItem* pItem = nullptr;
        pDuct->New(pItem);
        pDuct->Add(pItem);
        return pItem;
    };
    const auto last = [](CMaterialTypeItem* pDuct) {
        return pDuct->GetItemUser(pDuct->GetCountUser() - 1);
    };
    const std::vector<RefusedSave> cases = {
        {"a new material named as another",
         [&](auto* pDuct) { newUser(pDuct)->SetMaterialName(u"甲"); }, u"名称",
         [&](auto* pDuct) { last(pDuct)->SetMaterialName(u"乙"); }},
        {"a stored one renamed as a new one",
         [&](auto* pDuct) {
             pDuct->GetItemUser(0)->SetMaterialName(newUser(pDuct)->GetMaterialName());
         },
         u"材料已经存在", [&](auto* pDuct) { pDuct->GetItemUser(0)->SetMaterialName(u"甲"); }},
        {"an empty name", [&](auto* pDuct) { newUser(pDuct)->SetMaterialName(u""); },
         u"材料名称不能为空", [&](auto* pDuct) { last(pDuct)->SetMaterialName(u"丙"); }},
        {"a forbidden character", [&](auto* pDuct) { newUser(pDuct)->SetMaterialName(u"甲/乙"); },
         u"甲/乙", [&](auto* pDuct) { last(pDuct)->SetMaterialName(u"甲乙"); }},
        {"a density that is no number",
         [&](auto* pDuct) { pDuct->GetItemUser(0)->GetPropW(CString(u"密度"))->SetPropVal(u"重"); },
         u"密度",
         [&](auto* pDuct) {
             pDuct->GetItemUser(0)->GetPropW(CString(u"密度"))->SetPropVal(u"12");
         }},
    };
    for (const RefusedSave& c : cases) {
        SCOPED_TRACE(c.what);
        LoadStore(TwoTypes());
        CMaterialManage manage;
        StartCatalogue(manage);
        CMaterialTypeItem* pDuct = manage.GetItemSetByType(u"风管管材");
        const std::string before = Store()->DumpDocument();
        c.edit(pDuct);
        const std::vector<CString> names = UserNames(pDuct);
        EXPECT_FALSE(manage.Save());
        EXPECT_EQ(Store()->GetLastStatus(), KES::eInvalid);
        EXPECT_NE(CString::FromUtf8(Store()->GetLastError()).Find(c.message), -1)
            << Store()->GetLastError();
        EXPECT_FALSE(pDuct->Save()) << "the type's own Save refuses it too";
        EXPECT_EQ(Store()->DumpDocument(), before);
        EXPECT_EQ(UserNames(pDuct), names) << "the catalogue keeps the edit";
        c.mend(pDuct);
        EXPECT_TRUE(manage.Save()) << Store()->GetLastError();
        const std::string after = Store()->DumpDocument();
        Store()->Close();
        Store()->OpenInMemory();
        EXPECT_EQ(Store()->LoadDocument(after), KES::eOk) << Store()->GetLastError();
        Store()->Close();
    }
}

// A name that today's rules refuse but an older store holds (a tab, a line feed) is no reason
// to refuse the save of another of its values; a rename to such a name still is.
TEST_F(HostMisuse, AnOlderStoresNameThatTheRulesRefuseStillSavesItsOtherValues) {
    LoadStore(Catalogue({DuctSystem({DuctRecord("s1", "镀锌钢板")})},
                        {Definition("风管管材", {}, {}, {DuctRecord("u1", "两行\n名称")})}));
    CMaterialManage manage;
    StartCatalogue(manage);
    CMaterialTypeItem* pDuct = manage.GetItemSetByType(u"风管管材");
    ASSERT_NE(pDuct, nullptr);
    CMaterialLibItem* pItem = pDuct->GetItemUser(0);
    ASSERT_NE(pItem, nullptr);
    pItem->GetPropW(CString(u"密度"))->SetPropVal(u"7900");
    EXPECT_TRUE(manage.Save()) << Store()->GetLastError();
    EXPECT_NE(Store()->DumpDocument().find("\"7900\""), std::string::npos);

    pItem->SetMaterialName(u"另一\t名称");
    EXPECT_FALSE(manage.Save());
    EXPECT_EQ(Store()->GetLastStatus(), KES::eInvalid);
}

}  // namespace
}  // namespace catalogue_test
