// A small host of the material library module: what an application that stays up all day
// does with it. It opens the store file (or makes one from the standard catalogue), builds a
// catalogue for a drop-down list, looks up a density, makes and saves a user material, meets
// a failed save and other programs' saves as a host should, and keeps a drop-down list
// following what other programs save.
//
//   kes_example_host STORE [--others]
//
// --others lets a second process save the store while this one works: first another
// material (both saves land), then the very material this one changed (a conflict, and the
// reload that follows), then a new material that the drop-down list shows by itself.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialLibPropVal.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/MaterialTool.h"

namespace {

CKesDPMManager& Store() { return *CKesDPMManager::GetKesDPMManager(); }

int Fail(const char* what) {
    std::fprintf(stderr, "%s: %s\n", what, Store().GetLastError().c_str());
    return 1;
}

// The standard catalogue as the package installs it (share/kesmaterial/standard-catalogue.json).
std::string StandardCatalogue() {
    std::ifstream in(STANDARD_CATALOGUE, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Opens the store, or makes it from the standard catalogue when the file is not there.
bool OpenOrCreate(const std::string& path) {
    // No store at the path is eNotFound (no stat() needed); anything else is a failure.
    const KES::ErrorStatus opened = Store().Open(path);
    if (opened != KES::eNotFound) return opened == KES::eOk;
    return Store().Create(path) == KES::eOk &&
           Store().LoadDocument(StandardCatalogue()) == KES::eOk && Store().SaveWork() == KES::eOk;
}

// A user material in the catalogue's air-duct type; not saved yet.
CMaterialLibItem* NewDuctMaterial(CMaterialManage& manage, const CString& name,
                                  const CString& density) {
    CMaterialTypeItem* pDuct = manage.GetDuctWindSet();
    if (pDuct == nullptr) return nullptr;
    CMaterialLibItem* pItem = nullptr;
    pDuct->New(pItem);  // null, with the store's status set, when it cannot
    if (pItem == nullptr) return nullptr;
    // Save refuses a second material of one name in a type: a name taken gets a number.
    CString unique = name;
    for (int n = 2; pDuct->IsNameExist(unique, nullptr); ++n)
        unique = name + CString::FromUtf8(std::to_string(n));
    pItem->SetMaterialName(unique);
    if (CMaterialLibPropVal* pName = pItem->GetPropW(CString(u"名称"))) pName->SetPropVal(unique);
    if (CMaterialLibPropVal* pDensity = pItem->GetPropW(CString(u"密度")))
        pDensity->SetPropVal(density);
    if (!pDuct->Add(pItem)) {  // the type owns it from here on
        delete pItem;          // refused: still ours
        return nullptr;
    }
    return pItem;
}

// Another program on the same file: opens it, runs `work` on a catalogue, saves, ends.
template <typename Work>
void OtherProgramSaves(const std::string& path, Work work) {
    const pid_t child = fork();
    if (child == 0) {
        Store().Close();
        bool saved = Store().Open(path) == KES::eOk;
        if (saved) {
            CMaterialManage manage;
            saved = manage.Init() && work(manage) && manage.Save();
        }
        _exit(saved ? 0 : 1);
    }
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
}

// The user material of that name in the air-duct type.
CMaterialLibItem* DuctMaterialNamed(CMaterialManage& manage, const CString& name) {
    CMaterialTypeItem* pDuct = manage.GetDuctWindSet();
    for (int i = 0; pDuct != nullptr && i < pDuct->GetCountUser(); ++i) {
        if (pDuct->GetItemUser(i)->GetMaterialName() == name) return pDuct->GetItemUser(i);
    }
    return nullptr;
}

bool SetDensity(CMaterialLibItem* pItem, const CString& density) {
    CMaterialLibPropVal* pDensity = pItem != nullptr ? pItem->GetPropW(CString(u"密度")) : nullptr;
    if (pDensity == nullptr) return false;
    pDensity->SetPropVal(density);
    return true;
}

// A drop-down list of air-duct materials that follows other programs' saves. A host calls
// Follow from its UI thread's timer: the store looks at most every few hundred ms, and the
// count of saves it took in tells when the list must be filled again.
class DuctDropDown {
public:
    void Fill() {
        m_names.RemoveAll();
        MaterialTool::GetMaterialName(u"管材", m_names, false);
        m_nSeen = Store().GetOtherSavesTaken();
    }
    // True when it filled the list again.
    bool Follow() {
        Store().CheckOtherSaves();
        if (Store().GetOtherSavesTaken() == m_nSeen) return false;
        Fill();
        return true;
    }
    bool Lists(const CString& name) const {
        for (const CString& shown : m_names) {
            if (shown == name) return true;
        }
        return false;
    }
    const CStringArray& Names() const { return m_names; }

private:
    CStringArray m_names;
    std::uint64_t m_nSeen = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kes_example_host STORE [--others]\n");
        return 2;
    }
    const std::string path = argv[1];
    const bool bOthers = argc > 2 && std::string(argv[2]) == "--others";

    // 1. The store, once for the whole run.
    if (!OpenOrCreate(path)) return Fail("cannot open the store");

    // 2. A drop-down list: display names of the air-duct materials; a catalogue is built and
    //    dropped inside the call.
    DuctDropDown dropDown;
    dropDown.Fill();
    std::printf("duct materials: %d\n", dropDown.Names().GetSize());
    for (int i = 0; i < dropDown.Names().GetSize() && i < 3; ++i)
        std::printf("  %s\n", dropDown.Names()[i].ToUtf8().c_str());

    // 3. A lookup by display name.
    CMaterialManage lookups;
    if (!lookups.Init()) return Fail("no catalogue in the store");
    if (dropDown.Names().GetSize() > 0) {
        std::printf("density of %s: %g\n", dropDown.Names()[0].ToUtf8().c_str(),
                    lookups.GetDuctMaterialDensity(dropDown.Names()[0]));
    }

    // 4. A new user material, saved. A save can fail (the file locked by another program,
    //    read-only, a full disk): nothing of it is then in the store, the catalogue keeps it
    //    and a later Save may try again; a host that gives up simply drops the catalogue.
    //    Another program's save of other materials meanwhile is no hindrance: both land.
    CMaterialManage editing;
    if (!editing.Init()) return Fail("no catalogue in the store");
    CMaterialLibItem* pMine = NewDuctMaterial(editing, u"示例钢板", u"7900");
    if (pMine == nullptr) return Fail("cannot make a material");
    const CString strMine = pMine->GetMaterialName();
    if (bOthers) {
        OtherProgramSaves(path, [](CMaterialManage& manage) {
            return NewDuctMaterial(manage, u"别的程序的材料", u"1000") != nullptr;
        });
    }
    if (!editing.Save()) return Fail("save failed");
    std::printf("saved: %s\n", Store().GetLastStatus() == KES::eOk ? "yes" : "no");

    // 5. A change of a material that another program changed too since this one read it is
    //    refused with eConflict. Read its work and build again: the catalogue built before
    //    is stale (its Save is refused) and is dropped.
    if (!SetDensity(DuctMaterialNamed(editing, strMine), u"7950")) return Fail("no material");
    if (bOthers) {
        OtherProgramSaves(path, [&strMine](CMaterialManage& manage) {
            return SetDensity(DuctMaterialNamed(manage, strMine), u"8000");
        });
    }
    if (!editing.Save()) {
        if (Store().GetLastStatus() != KES::eConflict) return Fail("save failed");
        std::printf("conflict: %s\n", Store().GetLastError().c_str());
        if (Store().Reload() != KES::eOk) return Fail("cannot reload the store");
        std::printf("stale after reload: %s\n", editing.IsStale() ? "yes" : "no");
        if (!editing.Init()) return Fail("no catalogue in the store");
        if (!SetDensity(DuctMaterialNamed(editing, strMine), u"7950")) return Fail("no material");
        if (!editing.Save()) return Fail("save failed");
    }

    // The lookup catalogue was built before the saves: stale now, but it still answers from
    // what it holds. The drop-down list, filled again, shows the new material.
    std::printf("lookups stale: %s\n", lookups.IsStale() ? "yes" : "no");
    dropDown.Fill();
    const bool bFound = dropDown.Lists(strMine + u"(用户)");
    std::printf("new material listed: %s\n", bFound ? "yes" : "no");

    // 6. Another program adds a material while this one has no unsaved work: the store takes
    //    it in by itself, and the drop-down list that follows shows it within a second.
    if (bOthers) {
        OtherProgramSaves(path, [](CMaterialManage& manage) {
            return NewDuctMaterial(manage, u"同事的材料", u"1200") != nullptr;
        });
        bool bFollowed = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!bFollowed && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the host's timer
            bFollowed = dropDown.Follow() && dropDown.Lists(u"同事的材料(用户)");
        }
        std::printf("drop-down followed: %s\n", bFollowed ? "yes" : "no");
        if (!bFollowed) return 1;
    }

    Store().Close();
    return bFound ? 0 : 1;
}
