// Seeded random sequences of what a host does over a real store file (catalogues built and
// kept, new, edit, delete, saves of which some fail, destroy, cancel, discard, reload,
// Close/Open, another program adding or renaming a material), checked after every step
// against a plain model of what the file and the process's store must hold: nothing lost,
// nothing revived, nothing half saved. Another program's save is taken in by the next
// catalogue built while no catalogue holds edits; with edits, this program's save lands on
// top of it unless it touches a material the other renamed. A failing sequence prints its seed and
// its steps; KES_MODEL_SEED=N runs that one alone.

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include "CatalogueFixture.h"
#include "kes/testing/OtherSaves.h"
#include "kes/testing/StoreProbe.h"

namespace catalogue_test {
namespace {

using kes::testing::OtherSavesAtEveryLook;
using kes::testing::StoreProbe;

#if defined(__SANITIZE_ADDRESS__)
// Mirrors each random operation in a model with three levels: m_file for the file, m_store for the
// store in this process, and one view per living catalogue. Step does a real operation and changes
// the matching levels by hand; Check then compares them with the real thing. m_nVersion ties the
// levels together: it goes up with an open, a reload or a save that writes, and a catalogue whose
// own number differs counts as stale. RunSequence makes the file, repeats Step and Check, and
// finally reads the file once more.
constexpr int kSequences = 150;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kSequences = 150;
#else
constexpr int kSequences = 1000;
#endif
#else
constexpr int kSequences = 1000;
#endif
constexpr int kSteps = 12;

// Per type, the GUID of every user material and its name.
using Materials = std::map<std::string, std::map<std::string, std::string>>;

// Index 0 must stay the air-duct type, because the other program adds its material there and Step
// looks for it under kTypes[0].
const char* const kTypes[] = {"风管管材", "保温材料"};

// The user materials u1, u2 and w1 must match the literal m_file in RunSequence; the system ones
// are not modelled.
json StartDocument() {
    return Catalogue(
        {DuctSystem({DuctRecord("s1", "镀锌钢板")}),
         Definition("保温材料", {Property(12, "名称", "Name")}, {11},
                    {Serial(11, "k1", {{12, "岩棉"}})})},
        {Definition("风管管材", {}, {}, {DuctRecord("u1", "甲"), DuctRecord("u2", "乙")}),
         Definition("保温材料", {}, {}, {Serial(11, "w1", {{12, "我的棉"}})})});
}

// The user materials' GUIDs per type as the file holds them, read as another program would.
std::map<std::string, std::set<std::string>> GuidsInFile(const std::string& path) {
    std::map<std::string, std::set<std::string>> guids;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite hands out a handle even when opening fails, so it is closed on this path too.
        sqlite3_close(db);
        ADD_FAILURE() << "cannot read " << path;
        return guids;
    }
    sqlite3_stmt* rows = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT d.name, s.guid FROM serials s JOIN dpds d ON s.dpd = d.key "
                       "JOIN libraries l ON d.library = l.key WHERE l.name = 'User'",
                       -1, &rows, nullptr);
    while (rows != nullptr && sqlite3_step(rows) == SQLITE_ROW) {
        guids[reinterpret_cast<const char*>(sqlite3_column_text(rows, 0))].insert(
            reinterpret_cast<const char*>(sqlite3_column_text(rows, 1)));
    }
    // The statement has to go before the connection, since sqlite3_close refuses while one is
    // still open.
    sqlite3_finalize(rows);
    sqlite3_close(db);
    return guids;
}

// A type without materials gets no key, just as GuidsInFile makes a key only for a row it reads.
// After w1 is deleted, both maps hold 风管管材 alone and still compare equal.
std::map<std::string, std::set<std::string>> GuidsOf(const Materials& materials) {
    std::map<std::string, std::set<std::string>> guids;
    for (const auto& [type, byGuid] : materials) {
        for (const auto& entry : byGuid) guids[type].insert(entry.first);  // no entry when empty
    }
    return guids;
}

// What a catalogue shows of the user materials.
Materials MaterialsOf(CMaterialManage& manage) {
    Materials materials;
    for (const char* type : kTypes) {
        CMaterialTypeItem* pType = manage.GetItemSetByType(CString::FromUtf8(type));
        // Makes the key even for a missing or empty type, because the model's maps keep both types
        // after their last material is erased.
        materials[type];
        if (pType == nullptr) continue;
        for (int i = 0; i < pType->GetCountUser(); ++i) {
            CMaterialLibItem* pItem = pType->GetItemUser(i);
            materials[type][pItem->GetGUID().ToUtf8()] = pItem->GetMaterialName().ToUtf8();
        }
    }
    return materials;
}

