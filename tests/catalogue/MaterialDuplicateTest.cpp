// Duplicating a material: every value copied, a fresh GUID and name, the copy last in the
// user list, and what a reopened store file shows of it.

#include <atomic>
#include <filesystem>

#include <unistd.h>

#include "CatalogueFixture.h"
#include "kesmaterial/CMaterialLibPropVal.h"
#include "kesmaterial/MaterialDuplicate.h"

namespace catalogue_test {
namespace {

using MaterialDuplicateTest = CatalogueFixture;

// Copies of system and user materials are made with MaterialDuplicate::Duplicate and compared with
// their sources, first in memory and then after a round trip through a store file. Record builds
// the stored materials, with the name under property 2, and Values flattens a material into a map
// so that whole value sets can be compared at once. The in-memory tests load a document into the
// store, call Init and edit through the type. The file test saves through a manager of its own,
// reopens the store and reads it back through the fixture's manager.
json Record(const std::string& guid, const std::string& name) {
    return Serial(1, guid, {{2, name}, {3, "7930.5"}, {4, "GI-08"}, {8, "1"}});
}

// Values by property id, as the material holds them.
std::map<KesLong, CString> Values(CMaterialLibItem* pItem) {
    // The map is keyed by property id, so the order in which a material holds its values plays no
    // part in a comparison.
    std::map<KesLong, CString> values;
    for (int i = 0; i < pItem->GetCount(); ++i)
        values[pItem->GetItem(i)->GetPropId()] = pItem->GetItem(i)->GetPropVal();
    return values;
}

TEST_F(MaterialDuplicateTest, CopiesEveryValueUnderAFreshNameAndGuidAtTheEndOfTheUserList) {
    LoadStore(Catalogue({DuctSystem({Record("s", "镀锌钢板")})},
                        {Definition("风管管材", {}, {}, {Record("u", "自定义")})}));
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem* pType = m_manage.GetItem(0);

    // Both sources are looked up before the loop starts, so the copy added in the first round
    // cannot change which user material the second round duplicates.
    for (CMaterialLibItem* pSource : {pType->GetItemSys(0), pType->GetItemUser(0)}) {
        // Counted anew each round because the list grows: it is 1 for the system source and 2 for
        // the user source, and the copy must land at exactly that index.
        const int nUsers = pType->GetCountUser();
        CMaterialLibItem* pCopy = MaterialDuplicate::Duplicate(*pType, *pSource);
        ASSERT_NE(pCopy, nullptr);
        EXPECT_EQ(pType->GetCountUser(), nUsers + 1);
        EXPECT_EQ(pType->GetItemUser(nUsers), pCopy);
        EXPECT_FALSE(pCopy->IsSys());
        EXPECT_TRUE(pCopy->IsFire());
        EXPECT_EQ(pCopy->GetMaterialId(), 0) << "an id comes with the first save";
        EXPECT_FALSE(pCopy->GetGUID().IsEmpty());
        EXPECT_NE(pCopy->GetGUID(), pSource->GetGUID());
        EXPECT_EQ(pCopy->GetMaterialName(), pSource->GetMaterialName() + u"-副本");

        // Only the name may differ, so it is put into the expected map and the rest must match: a
        // lost, added or altered value fails the comparison.
        std::map<KesLong, CString> expected = Values(pSource);
        expected[2] = pCopy->GetMaterialName();
        EXPECT_EQ(Values(pCopy), expected);
    }
    EXPECT_EQ(pType->GetItemSys(0)->GetMaterialName(), CString(u"镀锌钢板"))
        << "the original stays";
    EXPECT_EQ(pType->GetCountSys(), 1);
}

TEST_F(MaterialDuplicateTest, NamesCountUpPastTheNamesTaken) {
    struct Case {
        std::vector<std::string> taken;     // user materials besides the original
        std::vector<std::string> expected;  // three copies in a row
    };
    // The first copy has no number and counting starts at 2. In the second case 副本 and 副本3 are
    // taken, so the copies get 2, then 4 (3 is skipped), then 5.
    const std::vector<Case> cases = {
        {{}, {"钢-副本", "钢-副本2", "钢-副本3"}},
        {{"钢-副本", "钢-副本3"}, {"钢-副本2", "钢-副本4", "钢-副本5"}},
        {{"钢-副本2", "钢-副本 "}, {"钢-副本", "钢-副本3", "钢-副本4"}},  // whole names only
    };
    for (const Case& c : cases) {
        std::vector<json> users = {Record("u0", "钢")};
        for (std::size_t i = 0; i < c.taken.size(); ++i)
            users.push_back(Record("t" + std::to_string(i), c.taken[i]));
        LoadStore(
            Catalogue({DuctSystem({Record("s", "钢")})}, {Definition("风管管材", {}, {}, users)}));
        ASSERT_TRUE(m_manage.Init());
        CMaterialTypeItem* pType = m_manage.GetItem(0);
        std::vector<CString> names;
        // Copies go to the end of the user list, so index 0 is still the original on each pass and
        // no copy of a copy is made.
        for (int i = 0; i < 3; ++i)
            names.push_back(
                MaterialDuplicate::Duplicate(*pType, *pType->GetItemUser(0))->GetMaterialName());
        std::vector<CString> expected;
        for (const std::string& name : c.expected) expected.push_back(CString::FromUtf8(name));
        EXPECT_EQ(names, expected);
    }
}

TEST_F(MaterialDuplicateTest, ANameThatFailsTheNameCheckGivesANewMaterialName) {
    // A store loaded without the editor's checks may hold such names.
    LoadStore(Catalogue({DuctSystem({Record("s", "钢 板"), Record("t", "a/b")})}));
    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem* pType = m_manage.GetItem(0);
    // Neither name gets the -副本 ending, one holding a space and the other a slash. The second copy
    // gets number 2 because the first has already taken 1.
    EXPECT_EQ(MaterialDuplicate::Duplicate(*pType, *pType->GetItemSys(0))->GetMaterialName(),
              CString(u"新建材料1"));
    EXPECT_EQ(MaterialDuplicate::Duplicate(*pType, *pType->GetItemSys(1))->GetMaterialName(),
              CString(u"新建材料2"));
}

TEST_F(MaterialDuplicateTest, ACopySavedInAStoreReadsBackWithEveryValue) {
    // The counter separates repeated runs inside one process, and the process id in the path
    // separates test processes running side by side.
    static std::atomic<int> counter{0};
    const std::string path =
        TestStores::NewLocation(::testing::TempDir() + "duplicate-" + std::to_string(::getpid()) +
                                "-" + std::to_string(counter++) + ".kesdpm");
    TestStores::Remove(path);
    ASSERT_EQ(Store()->Create(path), KES::eOk) << Store()->GetLastError();
    ASSERT_EQ(Store()->LoadDocument(Catalogue({DuctSystem({Record("s", "镀锌钢板")})}).dump()),
              KES::eOk);
    ASSERT_EQ(Store()->SaveWork(), KES::eOk) << Store()->GetLastError();

    // Kept outside the block as plain values, because the manager that made the copy is gone by
    // the time the file is read again.
    CString strGuid;
    std::map<KesLong, CString> expected;
    {
        CMaterialManage manage;
        ASSERT_TRUE(manage.Init());
        CMaterialTypeItem* pType = manage.GetItem(0);
        // The document has no user materials, so the three copies take user indexes 0 to 2 and the
        // last one is the copy followed through the file.
        for (int i = 0; i < 3; ++i) MaterialDuplicate::Duplicate(*pType, *pType->GetItemSys(0));
        CMaterialLibItem* pCopy = pType->GetItemUser(2);
        strGuid = pCopy->GetGUID();
        expected = Values(pCopy);
        ASSERT_TRUE(manage.Save());
    }
    Store()->Close();
    ASSERT_EQ(Store()->Open(path), KES::eOk) << Store()->GetLastError();

    ASSERT_TRUE(m_manage.Init());
    CMaterialTypeItem* pType = m_manage.GetItem(0);
    EXPECT_EQ(UserNames(pType),
              (std::vector<CString>{u"镀锌钢板-副本", u"镀锌钢板-副本2", u"镀锌钢板-副本3"}));
    CMaterialLibItem* pCopy = pType->GetItemUser(2);
    EXPECT_EQ(pCopy->GetGUID(), strGuid);
    EXPECT_EQ(Values(pCopy), expected);
    // Literal values are checked too: comparing the two maps alone would also pass if the copy had
    // lost these values before it was saved.
    EXPECT_EQ(expected.at(3), CString(u"7930.5"));
    EXPECT_EQ(expected.at(4), CString(u"GI-08"));
    EXPECT_TRUE(pCopy->IsFire());
    Store()->Close();
    TestStores::Remove(path);
}

}  // namespace
}  // namespace catalogue_test
