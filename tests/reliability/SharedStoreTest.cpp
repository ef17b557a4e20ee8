// Many programs on one store at once, as in an office where every workstation uses the same
// library. A program's save never loses another's saved work, never writes half, and
// programs that change different materials all save: on a file as on the server only a
// change of the same material is refused (and kesmaterial then reads again and redoes).

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "BothBackendsFixture.h"
#include "kes/testing/TestServer.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialLibPropVal.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/CMaterialTypeItem.h"

namespace reliability {
namespace {

using kes::testing::TestServer;
using Clock = std::chrono::steady_clock;

// The random test seeds its 16 materials by index modulo the size of this list, so four fall to
// each type, and later draws types from it evenly.
const std::vector<std::string> kTypes = {"风管管材", "保温材料", "水管管材", "防火包覆材料"};

// The one manager of this process, so an open store would carry over from test to test; the
// fixture closes it both before and after each one.
CKesDPMManager& Store() { return *CKesDPMManager::GetKesDPMManager(); }

// A user material as the store holds it.
struct Stored {
    std::string type;
    std::string name;
    // Kept as the text of the dump and never parsed, so the tests compare it with std::to_string
    // results.
    std::string density;
};

// guid -> the user material, read from `kesmaterial dump`.
std::map<std::string, Stored> UserMaterials(const std::string& dump) {
    // With exceptions off, a text that is not JSON gives a discarded value, which is no object and
    // so ends below as a test failure and an empty map. A missing key further down still throws,
    // through at().
    const nlohmann::json document = nlohmann::json::parse(dump, nullptr, false);
    std::map<std::string, Stored> materials;
    if (!document.is_object()) {
        ADD_FAILURE() << "not a store document";
        return materials;
    }
    // A record's values are keyed by property id, and the ids are looked up by alias in the
    // definitions of the libraries other than User. If 密度 has id 7 in a type, its density is
    // values["7"]. The first loop must finish before the second, so that the order of the
    // libraries in the dump does not matter.
    std::map<std::string, std::pair<std::string, std::string>> columns;  // type -> name, density
    const nlohmann::json& libraries = document.at("libraries");
    for (const auto& library : libraries) {
        if (library.at("name").get<std::string>() == "User") continue;
        for (const auto& dpd : library.at("dpds")) {
            auto& [nameColumn, densityColumn] = columns[dpd.at("name").get<std::string>()];
            for (const auto& property : dpd.at("properties")) {
                const std::string id = std::to_string(property.at("id").get<int>());
                const std::string alias = property.at("alias").get<std::string>();
                if (alias == "名称") nameColumn = id;
                if (alias == "密度") densityColumn = id;
            }
        }
    }
    for (const auto& library : libraries) {
        if (library.at("name").get<std::string>() != "User") continue;
        for (const auto& dpd : library.at("dpds")) {
            const std::string type = dpd.at("name").get<std::string>();
            // A type that only the User library has gets two empty column ids here.
            const auto& [nameColumn, densityColumn] = columns[type];
            for (const auto& serial : dpd.at("serials")) {
                const nlohmann::json& values = serial.at("values");
                // A record without a value in the column reads as empty text rather than throwing.
                const auto text = [&](const std::string& column) {
                    return values.contains(column) ? values.at(column).get<std::string>()
                                                   : std::string();
                };
                materials[serial.at("guid").get<std::string>()] = {type, text(nameColumn),
                                                                   text(densityColumn)};
            }
        }
    }
    return materials;
}

class SharedStoreTest : public BothBackendsTest {
protected:
    SharedStoreTest() : BothBackendsTest("shared") {}

    std::map<std::string, Stored> Materials() { return UserMaterials(Dump(m_store)); }

