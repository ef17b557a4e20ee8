// Materials come from a pool of blocks that are reused once freed, also when a material is
// freed on another thread than the one that made it.

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kesmaterial/CMaterialLibItem.h"

namespace {

std::vector<CMaterialLibItem*> MakeNamed(int count, int first) {
    std::vector<CMaterialLibItem*> items;
    for (int i = 0; i < count; ++i) {
        auto* pItem = new CMaterialLibItem();
        CString name;
        name.Format(u"料%d", first + i);
        pItem->SetMaterialName(name);
        pItem->SetMaterialId(first + i);
        items.push_back(pItem);
    }
    return items;
}

void ExpectNamed(const std::vector<CMaterialLibItem*>& items, int first) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        CString name;
        name.Format(u"料%d", first + static_cast<int>(i));
        ASSERT_EQ(items[i]->GetMaterialName(), name);
        ASSERT_EQ(items[i]->GetMaterialId(), first + static_cast<int>(i));
    }
}

TEST(MaterialPool, BlocksAreReusedWithinAndAcrossThreads) {
    // More than one chunk of blocks, freed in a different order than made.
    std::vector<CMaterialLibItem*> first = MakeNamed(3000, 0);
    std::vector<CMaterialLibItem*> second = MakeNamed(3000, 10000);
    ExpectNamed(first, 0);
    for (std::size_t i = 0; i < first.size(); i += 2) delete first[i];
    std::vector<CMaterialLibItem*> refill = MakeNamed(1500, 20000);
    ExpectNamed(second, 10000);
    ExpectNamed(refill, 20000);

    // Made here, freed and made again on another thread, freed back here.
    std::vector<CMaterialLibItem*> made;
    std::thread other([&] {
        for (CMaterialLibItem* pItem : second) delete pItem;
        made = MakeNamed(4000, 30000);
    });
    other.join();
    ExpectNamed(made, 30000);
    ExpectNamed(refill, 20000);
    for (std::size_t i = 1; i < first.size(); i += 2) delete first[i];
    for (CMaterialLibItem* pItem : refill) delete pItem;
    for (CMaterialLibItem* pItem : made) delete pItem;
    std::vector<CMaterialLibItem*> last = MakeNamed(5000, 40000);
    ExpectNamed(last, 40000);
    for (CMaterialLibItem* pItem : last) delete pItem;
}

}  // namespace