int OtherProgramAddsAMaterial(const std::string& path) {
    if (CKesDPMManager::GetKesDPMManager()->Open(path) != KES::eOk) return 1;
    CMaterialManage manage;
    if (!manage.Init()) return 2;
    CMaterialLibItem* pItem = nullptr;
    manage.GetDuctWindSet()->New(pItem);
    if (pItem == nullptr) return 3;
    // Named after its GUID: each run's material has a name of its own, as Save wants.
    const CString name = CString(u"别人的") + pItem->GetGUID();
    pItem->SetMaterialName(name);
    pItem->GetPropW(CString(u"名称"))->SetPropVal(name);
    manage.GetDuctWindSet()->Add(pItem);
    return manage.Save() ? 0 : 4;
}

// Renames the air-duct user material of the smallest GUID, as the model can tell; 0 on
// success, 5 when the type has none.
int OtherProgramRenamesAMaterial(const std::string& path) {
    if (CKesDPMManager::GetKesDPMManager()->Open(path) != KES::eOk) return 1;
    CMaterialManage manage;
    if (!manage.Init()) return 2;
    CMaterialTypeItem* pDuct = manage.GetDuctWindSet();
    CMaterialLibItem* pItem = nullptr;
    for (int i = 0; i < pDuct->GetCountUser(); ++i) {
        CMaterialLibItem* pCandidate = pDuct->GetItemUser(i);
        if (pItem == nullptr || pCandidate->GetGUID().ToUtf8() < pItem->GetGUID().ToUtf8())
            pItem = pCandidate;
    }
    if (pItem == nullptr) return 5;
    const CString name = pItem->GetMaterialName() + u"他改";  // another name at every run
    pItem->SetMaterialName(name);
    pItem->GetPropW(CString(u"名称"))->SetPropVal(name);
    return manage.Save() ? 0 : 4;
}

class HostModel : public CatalogueFixture {
protected:
    struct Catalogue {
        std::unique_ptr<CMaterialManage> manage;
        Materials view;       // what it shows, with its edits
        int version = 0;      // the store's state it was built on or last saved
        bool edited = false;  // edits since it was built or last saved
    };

    // Also cleans up after a sequence that an ASSERT ended early, which leaves its file behind.
    void TearDown() override {
        m_catalogues.clear();
        CatalogueFixture::TearDown();
        StoreProbe::Reset();
        if (!m_path.empty()) std::filesystem::remove(m_path);
    }

    void Open() {
        ASSERT_EQ(Store()->Open(m_path), KES::eOk) << Store()->GetLastError();
        ASSERT_TRUE(StoreProbe::Attach());
        ReadFile();
    }
    // The process's store holds what the file holds.
    void ReadFile() {
        m_store = m_file;
        m_bFileAhead = false;
        m_theirs.clear();
        ++m_nVersion;
    }
    // A catalogue is built: the store takes the other program's saves in first, unless a
    // catalogue holds edits.
    void BeforeInit() {
        bool bEdits = false;
        for (const Catalogue& cat : m_catalogues) bEdits = bEdits || cat.edited;
        if (m_bFileAhead && !bEdits) ReadFile();
    }

    void Note(const std::string& step) { m_steps << step << "; "; }

    void Step(std::mt19937& random);
    void Check();
    void RunSequence(unsigned seed);

    std::string m_path;
    std::vector<Catalogue> m_catalogues;
    Materials m_file;                // what the file must hold
    Materials m_store;               // what the process's store must hold
    bool m_bFileAhead = false;       // another program saved since the store read the file
    std::set<std::string> m_theirs;  // the materials it renamed since
    int m_nVersion = 0;
    // Numbers the names so that an edit always changes the view; starting again at 0 per sequence
    // lets a seed replay the same names.
    int m_nNames = 0;
    std::ostringstream m_steps;
};