    // This process as a second workstation: the store and its catalogue, open.
    void OpenHere() {
        // What is read here is what a later SaveHere is judged against, so the conflict tests call
        // this before the competing run.
        ASSERT_EQ(Store().Open(m_store), KES::eOk) << Store().GetLastError();
        m_manage = std::make_unique<CMaterialManage>();
        ASSERT_TRUE(m_manage->Init());
    }
    // Looks up the type first, then the GUID within it; an unknown type gives null.
    CMaterialLibItem* Here(const std::string& type, const std::string& guid) {
        CMaterialTypeItem* pType = m_manage->GetItemSetByType(CString::FromUtf8(type));
        return pType != nullptr ? pType->GetItem(CString::FromUtf8(guid)) : nullptr;
    }
    static void SetDensity(CMaterialLibItem& item, const char16_t* value) {
        item.GetPropW(CString(u"密度"))->SetPropVal(value);
    }
    // Saves here; the store's status.
    KES::ErrorStatus SaveHere() { return m_manage->Save() ? KES::eOk : Store().GetLastStatus(); }

    // Null until OpenHere; tests that work through Kesmaterial alone leave it so.
    std::unique_ptr<CMaterialManage> m_manage;
};

KES_BOTH_BACKENDS(SharedStoreTest);

// Three programs, each 50 changes of its own material, then each 50 new materials of one
// type: every run succeeds, and the store ends with every one of them.
TEST_P(SharedStoreTest, ThreeProgramsChangingDifferentMaterialsAllSucceed) {
    std::vector<std::string> guids;
    // Made one after another before the threads start; from then on the list is only read, so it
    // needs no lock.
    for (int i = 0; i < 3; ++i) guids.push_back(New("风管管材"));
    const auto runAll = [&](auto makeArgs) {
        std::vector<std::thread> programs;
        // One list for each program, sized before the threads start, so each thread writes only
        // its own slot and no lock is needed.
        std::vector<std::vector<std::string>> failures(3);
        for (int p = 0; p < 3; ++p) {
            // p is captured by value because the loop goes on changing it; what is captured by
            // reference lives until the joins below.
            programs.emplace_back([&, p] {
                for (int n = 1; n <= 50; ++n) {
                    const RunResult run = Kesmaterial(m_store, makeArgs(p, n));
                    if (run.exitCode != 0) failures[static_cast<std::size_t>(p)].push_back(run.err);
                }
            });
        }
        for (auto& program : programs) program.join();
        // Comparing with an empty list, instead of testing empty(), prints the error texts when it
        // fails.
        for (const auto& failed : failures) EXPECT_EQ(failed, std::vector<std::string>{});
    };
    // Program p writes p * 1000 + n, so the ranges do not overlap: program 2 writes 2001 to 2050.
    // Its runs follow one another, so its material must end at 2050.
    runAll([&](int p, int n) {
        return std::vector<std::string>{"set", guids[static_cast<std::size_t>(p)],
                                        "密度=" + std::to_string(p * 1000 + n)};
    });
    runAll([&](int p, int n) {
        return std::vector<std::string>{"new", "保温材料", "密度=" + std::to_string(p * 1000 + n)};
    });

    const auto materials = Materials();
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(materials.at(guids[static_cast<std::size_t>(p)]).density,
                  std::to_string(p * 1000 + 50));
    }
    // A multiset keeps duplicates: a lost material makes the size fall below 150, and one saved
    // twice gives a count of 2.
    std::multiset<std::string> densities;
    std::set<std::string> names;
    for (const auto& [guid, material] : materials) {
        if (material.type != "保温材料") continue;
        densities.insert(material.density);
        // The runs gave no name, so the names were chosen by programs working at the same time and
        // must still differ.
        EXPECT_TRUE(names.insert(material.name).second) << "two materials named " << material.name;
    }
    EXPECT_EQ(densities.size(), 150u);
    for (int p = 0; p < 3; ++p) {
        for (int n = 1; n <= 50; ++n) EXPECT_EQ(densities.count(std::to_string(p * 1000 + n)), 1u);
    }
}

// This program read a material, another changed it and saved, and this one changes it too:
// its save is refused and the other's value stays.
TEST_P(SharedStoreTest, ASaveOverAnotherProgramsChangeIsRefused) {
    const std::string guid = New("风管管材", {"密度=100"});
    OpenHere();
    ASSERT_EQ(Kesmaterial(m_store, {"set", guid, "密度=200"}).exitCode, 0);
    SetDensity(*Here("风管管材", guid), u"300");
    EXPECT_EQ(SaveHere(), KES::eConflict) << Store().GetLastError();
    EXPECT_NE(Store().GetLastError().find("another program"), std::string::npos)
        << Store().GetLastError();
    // Which material, as users know it.
    EXPECT_NE(Store().GetLastError().find("(GUID " + guid + ")"), std::string::npos)
        << Store().GetLastError();
    Store().Close();
    EXPECT_EQ(Materials().at(guid).density, "200");
}

// Names may change hands within one save: two materials trade names and a third takes
// the name one of them gave up, in one catalogue's save; then an import swaps two back.
TEST_P(SharedStoreTest, MaterialsTradeNamesInOneSaveAndInOneImport) {
    const std::string a = New("风管管材", {"名称=甲"});
    const std::string b = New("风管管材", {"名称=乙"});
    const std::string c = New("风管管材", {"名称=丙"});
    OpenHere();
    Here("风管管材", a)->SetMaterialName(u"乙");
    Here("风管管材", b)->SetMaterialName(u"丁");
    Here("风管管材", c)->SetMaterialName(u"甲");
    EXPECT_EQ(SaveHere(), KES::eOk) << Store().GetLastError();
    Store().Close();
    auto materials = Materials();
    EXPECT_EQ(materials.at(a).name, "乙");
    EXPECT_EQ(materials.at(b).name, "丁");
    EXPECT_EQ(materials.at(c).name, "甲");

    const std::string file = R"({"format": "kesmaterial-materials", "version": 1, "types": [
        {"type": "风管管材", "materials": [
          {"guid": ")" + a + R"(", "values": {"名称": "甲"}},
          {"guid": ")" + c + R"(", "values": {"名称": "乙"}}]}]})";
    const RunResult imported =
        Kesmaterial(m_store, {"import", "-", "--on-conflict", "replace"}, file);
    EXPECT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_EQ(imported.out, "added 0, replaced 2, renamed 0, unchanged 0, skipped 0\n");
    materials = Materials();
    EXPECT_EQ(materials.at(a).name, "甲");
    EXPECT_EQ(materials.at(b).name, "丁");
    EXPECT_EQ(materials.at(c).name, "乙");
}

