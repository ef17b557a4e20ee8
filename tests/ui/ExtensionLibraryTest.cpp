// A module library that links the shipping platform library registers its resources in the
// process's chain when it is loaded and leaves the chain when it is unloaded: a program of its
// own on the shared libraries, as a host loads a module.

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "kes/CString.h"
#include "kes/ui/ModuleState.h"
#include "kes/ui/Resources.h"

namespace {

// Loading a module library plays process attach: its resources join the chain; unloading
// plays process detach.
TEST(ExtensionLibraryTest, LoadingAndUnloadingAModuleLibraryRegistersItsResources) {
    CScopedResourceHandle none(nullptr);
    ASSERT_EQ(kes::ui::FindDialogTemplate(950), nullptr);
    void* library = dlopen(KES_TEST_EXTENSION_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const kes::ui::DialogTemplate* tpl = kes::ui::FindDialogTemplate(950);
    ASSERT_NE(tpl, nullptr);
    EXPECT_EQ(CString(tpl->caption), CString(u"扩展"));
    ASSERT_NE(AfxGetModuleState()->m_pFirstLibrary, nullptr);
    EXPECT_EQ(AfxGetModuleState()->m_pFirstLibrary->m_hResource->FindDialog(950), tpl);
    EXPECT_EQ(dlclose(library), 0);
    EXPECT_EQ(kes::ui::FindDialogTemplate(950), nullptr);
    EXPECT_EQ(AfxGetModuleState()->m_pFirstLibrary, nullptr);
}

}  // namespace
