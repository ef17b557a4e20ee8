// A save of a user list the last save left as it is visits only the marked materials: after
// each kind of change it must leave the store exactly as a save through the whole list does
// (that of a catalogue built afresh before the change). A change that marks nothing the
// save then visits shows here as a store that differs.

#include <functional>
#include <string>
#include <vector>

#include "CatalogueFixture.h"
#include "kesmaterial/CMaterialLibPropVal.h"
#include "kesmaterial/CMaterialUndoStep.h"
#include "kesmaterial/MaterialDuplicate.h"

namespace catalogue_test {
namespace {

using Change = std::function<void(CMaterialTypeItem& type)>;

struct ChangeKind {
    const char* name;
    Change change;
};

void PrintTo(const ChangeKind& kind, std::ostream* os) { *os << kind.name; }

CMaterialLibPropVal* Density(CMaterialTypeItem& type, int nUser) {
    return type.GetItemUser(nUser)->GetPropW(KesLong{3});
}

// Undone and done again, as the library dialog does with a command.
void UndoRedo(CMaterialTypeItem& type, const Change& command, bool bRedo) {
    CMaterialUndoStep step;
    for (int i = 0; i < type.GetCountUser(); ++i) step.NoteBefore(type, *type.GetItemUser(i), true);
    command(type);
    step.NoteAfter();
    step.Undo();
    if (bRedo) step.Redo();
}

const ChangeKind kChanges[] = {
    {"a value", [](CMaterialTypeItem& type) { Density(type, 2)->SetPropVal(u"2700"); }},
    {"values of two materials",
     [](CMaterialTypeItem& type) {
         Density(type, 0)->SetPropVal(u"2700");
         Density(type, 3)->SetPropVal(u"2600");
     }},
    {"the name", [](CMaterialTypeItem& type) { type.GetItemUser(1)->SetMaterialName(u"丁二"); }},
    {"the fire flag", [](CMaterialTypeItem& type) { type.GetItemUser(1)->SetIsFire(true); }},
    {"a value's mark alone",
     [](CMaterialTypeItem& type) {
         // The record behind the catalogue's back: only a written material shows it.
         type.GetItemUser(2)->GetSerial()->SetValue(u"外部", 4);
         Density(type, 2)->SetModified(true);
     }},
    {"a material's mark alone",
     [](CMaterialTypeItem& type) {
         type.GetItemUser(3)->GetSerial()->SetValue(u"外部", 4);
         type.GetItemUser(3)->SetModified(true);
     }},
    {"new and added",
     [](CMaterialTypeItem& type) {
         CMaterialLibItem* pItem = nullptr;
         type.New(pItem);
         pItem->SetMaterialName(u"新");
         type.Add(pItem);
     }},
    {"deleted", [](CMaterialTypeItem& type) { type.Delete(type.GetItemUser(1)); }},
    {"deleted undoably and back",
     [](CMaterialTypeItem& type) {
         CMaterialLibItem* pItem = type.GetItemUser(1);
         type.DeleteUndoable(pItem);
         type.Undelete(pItem, 3);
     }},
    {"moved", [](CMaterialTypeItem& type) { type.MoveUser(type.GetItemUser(0), 2); }},
    {"moved and back",
     [](CMaterialTypeItem& type) {
         CMaterialLibItem* pItem = type.GetItemUser(0);
         type.MoveUser(pItem, 2);
         type.MoveUser(pItem, 0);
     }},
    {"copied",
     [](CMaterialTypeItem& type) {
         CMaterialLibItem* pCopy = MaterialDuplicate::Duplicate(type, *type.GetItemUser(2));
         ASSERT_NE(pCopy, nullptr);
     }},
    {"assigned another's values",
     [](CMaterialTypeItem& type) {
         CMaterialLibItem& target = *type.GetItemUser(3);
         target = *type.GetItemUser(0);
         target.SetMaterialName(u"戊");
     }},
    {"a value added by the host",
     [](CMaterialTypeItem& type) {
         auto* pVal = new CMaterialLibPropVal();
         pVal->SetPropId(4);
         pVal->SetPropVal(u"新缩写");
         type.GetItemUser(1)->AddProp(pVal);
         // Not linked to its material: a later change tells nobody.
         type.GetItemUser(1)->GetSerial()->SetValue(u"外部", 3);
     }},
    {"a value edit undone",
     [](CMaterialTypeItem& type) {
         UndoRedo(
             type, [](CMaterialTypeItem& t) { Density(t, 2)->SetPropVal(u"2700"); }, false);
     }},
    {"a value edit undone and redone",
     [](CMaterialTypeItem& type) {
         UndoRedo(
             type, [](CMaterialTypeItem& t) { Density(t, 2)->SetPropVal(u"2700"); }, true);
     }},
    {"a delete undone",
     [](CMaterialTypeItem& type) {
         UndoRedo(
             type, [](CMaterialTypeItem& t) { t.DeleteUndoable(t.GetItemUser(1)); }, false);
     }},
    {"a move undone and redone",
     [](CMaterialTypeItem& type) {
         UndoRedo(
             type, [](CMaterialTypeItem& t) { t.MoveUser(t.GetItemUser(3), 0); }, true);
     }},
};

class MaterialSaveChanged : public CatalogueFixture,
                            public ::testing::WithParamInterface<ChangeKind> {
protected:
    struct Outcome {
        std::string afterChange;
        std::string afterNextChange;
        kes::testing::WriteCounts changeWrite;
        kes::testing::WriteCounts nextWrite;
    };

    // A first save settles the list; then the change and a save, one more value and a
    // save. bWholeList: each of these saves goes through the whole list, as a list moved
    // away and back does.
    Outcome Run(bool bWholeList) {
        Outcome outcome;
        LoadStore(Catalogue({DuctSystem({DuctRecord("s1", "钢")})},
                            {Definition("风管管材", {}, {},
                                        {DuctRecord("u1", "甲"), DuctRecord("u2", "乙"),
                                         DuctRecord("u3", "丙"), DuctRecord("u4", "丁")})}));
        CMaterialManage manage;
        EXPECT_TRUE(manage.Init());
        CMaterialTypeItem& type = *manage.GetItem(0);
        Density(type, 0)->SetPropVal(u"7000");
        EXPECT_TRUE(manage.Save()) << Store()->GetLastError();
        const auto save = [&](kes::testing::WriteCounts& write, std::string& content) {
            if (bWholeList) {
                CMaterialLibItem* pFirst = type.GetItemUser(0);
                type.MoveUser(pFirst, 1);
                type.MoveUser(pFirst, 0);
            }
            StoreProbe::Reset();
            EXPECT_TRUE(manage.Save()) << Store()->GetLastError();
            write = StoreProbe::LastWrite();
            content = Comparable(Store()->DumpDocument());
        };
        GetParam().change(type);
        save(outcome.changeWrite, outcome.afterChange);
        // The marks a save keeps are found by the next one: every record is changed behind
        // the catalogue's back, and each marked material writes its own back over it.
        for (int i = 0; i < type.GetCountUser(); ++i)
            type.GetItemUser(i)->GetSerial()->SetValue(u"外部二", 4);
        Density(type, type.GetCountUser() - 1)->SetPropVal(u"1234");
        save(outcome.nextWrite, outcome.afterNextChange);
        Store()->Close();
        return outcome;
    }

    // The store's content without the GUIDs that New draws afresh in every run.
    static std::string Comparable(const std::string& document) {
        json content = json::parse(document);
        for (json& library : content["libraries"]) {
            for (json& dpd : library["dpds"]) {
                for (json& serial : dpd["serials"]) {
                    if (serial["guid"].get<std::string>().size() > 2) serial["guid"] = "new";
                }
            }
        }
        return content.dump(1);
    }
};

TEST_P(MaterialSaveChanged, WritesWhatASaveThroughTheWholeListWrites) {
    const Outcome whole = Run(true);
    const Outcome marked = Run(false);
    EXPECT_EQ(marked.afterChange, whole.afterChange);
    EXPECT_EQ(marked.changeWrite.rows, whole.changeWrite.rows);
    EXPECT_EQ(marked.changeWrite.records, whole.changeWrite.records);
    EXPECT_EQ(marked.changeWrite.definitions, whole.changeWrite.definitions);
    EXPECT_EQ(marked.afterNextChange, whole.afterNextChange);
    EXPECT_EQ(marked.nextWrite.rows, whole.nextWrite.rows);
    EXPECT_EQ(marked.nextWrite.records, whole.nextWrite.records);
}

INSTANTIATE_TEST_SUITE_P(EachKindOfChange, MaterialSaveChanged, ::testing::ValuesIn(kChanges));

}  // namespace
}  // namespace catalogue_test