// The rest: a server's own batches and many programs at once.
class ServerStoreTest : public SharedStoreTest {};
// A derived fixture needs its own instantiation, and it does not run the tests of SharedStoreTest
// again. With "server" as the only value, SetUp takes its server branch.
INSTANTIATE_TEST_SUITE_P(Backends, ServerStoreTest, ::testing::Values("server"),
                         [](const ::testing::TestParamInfo<std::string>& test) {
                             return test.param;
                         });

TEST_P(SharedStoreTest, ChangesOfDifferentMaterialsBothSave) {
    const std::string mine = New("风管管材", {"密度=100"});
    const std::string theirs = New("风管管材", {"密度=100"});
    OpenHere();
    ASSERT_EQ(Kesmaterial(m_store, {"set", theirs, "密度=222"}).exitCode, 0);
    SetDensity(*Here("风管管材", mine), u"111");
    EXPECT_EQ(SaveHere(), KES::eOk) << Store().GetLastError();
    Store().Close();
    const auto materials = Materials();
    EXPECT_EQ(materials.at(mine).density, "111");
    EXPECT_EQ(materials.at(theirs).density, "222");
}

TEST_P(SharedStoreTest, DeletingWhatAnotherProgramChangedIsRefused) {
    const std::string guid = New("风管管材", {"密度=100"});
    OpenHere();
    ASSERT_EQ(Kesmaterial(m_store, {"set", guid, "密度=200"}).exitCode, 0);
    CMaterialTypeItem* pType = m_manage->GetItemSetByType(CString(u"风管管材"));
    const std::string name = Here("风管管材", guid)->GetMaterialName().ToUtf8();
    pType->Delete(Here("风管管材", guid));
    EXPECT_EQ(SaveHere(), KES::eConflict) << Store().GetLastError();
    EXPECT_NE(Store().GetLastError().find("material '" + name + "' (GUID " + guid + ")"),
              std::string::npos)
        << Store().GetLastError();
    Store().Close();
    EXPECT_EQ(Materials().at(guid).density, "200");
}