void HostModel::Step(std::mt19937& random) {
    const auto pick = [&](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    const int what = std::uniform_int_distribution<int>(0, 99)(random);
    const bool bAny = !m_catalogues.empty();
    const std::size_t c = bAny ? pick(m_catalogues.size()) : 0;
    const char* type = kTypes[pick(2)];
    CMaterialTypeItem* pType =
        bAny ? m_catalogues[c].manage->GetItemSetByType(CString::FromUtf8(type)) : nullptr;

    if (!bAny || what < 12) {
        if (m_catalogues.size() >= 3) return;
        Note("build");
        BeforeInit();
        Catalogue built{std::make_unique<CMaterialManage>(), {}, m_nVersion};
        ASSERT_TRUE(built.manage->Init());
        built.view = m_store;
        EXPECT_EQ(MaterialsOf(*built.manage), m_store) << "a new catalogue shows the store";
        m_catalogues.push_back(std::move(built));
    } else if (what < 30) {
        Note("new " + std::to_string(c) + " " + type);
        CMaterialLibItem* pItem = nullptr;
        pType->New(pItem);
        if (m_catalogues[c].version != m_nVersion) {
            EXPECT_EQ(pItem, nullptr) << "a stale catalogue makes nothing";
            return;
        }
        ASSERT_NE(pItem, nullptr);
        const std::string name = "新" + std::to_string(++m_nNames);
        pItem->SetMaterialName(CString::FromUtf8(name));
        pItem->GetPropW(CString(u"名称"))->SetPropVal(CString::FromUtf8(name));
        pType->Add(pItem);
        m_catalogues[c].view[type][pItem->GetGUID().ToUtf8()] = name;
        m_catalogues[c].edited = true;
    } else if (what < 42) {
        if (pType->GetCountUser() == 0) return;
        const int i = static_cast<int>(pick(static_cast<std::size_t>(pType->GetCountUser())));
        CMaterialLibItem* pItem = pType->GetItemUser(i);
        const std::string name = "改" + std::to_string(++m_nNames);
        Note("edit " + std::to_string(c) + " " + type + " " + std::to_string(i));
        pItem->SetMaterialName(CString::FromUtf8(name));
        pItem->GetPropW(CString(u"名称"))->SetPropVal(CString::FromUtf8(name));
        m_catalogues[c].view[type][pItem->GetGUID().ToUtf8()] = name;
        m_catalogues[c].edited = true;
    } else if (what < 52) {
        if (pType->GetCountUser() == 0) return;
        const int i = static_cast<int>(pick(static_cast<std::size_t>(pType->GetCountUser())));
        CMaterialLibItem* pItem = pType->GetItemUser(i);
        Note("delete " + std::to_string(c) + " " + type + " " + std::to_string(i));
        m_catalogues[c].view[type].erase(pItem->GetGUID().ToUtf8());
        m_catalogues[c].edited = true;
        pType->Delete(pItem);
    } else if (what < 72) {
        Catalogue& cat = m_catalogues[c];
        const bool bFail = pick(4) == 0;
        Note(std::string(bFail ? "failing " : "") + "save " + std::to_string(c));
        if (bFail) StoreProbe::FailWrites(KES::eBusy);
        const bool bSaved = cat.manage->Save();
        const bool bChanges = cat.view != m_store;
        // The materials this save writes: added, renamed or deleted since the store's state.
        std::set<std::string> touched;
        for (const char* t : kTypes) {
            const auto& mine = cat.view[t];
            const auto& stored = m_store[t];
            for (const auto& [guid, name] : mine) {
                const auto was = stored.find(guid);
                if (was == stored.end() || was->second != name) touched.insert(guid);
            }
            for (const auto& [guid, name] : stored) {
                if (mine.count(guid) == 0) touched.insert(guid);
            }
        }
        bool bOverTheirs = false;
        for (const std::string& guid : touched) bOverTheirs = bOverTheirs || m_theirs.count(guid);
        if (cat.version != m_nVersion) {
            EXPECT_FALSE(bSaved) << "a stale catalogue saves nothing";
            EXPECT_EQ(Store()->GetLastStatus(), KES::eStale);
        } else if (!bChanges) {
            EXPECT_TRUE(bSaved) << "nothing to write";
            cat.edited = false;
        } else if (bFail) {
            EXPECT_FALSE(bSaved);
            EXPECT_EQ(Store()->GetLastStatus(), KES::eBusy);
        } else if (bOverTheirs) {
            EXPECT_FALSE(bSaved) << "a material the other program renamed";
            EXPECT_EQ(Store()->GetLastStatus(), KES::eConflict);
        } else {
            EXPECT_TRUE(bSaved) << Store()->GetLastError();
            // On top of what the other program saved: the file has both, the store ours.
            for (const char* t : kTypes) {
                for (const auto& [guid, name] : m_store[t]) {
                    if (cat.view[t].count(guid) == 0) m_file[t].erase(guid);
                }
                for (const auto& [guid, name] : cat.view[t]) {
                    if (touched.count(guid) != 0) m_file[t][guid] = name;
                }
            }
            m_store = cat.view;
            cat.version = ++m_nVersion;
            cat.edited = false;
        }
        StoreProbe::Reset();
    } else if (what < 80) {
        Note("destroy " + std::to_string(c));
        m_catalogues.erase(m_catalogues.begin() + static_cast<std::ptrdiff_t>(c));
    } else if (what < 85) {
        // A dialog given up after a failed save: the store drops what is pending.
        Note("cancel " + std::to_string(c));
        m_catalogues.erase(m_catalogues.begin() + static_cast<std::ptrdiff_t>(c));
        ASSERT_EQ(Store()->DiscardWork(), KES::eOk);
    } else if (what < 91) {
        Note("reload");
        ASSERT_EQ(Store()->Reload(), KES::eOk) << Store()->GetLastError();
        ReadFile();
    } else if (what < 94) {
        Note("close+open");
        Store()->Close();
        Open();
    } else if (what < 97 || m_file[kTypes[0]].empty()) {
        Note("other program adds");
        auto before = GuidsInFile(m_path);
        ASSERT_EQ(kes::testing::RunAsOtherProgram(OtherProgramAddsAMaterial, m_path), 0);
        auto after = GuidsInFile(m_path);
        for (const std::string& guid : after[kTypes[0]]) {
            if (before[kTypes[0]].count(guid) == 0) m_file[kTypes[0]][guid] = "别人的" + guid;
        }
        m_bFileAhead = true;
    } else {
        Note("other program renames");
        ASSERT_EQ(kes::testing::RunAsOtherProgram(OtherProgramRenamesAMaterial, m_path), 0);
        const std::string renamed = m_file[kTypes[0]].begin()->first;  // the smallest GUID
        m_file[kTypes[0]][renamed] += "他改";
        m_theirs.insert(renamed);
        m_bFileAhead = true;
    }
}

void HostModel::Check() {
    EXPECT_EQ(GuidsInFile(m_path), GuidsOf(m_file)) << "the file";
    for (std::size_t c = 0; c < m_catalogues.size(); ++c) {
        const Catalogue& cat = m_catalogues[c];
        EXPECT_EQ(MaterialsOf(*cat.manage), cat.view) << "what catalogue " << c << " shows";
        EXPECT_EQ(cat.manage->IsStale(), cat.version != m_nVersion) << "catalogue " << c;
    }
    BeforeInit();
    CMaterialManage fresh;
    ASSERT_TRUE(fresh.Init());
    EXPECT_EQ(MaterialsOf(fresh), m_store) << "the process's store";
}

void HostModel::RunSequence(unsigned seed) {
    // Process id and counter together keep the paths of parallel runs and successive sequences
    // apart.
    static std::atomic<int> counter{0};
    m_path = ::testing::TempDir() + "model-" + std::to_string(::getpid()) + "-" +
             std::to_string(counter++) + ".kesdpm";
    std::filesystem::remove(m_path);
    ASSERT_EQ(Store()->Create(m_path), KES::eOk) << Store()->GetLastError();
    ASSERT_EQ(Store()->LoadDocument(StartDocument().dump()), KES::eOk);
    ASSERT_EQ(Store()->SaveWork(), KES::eOk);
    Store()->Close();
    m_catalogues.clear();
    m_steps.str("");
    m_nNames = 0;
    m_file = {{kTypes[0], {{"u1", "甲"}, {"u2", "乙"}}}, {kTypes[1], {{"w1", "我的棉"}}}};
    Open();

    std::mt19937 random(seed);
    // An ASSERT inside Step returns from Step only, so HasFailure is what stops the loop. Checking
    // on after a failure would compare against a model that no longer fits.
    for (int step = 0; step < kSteps && !HasFailure(); ++step) {
        Step(random);
        if (!HasFailure()) Check();
    }
    // At the end, the file read again holds the names too.
    m_catalogues.clear();
    Store()->Close();
    if (!HasFailure()) {
        Open();
        CMaterialManage reread;
        ASSERT_TRUE(reread.Init());
        EXPECT_EQ(MaterialsOf(reread), m_file) << "the file read again";
    }
    if (HasFailure()) {
        ADD_FAILURE() << "seed " << seed << " (KES_MODEL_SEED=" << seed << "): " << m_steps.str();
    }
    Store()->Close();
    std::filesystem::remove(m_path);
}

TEST_F(HostModel, RandomHostSequencesKeepTheFileAsTheModelSays) {
    const OtherSavesAtEveryLook everyLook;
    if (const char* only = std::getenv("KES_MODEL_SEED"); only != nullptr && *only != '\0') {
        RunSequence(static_cast<unsigned>(std::strtoul(only, nullptr, 10)));
        return;
    }
    for (int seed = 1; seed <= kSequences && !HasFailure(); ++seed)
        RunSequence(static_cast<unsigned>(seed));
}

}  // namespace
}  // namespace catalogue_test
