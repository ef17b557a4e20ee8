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
    // A slot for the material, free or new.
    std::uint32_t Take(CMaterialLibItem* pItem);
    // The material of the slot, null when it has none.
    CMaterialLibItem* ItemAt(std::uint32_t nSlot) const noexcept;
    // The handle of the slot's material now: never 0, never that of an earlier material.
    std::uint64_t HandleAt(std::uint32_t nSlot) const noexcept;
    // The slot's material has gone: its handle finds nothing from now on.
    void Release(std::uint32_t nSlot) noexcept;
    // The living material of the handle; null for 0, a released handle or one never given.
    CMaterialLibItem* Find(std::uint64_t nHandle) const noexcept;
    // How many materials have let go of their handles so far: while it stands, no material
    // that had a handle went, so none of their memory holds another material.
    std::uint64_t Released() const noexcept { return m_nReleased; }

private:
    struct Slot {
        CMaterialLibItem* pItem = nullptr;
        std::uint32_t nGeneration = 1;  // of the handle it holds or gives next; never 0
    };
    std::vector<Slot> m_slots;
    std::vector<std::uint32_t> m_free;  // slots without a material, to be used again
    std::uint64_t m_nReleased = 0;
};

}  // namespace kesmaterial::detail
