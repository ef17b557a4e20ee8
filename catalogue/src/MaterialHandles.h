#pragma once
// The handles of one type's materials, for whoever must name a material without holding its
// address (the library dialog's tree nodes): the pool hands a freed material's block to the
// next material made, so an address kept past its material would name another one.
//
// A handle is a slot and the slot's generation. The generation moves on when the material
// goes, so the handle then finds nothing; a slot whose generation would come round again is
// never used again. A type's materials are one thread's, as the type is: no lock.

#include <cstdint>
#include <vector>

class CMaterialLibItem;

namespace kesmaterial::detail {

class MaterialHandles {
public:
    // A new handle for the material; never 0, never one given before.
    std::uint64_t Issue(CMaterialLibItem* pItem);
    // The material has gone: its handle finds nothing from now on.
    void Retire(std::uint64_t nHandle) noexcept;
    // The living material of the handle; null for 0, a retired handle or one never issued.
    CMaterialLibItem* Find(std::uint64_t nHandle) const noexcept;

private:
    struct Slot {
        CMaterialLibItem* pItem = nullptr;
        std::uint32_t nGeneration = 1;  // of the handle it holds or gives next; never 0
    };
    std::vector<Slot> m_slots;
    std::vector<std::uint32_t> m_free;  // slots without a material, to be used again
};

}  // namespace kesmaterial::detail
