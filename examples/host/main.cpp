// A small host of the material library module: what an application that stays up all day
// does with it. It opens the store file (or makes one from the standard catalogue), builds a
// catalogue for a drop-down list, looks up a density, makes and saves a user material, and
// meets a failed save and another program's save as a host should.
//
//   kes_example_host STORE [--conflict]
//
// --conflict saves the store from a second process between building the catalogue and
// saving it, to show the conflict and the reload that follows.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

// Another program on the same file: opens it, adds a material, saves, ends.
void OtherProgramSaves(const std::string& path) {
    const pid_t child = fork();
    if (child == 0) {
        Store().Close();
        bool saved = Store().Open(path) == KES::eOk;
        if (saved) {
            CMaterialManage manage;
            saved = manage.Init() &&
                    NewDuctMaterial(manage, u"别的程序的材料", u"1000") != nullptr && manage.Save();
        }
        _exit(saved ? 0 : 1);
    }
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kes_example_host STORE [--conflict]\n");
        return 2;
    }
    const std::string path = argv[1];
    const bool bConflict = argc > 2 && std::string(argv[2]) == "--conflict";

    // 1. The store, once for the whole run.
    if (!OpenOrCreate(path)) return Fail("cannot open the store");

    // 2. A drop-down list: display names of the air-duct materials; a catalogue is built and
    //    dropped inside the call.
    CStringArray names;
    MaterialTool::GetMaterialName(u"管材", names, false);
    std::printf("duct materials: %d\n", names.GetSize());
    for (int i = 0; i < names.GetSize() && i < 3; ++i)
        std::printf("  %s\n", names[i].ToUtf8().c_str());

    // 3. A lookup by display name.
    CMaterialManage lookups;
    if (!lookups.Init()) return Fail("no catalogue in the store");
    if (names.GetSize() > 0) {
        std::printf("density of %s: %g\n", names[0].ToUtf8().c_str(),
                    lookups.GetDuctMaterialDensity(names[0]));
    }

    // 4. A new user material, saved. A save can fail (the file locked by another program,
    //    read-only, a full disk): nothing of it is then in the store, the catalogue keeps it
    //    and a later Save may try again; a host that gives up simply drops the catalogue.
    CMaterialManage editing;
    if (!editing.Init()) return Fail("no catalogue in the store");
    if (NewDuctMaterial(editing, u"示例钢板", u"7900") == nullptr)
        return Fail("cannot make a material");
    if (bConflict) OtherProgramSaves(path);
    if (!editing.Save()) {
        if (Store().GetLastStatus() != KES::eConflict) return Fail("save failed");
        // 5. Another program saved first. Read its work and build again: the catalogue
        //    built before is stale (its Save is refused) and is dropped.
        std::printf("conflict: %s\n", Store().GetLastError().c_str());
        if (Store().Reload() != KES::eOk) return Fail("cannot reload the store");
        std::printf("stale after reload: %s\n", editing.IsStale() ? "yes" : "no");
        if (!editing.Init()) return Fail("no catalogue in the store");
        if (NewDuctMaterial(editing, u"示例钢板", u"7900") == nullptr)
            return Fail("cannot make a material");
        if (!editing.Save()) return Fail("save failed");
    }
    std::printf("saved: %s\n", Store().GetLastStatus() == KES::eOk ? "yes" : "no");

    // The lookup catalogue was built before the save: stale now, but it still answers from
    // what it holds. A fresh one sees the new material.
    std::printf("lookups stale: %s\n", lookups.IsStale() ? "yes" : "no");
    names.RemoveAll();
    MaterialTool::GetMaterialName(u"管材", names, false);
    bool bFound = false;
    for (const CString& name : names) bFound = bFound || name == CString(u"示例钢板(用户)");
    std::printf("new material listed: %s\n", bFound ? "yes" : "no");

    Store().Close();
    return bFound ? 0 : 1;
}