// Two programs that add and delete materials of one type at once: both saves land whole.
TEST_P(SharedStoreTest, AdditionsAndDeletionsInOneTypeByTwoProgramsMerge) {
    const std::string mineGone = New("风管管材");
    const std::string theirsGone = New("风管管材");
    const std::string kept = New("风管管材");
    OpenHere();
    ASSERT_EQ(Kesmaterial(m_store, {"delete", theirsGone}).exitCode, 0);
    const std::string theirsNew = New("风管管材", {"名称=他们的", "密度=2"});
    CMaterialTypeItem* pType = m_manage->GetItemSetByType(CString(u"风管管材"));
    pType->Delete(Here("风管管材", mineGone));
    CMaterialLibItem* pNew = nullptr;
    pType->New(pNew);
    ASSERT_NE(pNew, nullptr);
    pType->Add(pNew);
    pNew->SetMaterialName(u"我们的");
    const std::string mineNew = pNew->GetGUID().ToUtf8();
    EXPECT_EQ(SaveHere(), KES::eOk) << Store().GetLastError();
    Store().Close();
    const auto materials = Materials();
    EXPECT_EQ(materials.count(mineGone), 0u);
    EXPECT_EQ(materials.count(theirsGone), 0u);
    EXPECT_EQ(materials.count(kept), 1u);
    EXPECT_EQ(materials.at(theirsNew).name, "他们的");
    EXPECT_EQ(materials.at(mineNew).name, "我们的");
}

// A whole library goes to the server in batches of rows. One refused near its end (a name
// given twice, past the first batches) leaves the server as it was, and the program's next
// save on the same connection lands.
TEST_P(ServerStoreTest, AWholeLibraryRefusedNearItsEndWritesNothingAndTheNextSaveLands) {
    constexpr int kMaterials = 1500;
    const std::string good = CatalogueWithUserMaterials(kMaterials);
    nlohmann::ordered_json twice = nlohmann::ordered_json::parse(good);
    for (auto& library : twice["libraries"]) {
        if (library["name"] != "User") continue;
        for (auto& dpd : library["dpds"]) {
            auto& serials = dpd["serials"];
            if (serials.size() != kMaterials) continue;
            // The first value is the name.
            auto& lastValues = serials[kMaterials - 1]["values"];
            lastValues[lastValues.begin().key()] = serials[0]["values"].begin().value();
        }
    }
    ASSERT_NE(twice.dump(), nlohmann::ordered_json::parse(good).dump());
    const std::string before = Dump(m_store);

    ASSERT_EQ(Store().Open(m_store), KES::eOk) << Store().GetLastError();
    ASSERT_EQ(Store().LoadDocument(twice.dump(1)), KES::eOk) << Store().GetLastError();
    EXPECT_EQ(Store().SaveWork(), KES::eConflict);
    EXPECT_NE(Store().GetLastError().find("same name"), std::string::npos)
        << Store().GetLastError();
    EXPECT_EQ(Dump(m_store), before);

    ASSERT_EQ(Store().LoadDocument(good), KES::eOk) << Store().GetLastError();
    EXPECT_EQ(Store().SaveWork(), KES::eOk) << Store().GetLastError();
    Store().Close();
    EXPECT_EQ(Materials().size(), static_cast<std::size_t>(kMaterials));
    const RunResult loaded = Kesmaterial(m_store, {"list", "风管管材"});
    EXPECT_NE(loaded.out.find("用户材料1499"), std::string::npos) << loaded.err;
}

// Each program checked the name against the materials it read; the store checks it against
// what was saved meanwhile.
TEST_P(SharedStoreTest, TwoProgramsNeverBothSaveOneNameInOneType) {
    OpenHere();
    New("风管管材", {"名称=同名"});
    CMaterialTypeItem* pType = m_manage->GetItemSetByType(CString(u"风管管材"));
    CMaterialLibItem* pNew = nullptr;
    pType->New(pNew);
    ASSERT_NE(pNew, nullptr);
    pType->Add(pNew);
    pNew->SetMaterialName(u"同名");
    EXPECT_EQ(SaveHere(), KES::eConflict) << Store().GetLastError();
    Store().Close();
    int named = 0;
    for (const auto& [guid, material] : Materials()) named += material.name == "同名" ? 1 : 0;
    EXPECT_EQ(named, 1);
}

