// The name and id queries of a type answer from an index; over a random sequence of edits
// they must agree with a plain scan of the user list.

#include <cstdint>
#include <random>

#include "CatalogueFixture.h"

namespace catalogue_test {
namespace {

// Random edits are applied to one type, and after each step its answers on names and ids are
// compared with slow scans of the user list. The three Scan functions read the list through the
// public getters and keep no state, so they cannot go stale as an index can. The test runs for
// several type ids, since the id decides where the search for a new material id begins. A second
// type supplies foreign materials for assignments, retyping and refused additions.
bool ScanNameExist(CMaterialTypeItem* pType, const CString& name, CMaterialLibItem* pExclude) {
    for (int i = 0; i < pType->GetCountUser(); ++i) {
        CMaterialLibItem* pItem = pType->GetItemUser(i);
        if (pItem != pExclude && pItem->GetMaterialName() == name) return true;
    }
    return false;
}

CString ScanNewName(CMaterialTypeItem* pType) {
    // The loop has no upper limit but ends, since a finite list cannot hold every number.
    for (long long n = 1;; ++n) {
        CString name;
        name.Format(u"新建材料%d", n);
        if (!ScanNameExist(pType, name, nullptr)) return name;
    }
}

KesLong ScanNewMaterialId(CMaterialTypeItem* pType) {
    // Unsigned arithmetic gives the wrap-around a defined result, where signed multiplication
    // would overflow. For type id 2147484 the start is 2147484001, which reads as -2147483295 once
    // cast back.
    for (std::uint32_t id = static_cast<std::uint32_t>(pType->GetTypeId()) * 1000u + 1u;; ++id) {
        bool bTaken = false;
        for (int i = 0; i < pType->GetCountUser() && !bTaken; ++i) {
            bTaken = pType->GetItemUser(i)->GetMaterialId() == static_cast<KesLong>(id);
        }
        if (!bTaken) return static_cast<KesLong>(id);
    }
}

class MaterialIndex : public CatalogueFixture, public ::testing::WithParamInterface<int> {};

TEST_P(MaterialIndex, AgreesWithAScanOverRandomEdits) {
    const int typeId = GetParam();
    LoadStore(Catalogue(
        {Definition("风管管材", DuctProperties(), {typeId},
                    {DuctRecord("s1", "新建材料1", typeId), DuctRecord("s2", "甲", typeId)}),
         Definition("保温材料", {Property(12, "名称", "Name")}, {11},
                    {Serial(11, "k1", {{12, "棉"}})})},
        {Definition("风管管材", {}, {},
                    {DuctRecord("u1", "新建材料2", typeId), DuctRecord("u2", "甲", typeId)}),
         Definition("保温材料", {}, {}, {Serial(11, "w1", {{12, "新建材料1"}})})}));
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem* pType = m_manage.GetItemSetByType(CString(u"风管管材"));
    CMaterialTypeItem* pOther = m_manage.GetKeepHotSet();
    ASSERT_EQ(pType->GetTypeId(), typeId);

    // The pool is small so that names collide and come free often. It also has near misses, such
    // as a trailing space, a leading zero, a different case and the empty name, which must not
    // count as a match.
    const std::vector<CString> names = {u"新建材料1", u"新建材料2",  u"新建材料3",  u"新建材料4",
                                        u"新建材料5", u"新建材料1 ", u"新建材料01", u"新建材料0",
                                        u"甲",        u"A",          u"a",          u""};
    const KesLong base = static_cast<KesLong>(static_cast<std::uint32_t>(typeId) * 1000u + 1u);
    // These crowd the start of the search but leave out base + 4, so runs of taken ids and gaps
    // both turn up. The limits test ids far away from it.
    const std::vector<KesLong> ids = {0,        -1,       typeId,   base,      base + 1,
                                      base + 2, base + 3, base + 5, INT32_MAX, INT32_MIN};
    // Belongs to no list but carries a name others have, so passing it as the exclusion must
    // exclude nothing.
    CMaterialLibItem loose;
    loose.SetMaterialName(u"甲");

    // The seed depends only on the type id, so a failing step can be reached again by running the
    // same case.
    std::mt19937 random(20240601u + static_cast<unsigned>(typeId));
    // The count must be at least 1, as the distribution needs an upper bound no lower than 0.
    // anyUser therefore relies on a user list that is not empty.
    const auto pick = [&random](int count) {
        return std::uniform_int_distribution<int>(0, count - 1)(random);
    };
    const auto anyUser = [&]() { return pType->GetItemUser(pick(pType->GetCountUser())); };

    for (int step = 0; step < 3000; ++step) {
        const int nUsers = pType->GetCountUser();
        const int op = pick(11);
        // An empty list forces an addition and 40 users force a deletion, so the edits below
        // always have a material to work on.
        if ((op == 0 || nUsers == 0) && nUsers < 40) {
            CMaterialLibItem* pItem = nullptr;
            pType->New(pItem);
            ASSERT_NE(pItem, nullptr);
            pType->Add(pItem);
        } else if (op == 1 || nUsers >= 40) {
            pType->Delete(anyUser());
        } else if (op == 2 || op == 3) {
            anyUser()->SetMaterialName(
                names[static_cast<std::size_t>(pick(static_cast<int>(names.size())))]);
        } else if (op == 4) {
            // Writing back the same name and id must neither drop the index entry nor enter it
            // twice.
            CMaterialLibItem* pItem = anyUser();
            pItem->SetMaterialName(pItem->GetMaterialName());
            pItem->SetMaterialId(pItem->GetMaterialId());
        } else if (op == 5 || op == 6) {
            anyUser()->SetMaterialId(
                ids[static_cast<std::size_t>(pick(static_cast<int>(ids.size())))]);
        } else if (op == 7) {
            // Assignment renames and renumbers the target through its setters.
            CMaterialLibItem* pTarget = anyUser();
            // The source may be a system material, another user material or the target itself. In
            // one case out of three the next line replaces it with a material of the other type.
            CMaterialLibItem* pSource =
                pick(2) == 0 ? pType->GetItemSys(pick(pType->GetCountSys())) : anyUser();
            if (pick(3) == 0) pSource = pOther->GetItemUser(0);
            // Read before the assignment, which may change the record the target points to.
            CKesDPM_DPD_Serial* pOwnRecord = pTarget->GetSerial();
            *pTarget = *pSource;
            pTarget->SetSerial(pOwnRecord);  // keep one record per material for the saves
        } else if (op == 8) {
            // A material that names another type still counts for the list that holds it.
            anyUser()->SetTypeItem(pick(2) == 0 ? pOther : pType);
        } else if (op == 9) {
            // Reading the material again from its own record can bring back an earlier name or id,
            // and the index has to follow.
            CMaterialLibItem* pItem = anyUser();
            pItem->Init(pItem->GetSerial(), typeId);
        } else {
            if (pick(4) == 0) {
                // Another type's material is refused and stays its caller's.
                CMaterialLibItem* pForeign = nullptr;
                pOther->New(pForeign);
                ASSERT_FALSE(pType->Add(pForeign));
                // Add refused it, so it still belongs to this code and has to be destroyed here.
                delete pForeign;
            } else {
                // The edits give two materials one name at times, which Save refuses.
                ASSERT_TRUE(pType->Save() || Store()->GetLastStatus() == KES::eInvalid)
                    << Store()->GetLastError();
            }
        }

        SCOPED_TRACE(step);
        // Picked after the edit, because the edit may have destroyed a material or emptied the
        // list.
        CMaterialLibItem* pMember = pType->GetCountUser() > 0 ? anyUser() : nullptr;
        for (const CString& name : names) {
            for (CMaterialLibItem* pExclude :
                 {static_cast<CMaterialLibItem*>(nullptr), pMember, pType->GetItemSys(0), &loose,
                  pOther->GetItemUser(0)}) {
                ASSERT_EQ(pType->IsNameExist(name, pExclude), ScanNameExist(pType, name, pExclude))
                    << name.ToUtf8();
            }
        }
        if (pMember != nullptr) {
            // New can give names outside the pool, such as 新建材料6, so a member's own name is
            // checked as well.
            ASSERT_EQ(pType->IsNameExist(pMember->GetMaterialName(), pMember),
                      ScanNameExist(pType, pMember->GetMaterialName(), pMember));
        }
        ASSERT_EQ(pType->GetNewName(), ScanNewName(pType));
        ASSERT_EQ(pType->GetNewMaterialId(), ScanNewMaterialId(pType));
    }
}

// The first new id is 1001 for type id 1, -2147483295 for 2147484 and -999 for INT32_MAX, so one
// case is ordinary and two start beyond the signed range.
INSTANTIATE_TEST_SUITE_P(MaterialTypeIds, MaterialIndex, ::testing::Values(1, 2147484, INT32_MAX));

}  // namespace
}  // namespace catalogue_test
