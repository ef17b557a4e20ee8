// kesmaterial_host STORE: what a host does with the installed libraries. Makes a new store
// at STORE from the standard catalogue, builds a catalogue over it, adds a user material
// and saves it, reads it back through a second catalogue, and (with the dialogs) holds the
// entry points' tool. Prints one line of what it found; exits 1 at the first thing that
// does not hold.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kes/CString.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/Version.h"
#ifdef HOST_WITH_DIALOGS
#include "kesmaterial/ui/CManageMaterialTool.h"
#endif
#ifdef HOST_WITH_EXCHANGE
#include "kesmaterial/exchange/CsvTable.h"
#endif

namespace {

bool Check(bool condition, const char* what) {
    if (!condition) std::fprintf(stderr, "kesmaterial_host: %s\n", what);
    return condition;
}

std::string ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kesmaterial_host STORE\n");
        return 2;
    }
    // The library it runs with is the one its headers belong to.
    if (!Check(std::string(kesmaterial::Version()) == KESMATERIAL_VERSION_STRING &&
                   kesmaterial::VersionNumber() == KESMATERIAL_VERSION,
               "the library's version is not the headers'")) {
        return 1;
    }
    CKesDPMManager* store = CKesDPMManager::GetKesDPMManager();
    const std::string document = ReadFile(STANDARD_CATALOGUE);
    if (!Check(!document.empty(), "the installed standard catalogue is missing") ||
        !Check(store->Create(argv[1]) == KES::eOk, "cannot make the store") ||
        !Check(store->LoadDocument(document) == KES::eOk, "the standard catalogue is refused") ||
        !Check(store->SaveWork() == KES::eOk, "the new store is not saved")) {
        return 1;
    }

    CString guid;
    {
        CMaterialManage catalogue;
        if (!Check(catalogue.Init(), "no catalogue in the new store") ||
            !Check(catalogue.GetCount() == 4, "not the four material types") ||
            !Check(catalogue.GetDuctMaterialDensity(u"镀锌钢板(系统)") == 7850.0,
                   "wrong density of galvanised steel")) {
            return 1;
        }
        CMaterialTypeItem* duct = catalogue.GetDuctWindSet();
        CMaterialLibItem* material = nullptr;
        duct->New(material);
        if (!Check(material != nullptr, "no new material")) return 1;
        if (!Check(duct->Add(material), "the new material is refused")) return 1;
        guid = material->GetGUID();
        if (!Check(catalogue.Save(), "the new material is not saved")) return 1;
    }
    CMaterialManage reread;
    if (!Check(reread.Init(), "the saved store has no catalogue") ||
        !Check(reread.GetDuctWindSet()->GetItem(guid) != nullptr, "the saved material is lost")) {
        return 1;
    }
#ifdef HOST_WITH_EXCHANGE
    std::vector<kesmaterial::exchange::CsvRow> rows;
    std::string csvError;
    if (!Check(kesmaterial::exchange::ReadCsv(kesmaterial::exchange::WriteCsv({{"名称", "a,b"}}),
                                              rows, csvError) &&
                   rows.size() == 1 && rows[0].size() == 2 && rows[0][1] == "a,b",
               "the exchange library does not read back its own CSV")) {
        return 1;
    }
#endif
#ifdef HOST_WITH_DIALOGS
    CManageMaterialTool tool;
    if (!Check(tool.m_arrOldName.GetSize() == 0, "the entry points' tool starts with edits")) {
        return 1;
    }
#endif
    std::printf("kesmaterial_host %s (library %s): %d types, %d user material(s) of %s\n",
                KESMATERIAL_VERSION_STRING, kesmaterial::Version(), reread.GetCount(),
                reread.GetDuctWindSet()->GetCountUser(),
                reread.GetDuctWindSet()->GetTypeName().ToUtf8().c_str());
    return 0;
}
