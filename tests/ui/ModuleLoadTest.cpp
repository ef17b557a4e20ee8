// Loading the module's shared library, as a host does, initialises its extension-module
// record and puts it into the chain of extension libraries, so that its dialogs and bitmaps
// are found; unloading terminates the record and takes it out again. This program does not
// link the module, so that dlopen and dlclose really load and unload it. Like a host, it
// links the catalogue: loaded by the module instead, the catalogue and the store (which the
// loader never unloads) would bind to the module and keep it loaded.

#include <dlfcn.h>

#include <string>

#include <gtest/gtest.h>

#include "kes/resources/ResourceIds.h"
#include "kes/ui/ModuleState.h"
#include "kes/ui/Resources.h"
#include "kesmaterial/CMaterialManage.h"
#include "kes/ui/GlobalWinTypes.h"

namespace {

// kesmaterial::module::ExtensionModule(), the module's record.
using RecordAccessor = const AFX_EXTENSION_MODULE& (*)();
constexpr const char* kRecordSymbol = "_ZN11kesmaterial6module15ExtensionModuleEv";

int ChainLength() {
    int n = 0;
    for (const CDynLinkLibrary* lib = AfxGetModuleState()->m_pFirstLibrary; lib != nullptr;
         lib = lib->m_pNextDLL) {
        ++n;
    }
    return n;
}

TEST(ModuleLoadTest, LoadingRegistersTheModuleAndUnloadingTerminatesIt) {
    // The host's own catalogue (there is no store here), alive while the module comes and
    // goes.
    CMaterialManage hostCatalogue;
    EXPECT_FALSE(hostCatalogue.Init());
    ASSERT_EQ(AfxGetResourceHandle(), nullptr);
    ASSERT_EQ(ChainLength(), 0);
    ASSERT_EQ(kes::ui::FindDialogTemplate(IDD_PIPELIB_MANAGE), nullptr);

    // Twice: a second load after an unload registers again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        void* library = dlopen(KES_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();

        ASSERT_EQ(ChainLength(), 1);
        const CDynLinkLibrary* entry = AfxGetModuleState()->m_pFirstLibrary;
        ASSERT_NE(entry->m_hModule, nullptr);
        EXPECT_EQ(std::string(entry->m_hModule->moduleName), "kesmaterial");
        EXPECT_EQ(entry->m_hResource, entry->m_hModule);
        EXPECT_FALSE(entry->m_bSystem);

        auto* record = reinterpret_cast<RecordAccessor>(dlsym(library, kRecordSymbol));
        ASSERT_NE(record, nullptr) << dlerror();
        EXPECT_TRUE(record().bInitialized);
        EXPECT_EQ(record().hModule, entry->m_hModule);
        EXPECT_EQ(record().hResource, entry->m_hModule);

        // Found through the chain while no resource handle is current.
        for (const UINT id : {IDD_PIPELIB_MANAGE, IDD_PIPELIB_PROPEDIT, IDD_PAGE_PIPELIB_PROP}) {
            EXPECT_NE(kes::ui::FindDialogTemplate(id), nullptr) << id;
        }
        for (const UINT id : {IDB_PIPELIB_TOOLBAR, IDB_PIPELIB_TREE}) {
            EXPECT_NE(kes::ui::FindBitmapResource(id), nullptr) << id;
        }
        EXPECT_EQ(AfxGetResourceHandle(), nullptr);

        ASSERT_EQ(dlclose(library), 0) << dlerror();
        EXPECT_EQ(dlopen(KES_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr)
            << "the library stayed loaded";
        EXPECT_EQ(ChainLength(), 0);
        EXPECT_EQ(kes::ui::FindDialogTemplate(IDD_PIPELIB_MANAGE), nullptr);
    }
}

}  // namespace
