// Materials and their values: marking setters, the name value, lookups, Init and assignment.

#include <functional>

#include "CatalogueFixture.h"

namespace catalogue_test {
namespace {

// Loads a duct type with two system materials, one fire-proof and one not, and an insulation type
// whose only defined property is the density. The three pointers lead into m_manage, so a test
// that loads another store must fetch its materials again.
class MaterialItem : public CatalogueFixture {
protected:
    void SetUp() override {
        CatalogueFixture::SetUp();
        LoadStore(Catalogue(
            {DuctSystem({DuctRecord("s1", "镀锌钢板", 1, "1"), DuctRecord("s2", "不锈钢", 1, "0")}),
             Definition("保温材料", {Property(13, "密度", "Density")}, {11},
                        {Serial(11, "k1", {{2, "岩棉"}, {13, "100"}})})}));
        ASSERT_TRUE(m_manage.Init());
        m_pDuct = m_manage.GetDuctWindSet();
        m_pSteel = m_pDuct->GetItemSys(0);
        m_pStainless = m_pDuct->GetItemSys(1);
    }

    CMaterialTypeItem* m_pDuct = nullptr;
    CMaterialLibItem* m_pSteel = nullptr;
    CMaterialLibItem* m_pStainless = nullptr;
};

// Pairs two calls of one setter: the first writes what the material already holds, the second
// writes something else.
struct MarkingCase {
    const char* what;
    std::function<void(CMaterialLibItem&)> sameValue;
    std::function<void(CMaterialLibItem&)> otherValue;
};

// A setter marks the material only when the new value differs from the old one. Texts differ
// already by a trailing blank or by case.
TEST_F(MaterialItem, MarkingSettersMarkOnlyAChange) {
    const std::vector<MarkingCase> cases = {
        {"MaterialId", [](CMaterialLibItem& m) { m.SetMaterialId(1); },
         [](CMaterialLibItem& m) { m.SetMaterialId(2); }},
        {"Name", [](CMaterialLibItem& m) { m.SetMaterialName(u"镀锌钢板"); },
         [](CMaterialLibItem& m) { m.SetMaterialName(u"镀锌钢板 "); }},
        {"TypeId", [](CMaterialLibItem& m) { m.SetTypeId(1); },
         [](CMaterialLibItem& m) { m.SetTypeId(0); }},
        {"Sys", [](CMaterialLibItem& m) { m.SetIsSys(true); },
         [](CMaterialLibItem& m) { m.SetIsSys(false); }},
        {"Fire", [](CMaterialLibItem& m) { m.SetIsFire(true); },
         [](CMaterialLibItem& m) { m.SetIsFire(false); }},
        {"Guid", [](CMaterialLibItem& m) { m.SetGUID(u"s1"); },
         [](CMaterialLibItem& m) { m.SetGUID(u"S1"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Init clears the mark and sets id, guid and type id again, so a change made by one case
        // does not reach the next. Name and fire flag are not restored, which does no harm while
        // only one case changes each of them.
        m_pSteel->Init(m_pSteel->GetSerial(), 1);
        ASSERT_FALSE(m_pSteel->IsModified());
        c.sameValue(*m_pSteel);
        EXPECT_FALSE(m_pSteel->IsModified());
        c.otherValue(*m_pSteel);
        EXPECT_TRUE(m_pSteel->IsModified());
    }

    // The plain setters never mark.
    m_pSteel->SetModified(false);
    m_pSteel->SetSerial(nullptr);
    m_pSteel->SetTypeItem(nullptr);
    EXPECT_FALSE(m_pSteel->IsModified());

    // A fresh value stays unmarked through these calls because they write what it starts with.
    // Setting the owning material never marks.
    CMaterialLibPropVal val;
    val.SetMaterialId(0);
    val.SetPropId(0);
    val.SetPropVal(u"");
    val.SetMaterialItem(m_pSteel);
    EXPECT_FALSE(val.IsModified());
    for (const auto& change : std::vector<std::function<void()>>{[&] { val.SetMaterialId(3); },
                                                                 [&] { val.SetPropId(4); },
                                                                 [&] { val.SetPropVal(u"x"); }}) {
        // The mark is cleared before each change, so every setter has to set it on its own.
        val.SetModified(false);
        change();
        EXPECT_TRUE(val.IsModified());
    }
    val.SetModified(false);
    val.SetPropVal(u"X");
    EXPECT_TRUE(val.IsModified()) << "texts compare with case";
}

// Renaming looks up the value titled "名称" through the type's definitions and writes the new name
// there too. It works in one direction only, from the material to the value.
TEST_F(MaterialItem, RenameCarriesTheNameValue) {
    CMaterialLibPropVal* pNameVal = m_pSteel->GetPropW(CString(u"名称"));
    ASSERT_NE(pNameVal, nullptr);
    EXPECT_EQ(pNameVal->GetPropId(), 2);

    m_pSteel->SetMaterialName(u"Steel");
    EXPECT_EQ(pNameVal->GetPropVal(), CString(u"Steel"));
    m_pSteel->SetModified(false);
    pNameVal->SetModified(false);
    // Only the case changes, and that is enough to mark both the material and its name value
    // again.
    m_pSteel->SetMaterialName(u"steel");
    EXPECT_TRUE(m_pSteel->IsModified());
    EXPECT_TRUE(pNameVal->IsModified());
    EXPECT_EQ(pNameVal->GetPropVal(), CString(u"steel"));

    // Writing the value does not rename the material.
    pNameVal->SetPropVal(u"别名");
    EXPECT_EQ(m_pSteel->GetMaterialName(), CString(u"steel"));

    // A type without a "名称" definition: the name only.
    CMaterialLibItem* pWool = m_manage.GetKeepHotSet()->GetItemSys(0);
    EXPECT_EQ(pWool->GetMaterialName(), CString(u"岩棉"));
    pWool->SetMaterialName(u"矿棉");
    EXPECT_EQ(pWool->GetMaterialName(), CString(u"矿棉"));
    EXPECT_EQ(pWool->GetItem(0)->GetPropVal(), CString(u"100"));
    EXPECT_FALSE(pWool->GetItem(0)->IsModified());

    // No type at all.
    CMaterialLibItem loose;
    loose.SetMaterialName(u"散");
    EXPECT_EQ(loose.GetMaterialName(), CString(u"散"));
    EXPECT_EQ(loose.GetPropW(CString(u"名称")), nullptr);
}

TEST_F(MaterialItem, ValueLookups) {
    EXPECT_EQ(m_pSteel->GetItem(-1), nullptr);
    EXPECT_EQ(m_pSteel->GetItem(m_pSteel->GetCount()), nullptr);
    // The KesLong lookup goes by property id and not by position: id 3 sits at position 1. The
    // CString lookup finds the id through the definition's title first.
    EXPECT_EQ(m_pSteel->GetPropW(KesLong{3}), m_pSteel->GetItem(1));
    EXPECT_EQ(m_pSteel->GetPropW(KesLong{77}), nullptr);
    EXPECT_EQ(m_pSteel->GetPropW(CString(u"密度")), m_pSteel->GetItem(1));
    EXPECT_EQ(m_pSteel->GetPropW(CString(u"密度 ")), nullptr);

    // A value that the material does not hold; the first of two equal ids.
    CMaterialLibItem item;
    // The type knows "密度", but the material has no value for it yet, so the lookup still gives
    // null.
    item.SetTypeItem(m_pDuct);
    EXPECT_EQ(item.GetPropW(CString(u"密度")), nullptr);
    auto* pFirst = new CMaterialLibPropVal();
    pFirst->SetPropId(3);
    auto* pSecond = new CMaterialLibPropVal();
    pSecond->SetPropId(3);
    // Both values carry id 3, the one that "密度" leads to, so the order of adding decides which is
    // found.
    item.AddProp(pFirst);
    item.AddProp(pSecond);
    EXPECT_EQ(pFirst->GetMaterialItem(), nullptr) << "AddProp changes nothing in the value";
    EXPECT_EQ(item.GetPropW(CString(u"密度")), pFirst);
}

// Loading finds the name column by alias, here property 6 with "Name". The lookup by title takes
// the first definition called "名称", here property 5. A rename therefore changes the value at
// position 0 and leaves the loaded "六" at position 1.
TEST_F(MaterialItem, FirstOfTwoDefinitionsWithTheSameName) {
    LoadStore(Catalogue(
        {Definition("风管管材", {Property(5, "名称", "Other"), Property(6, "名称", "Name")}, {1},
                    {Serial(1, "a", {{5, "五"}, {6, "六"}})})}));
    ASSERT_TRUE(m_manage.Init());
    CMaterialLibItem* pItem = m_manage.GetItem(0)->GetItemSys(0);
    EXPECT_EQ(pItem->GetMaterialName(), CString(u"六"));
    EXPECT_EQ(pItem->GetPropW(CString(u"名称")), pItem->GetItem(0));
    pItem->SetMaterialName(u"新");
    EXPECT_EQ(pItem->GetItem(0)->GetPropVal(), CString(u"新"));
    EXPECT_EQ(pItem->GetItem(1)->GetPropVal(), CString(u"六"));
}

// A new material id is passed on to the values, but only when the material's own id really
// changes.
TEST_F(MaterialItem, MaterialIdReachesEveryValue) {
    m_pSteel->GetItem(1)->SetMaterialId(9);
    m_pSteel->GetItem(1)->SetModified(false);
    m_pSteel->SetMaterialId(1);  // unchanged: the values are not visited
    EXPECT_EQ(m_pSteel->GetItem(1)->GetMaterialId(), 9);
    EXPECT_FALSE(m_pSteel->GetItem(0)->IsModified());

    // Positions 1 and 2 now hold 9 without a mark. Setting 9 on the material then changes just
    // positions 0 and 3, and only those get marked.
    m_pSteel->GetItem(2)->SetMaterialId(9);
    m_pSteel->GetItem(2)->SetModified(false);
    m_pSteel->SetMaterialId(9);
    EXPECT_TRUE(m_pSteel->IsModified());
    for (int i = 0; i < m_pSteel->GetCount(); ++i) {
        EXPECT_EQ(m_pSteel->GetItem(i)->GetMaterialId(), 9);
        EXPECT_EQ(m_pSteel->GetItem(i)->IsModified(), i == 0 || i == 3)
            << "marked where the id changed: " << i;
    }
}

// Init drops the old values and builds new ones from the record. The id and guid come from the
// record, while the type id comes from the argument.
TEST_F(MaterialItem, InitReplacesTheValuesFromTheRecord) {
    m_pSteel->SetMaterialId(42);
    m_pSteel->GetItem(1)->SetPropVal(u"1");
    ASSERT_TRUE(m_pSteel->Init(m_pStainless->GetSerial(), 3));
    EXPECT_EQ(m_pSteel->GetSerial(), m_pStainless->GetSerial());
    EXPECT_EQ(m_pSteel->GetMaterialId(), 1);
    EXPECT_EQ(m_pSteel->GetGUID(), CString(u"s2"));
    EXPECT_EQ(m_pSteel->GetTypeId(), 3);
    EXPECT_EQ(m_pSteel->GetMaterialName(), CString(u"镀锌钢板"))
        << "the loader sets the name, not Init";
    // The record of "s2" has 0 in its fire column, yet the material stays fire-proof: like the
    // name, the flag is not touched by Init.
    EXPECT_TRUE(m_pSteel->IsFire());
    EXPECT_FALSE(m_pSteel->IsModified());
    ASSERT_EQ(m_pSteel->GetCount(), 4);
    EXPECT_EQ(m_pSteel->GetItem(0)->GetPropVal(), CString(u"不锈钢"));
    EXPECT_EQ(m_pSteel->GetItem(1)->GetPropVal(), CString(u"7850"));
    for (int i = 0; i < m_pSteel->GetCount(); ++i) EXPECT_FALSE(m_pSteel->GetItem(i)->IsModified());

    // A null record: false, the pointer cleared, everything else left.
    EXPECT_FALSE(m_pSteel->Init(nullptr, 5));
    EXPECT_EQ(m_pSteel->GetSerial(), nullptr);
    EXPECT_EQ(m_pSteel->GetTypeId(), 3);
    EXPECT_EQ(m_pSteel->GetCount(), 4);
}

// The copy shares the record and the type with its source but gets value objects of its own, which
// point back to the copy. Editing one material's values leaves the other's alone.
TEST_F(MaterialItem, AssignmentCopiesIntoNewValues) {
    CMaterialLibItem copy;
    copy = *m_pSteel;
    EXPECT_EQ(copy.GetSerial(), m_pSteel->GetSerial());
    EXPECT_EQ(copy.GetTypeItem(), m_pDuct);
    EXPECT_EQ(copy.GetGUID(), CString(u"s1"));
    EXPECT_EQ(copy.GetMaterialId(), 1);
    EXPECT_EQ(copy.GetMaterialName(), CString(u"镀锌钢板"));
    EXPECT_EQ(copy.GetTypeId(), 1);
    EXPECT_TRUE(copy.IsSys());
    EXPECT_TRUE(copy.IsFire());
    ASSERT_EQ(copy.GetCount(), m_pSteel->GetCount());
    for (int i = 0; i < copy.GetCount(); ++i) {
        EXPECT_NE(copy.GetItem(i), m_pSteel->GetItem(i));
        EXPECT_EQ(copy.GetItem(i)->GetMaterialItem(), &copy);
        EXPECT_EQ(copy.GetItem(i)->GetPropVal(), m_pSteel->GetItem(i)->GetPropVal());
        EXPECT_EQ(copy.GetItem(i)->GetPropId(), m_pSteel->GetItem(i)->GetPropId());
    }
    EXPECT_TRUE(copy.IsModified()) << "the source was not marked, but the fire flags differed";

    CMaterialLibItem same;
    // "不锈钢" is not fire-proof and neither is a fresh material, so no flag changes and the copy
    // stays unmarked like its source.
    same = *m_pStainless;
    EXPECT_FALSE(same.IsModified());

    // A position of the source without a value becomes a fresh default value.
    CMaterialLibItem holed;
    // AddProp accepts null and keeps the position, so GetCount is 1 although there is no value to
    // read.
    holed.AddProp(nullptr);
    CMaterialLibItem fromHoled;
    fromHoled = holed;
    ASSERT_EQ(fromHoled.GetCount(), 1);
    ASSERT_NE(fromHoled.GetItem(0), nullptr);
    EXPECT_EQ(fromHoled.GetItem(0)->GetMaterialItem(), &fromHoled);

    // The reference names copy itself. Clearing the target's values before reading the source's
    // would leave an empty list here.
    CMaterialLibItem& sameItem = copy;
    copy = sameItem;  // assigning a material to itself keeps its values
    EXPECT_EQ(copy.GetCount(), 4);
}

// Follows the path of an edit that is given up: copy the material, change it, then assign the copy
// back. Texts, ids and the marks of the values must all return.
TEST_F(MaterialItem, BackupAndRestoreRoundTrip) {
    struct Case {
        CMaterialLibItem* pItem;
        bool bMarkedAfter;
    };
    // A fire-proof material comes back marked; the others as they were.
    for (const Case& c : {Case{m_pSteel, true}, Case{m_pStainless, false}}) {
        CMaterialLibItem& item = *c.pItem;
        item.GetItem(1)->SetPropVal(u"8000");
        // One value is left changed without a mark and another one with a mark, so the test can
        // tell whether each mark comes back as it was.
        item.GetItem(1)->SetModified(false);
        item.GetItem(3)->SetPropVal(u"编辑前");
        const CString name = item.GetMaterialName();

        CMaterialLibItem backup;
        backup = item;
        // This also overwrites the name value at position 0, which is why that text is checked
        // after the restore.
        item.SetMaterialName(u"改过");
        item.SetMaterialId(77);
        item.SetGUID(u"other");
        item.GetItem(1)->SetPropVal(u"1");
        // Clearing the mark here means that a mark seen after the restore came in with the
        // assignment and not from the edits above.
        item.SetModified(false);
        item = backup;

        EXPECT_EQ(item.GetMaterialName(), name);
        EXPECT_EQ(item.GetMaterialId(), 1);
        EXPECT_EQ(item.GetGUID(), backup.GetGUID());
        EXPECT_TRUE(item.IsSys());
        EXPECT_EQ(item.IsFire(), c.pItem == m_pSteel);
        EXPECT_EQ(item.GetItem(0)->GetPropVal(), name);
        EXPECT_EQ(item.GetItem(1)->GetPropVal(), CString(u"8000"));
        EXPECT_FALSE(item.GetItem(1)->IsModified());
        EXPECT_TRUE(item.GetItem(3)->IsModified());
        EXPECT_EQ(item.GetItem(1)->GetMaterialItem(), &item);
        // The backup starts as not fire-proof, so taking over the steel's flag marks the backup,
        // and that mark travels back with the assignment. The stainless steel changes no flag and
        // stays unmarked.
        EXPECT_EQ(item.IsModified(), c.bMarkedAfter);
    }
}

// A value built from a definition takes its property id and default text and belongs to no
// material yet.
TEST_F(MaterialItem, ValueFromADefinition) {
    CMaterialLibPropVal val(m_pDuct->GetItemProp(1));
    EXPECT_EQ(val.GetPropId(), 3);
    EXPECT_EQ(val.GetPropVal(), CString(u"7850"));
    EXPECT_EQ(val.GetMaterialId(), 0);
    EXPECT_EQ(val.GetMaterialItem(), nullptr);
    // The same text as the default is no change, so the value stays unmarked.
    val.SetPropVal(u"7850");
    EXPECT_FALSE(val.IsModified());

    CMaterialLibPropVal marked;
    marked.SetPropVal(u"x");
    marked.SetMaterialItem(m_pSteel);
    // The copy constructor takes over the mark and the owning material, so a copied value still
    // points to the source's material until someone sets another.
    CMaterialLibPropVal copied(marked);
    EXPECT_TRUE(copied.IsModified());
    EXPECT_EQ(copied.GetMaterialItem(), m_pSteel);
    marked.SetModified(false);
    copied = marked;
    EXPECT_FALSE(copied.IsModified()) << "the flag is the source's, whatever else changed";
    CMaterialLibPropVal blank;
    blank = val;
    EXPECT_EQ(blank.GetPropVal(), CString(u"7850"));
    EXPECT_FALSE(blank.IsModified());
}

}  // namespace
}  // namespace catalogue_test
