// A host whose thread pool trims itself starts and ends threads all day; each of them may ask
// a lookup. What the catalogue keeps for a thread must go when the thread does.

#include <malloc.h>

#include <cstddef>
#include <thread>

#include <gtest/gtest.h>

#include "kes/StandardCatalogue.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/MaterialTool.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KES_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KES_OWN_ALLOCATOR 1
#endif
#endif

namespace {

// Bytes the C heap has handed out and not had back, mapped blocks included.
std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void LookupOnAThreadOfItsOwn() {
    std::thread([] {
        CStringArray names;
        MaterialTool::GetMaterialName(u"管材", names, false);
        ASSERT_GT(names.GetSize(), 0);
    }).join();
}

TEST(ThreadMemory, ShortLivedThreadsDoingLookupsLeaveNothingBehind) {
#ifdef KES_OWN_ALLOCATOR
    // The sanitizers replace the C heap (its figures say nothing) and switch the material
    // pool off: every material is then an allocation of its own.
    GTEST_SKIP() << "the sanitizers' allocator replaces the heap this test measures";
#endif
    CKesDPMManager& store = *CKesDPMManager::GetKesDPMManager();
    store.OpenInMemory();
    ASSERT_EQ(store.LoadDocument(std::string(StandardCatalogueDocument())), KES::eOk);
    // The first threads make what every later one reuses (the malloc arenas, the pool's
    // first chunks).
    for (int i = 0; i < 20; ++i) LookupOnAThreadOfItsOwn();
    const std::size_t before = HeapInUse();

    constexpr int kThreads = 600;
    for (int i = 0; i < kThreads; ++i) LookupOnAThreadOfItsOwn();

    const std::size_t after = HeapInUse();
    const std::size_t grown = after > before ? after - before : 0;
    EXPECT_LT(grown, std::size_t{8} << 20)
        << kThreads << " threads grew the heap by " << grown << " bytes";
    store.Close();
}

}  // namespace