// Eight programs, each a run of random additions, changes and deletions in random types
// through kesmaterial. Afterwards the store holds exactly what the accepted runs wrote, and
// a run was refused only when another changed the same material while it ran.
TEST_P(ServerStoreTest, EightProgramsEditingAtRandomLoseNothing) {
#ifdef KES_RELIABILITY_SANITIZED
    constexpr int kRunsEach = 40;
#else
    // With eight programs this makes 1600 random runs, against 320 in the shorter setting.
    constexpr int kRunsEach = 200;
#endif
    constexpr int kPrograms = 8;
    // One run as seen from outside. The moment of its save is not known, only that it lies between
    // start and end, so the checks after the joins reason with overlapping intervals.
    struct Logged {
        int program;
        std::string op;  // new, set, delete
        std::string guid;
        std::string type;
        std::string density;
        Clock::time_point start, end;
        bool accepted;
    };
    std::mutex lock;
    std::vector<Logged> log;
    // The programs pick their targets from this list; like log and unexpected, it is touched only
    // under lock while they run.
    std::vector<std::pair<std::string, std::string>> known;  // guid, type, of every new
    for (int i = 0; i < 16; ++i) {
        const std::string type = kTypes[static_cast<std::size_t>(i) % kTypes.size()];
        const std::string guid = New(type, {"密度=1"});
        known.emplace_back(guid, type);
        // Program -1 matches none of the threads, and both times lie before the first of them
        // starts.
        log.push_back({-1, "new", guid, type, "1", Clock::now(), Clock::now(), true});
    }
    std::vector<std::string> unexpected;
    std::vector<std::thread> programs;
    for (int p = 0; p < kPrograms; ++p) {
        programs.emplace_back([&, p] {
            // Fixed seeds, 17 for program 0 and 7936 for program 1, repeat the draws, but the
            // timing and so the contents of known still differ from run to run.
            std::mt19937 random(static_cast<unsigned>(p) * 7919u + 17u);
            for (int n = 0; n < kRunsEach; ++n) {
                const int pick = std::uniform_int_distribution<int>(0, 99)(random);
                // Starts at 2, so a density of 1 marks a material that still has its first value.
                const std::string density =
                    std::to_string(std::uniform_int_distribution<int>(2, 99999)(random));
                Logged entry{p, "", "", "", density, {}, {}, false};
                {
                    // Held only for the pick: keeping it during the run would make the programs
                    // take turns. Another program may therefore delete the picked material before
                    // this run reaches it.
                    const std::lock_guard<std::mutex> guard(lock);
                    const auto& [guid, type] = known[std::uniform_int_distribution<std::size_t>(
                        0, known.size() - 1)(random)];
                    entry.guid = guid;
                    entry.type = type;
                }
                std::vector<std::string> args;
                // Of 100 picks, 35 add, 45 change and 20 delete, so the store tends to grow.
                if (pick < 35) {
                    entry.op = "new";
                    entry.type = kTypes[std::uniform_int_distribution<std::size_t>(
                        0, kTypes.size() - 1)(random)];
                    args = {"new", entry.type, "密度=" + density};
                } else if (pick < 80) {
                    entry.op = "set";
                    args = {"set", entry.guid, "密度=" + density};
                } else {
                    entry.op = "delete";
                    args = {"delete", entry.guid};
                }
                // Both times are taken outside the run, so the interval is sure to contain its
                // save.
                entry.start = Clock::now();
                const RunResult run = Kesmaterial(m_store, args);
                entry.end = Clock::now();
                entry.accepted = run.exitCode == 0;
                // The two refusals a race can cause: the material was changed during the run, or
                // was already gone.
                const bool sameMaterial =
                    run.err.find("changed by another program meanwhile") != std::string::npos ||
                    run.err.find("no material has the GUID") != std::string::npos;
                const std::lock_guard<std::mutex> guard(lock);
                // The new GUID is made known and logged under one lock, so its "new" entry comes
                // before those of runs that picked it from the list.
                if (entry.op == "new" && entry.accepted) {
                    entry.guid = Trimmed(run.out);
                    known.emplace_back(entry.guid, entry.type);
                }
                // The last entry stays even when deleted, because the pick above needs a list that
                // is not empty; later runs on it are refused, and its logged deletion explains
                // that.
                if (entry.op == "delete" && entry.accepted && known.size() > 1) {
                    std::erase_if(known, [&](const auto& k) { return k.first == entry.guid; });
                }
                // An addition has no earlier version to conflict with, so a refused one is always
                // unexpected.
                if (!entry.accepted && !(entry.op != "new" && sameMaterial)) {
                    unexpected.push_back(entry.op + " " + entry.guid + ": " + run.err);
                }
                log.push_back(entry);
            }
        });
    }
    for (auto& program : programs) program.join();
    EXPECT_EQ(unexpected, std::vector<std::string>{});

    // Points into log, which no longer grows once the programs are joined, so the pointers stay
    // valid.
    std::map<std::string, std::vector<const Logged*>> byGuid;
    for (const Logged& entry : log) {
        if (entry.accepted) byGuid[entry.guid].push_back(&entry);
    }
    // A refusal needs a change of the same material by another program while it ran.
    int refused = 0;
    for (const Logged& entry : log) {
        if (entry.accepted) continue;
        ++refused;
        bool cause = false;
        // A refused GUID was picked from known and so has at least its accepted "new" here; the
        // lookup adds no empty list, which the max_element below could not handle.
        for (const Logged* other : byGuid[entry.guid]) {
            // Deleted before it ended (it may have picked the GUID before), or changed by
            // another program while it ran.
            cause = cause || (other->op == "delete" && other->start < entry.end) ||
                    (other->program != entry.program && other->op != "new" &&
                     other->end > entry.start && other->start < entry.end);
        }
        EXPECT_TRUE(cause) << entry.op << " " << entry.guid
                           << " was refused with no change of it meanwhile";
    }
    // The last accepted change of each material decides what the store holds; runs that
    // ended after that one began may have saved after it.
    const auto stored = Materials();
    for (const auto& [guid, changes] : byGuid) {
        const Logged* last =
            *std::max_element(changes.begin(), changes.end(),
                              [](const Logged* a, const Logged* b) { return a->end < b->end; });
        const auto found = stored.find(guid);
        bool matches = false;
        for (const Logged* candidate : changes) {
            // If the last change ran from 10 to 20, one that ended at 12 may have saved after it,
            // so its value is accepted too; one that ended at 10 or earlier cannot have.
            if (candidate != last && candidate->end <= last->start) continue;
            // An accepted deletion matches only a missing material, an addition or a change only a
            // stored one with its density.
            matches = matches ||
                      (candidate->op == "delete"
                           ? found == stored.end()
                           : found != stored.end() && found->second.density == candidate->density);
        }
        EXPECT_TRUE(matches) << guid << " holds "
                             << (found == stored.end() ? std::string("nothing")
                                                       : found->second.density)
                             << ", its last accepted change: " << last->op << " " << last->density;
        if (found != stored.end()) {
            // The first entry is the run that made the material, so this compares with the type it
            // was made under.
            EXPECT_EQ(found->second.type, changes.front()->type) << guid;
        }
    }
    std::map<std::string, std::set<std::string>> names;
    for (const auto& [guid, material] : stored) {
        // Each stored material must trace back to an accepted run, which catches one left behind
        // by a run that reported failure.
        EXPECT_EQ(byGuid.count(guid), 1u) << guid << " was never made";
        EXPECT_TRUE(names[material.type].insert(material.name).second)
            << "two materials named " << material.name << " in " << material.type;
    }
    // The number of runs includes the 16 materials made at the start.
    std::cout << "[ figures  ] " << log.size() << " runs, " << refused << " refused\n";
}

}  // namespace
}  // namespace reliability
