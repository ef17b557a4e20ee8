#pragma once
// Memory for the catalogue's materials. A catalogue is built for every drop-down list of
// the host and holds one material per record, so their allocation and release are a large
// part of building one. Blocks of one size come from large chunks and, once freed, are
// reused by the next material of the same thread; a thread that ends gives its free blocks
// to the others. The chunks stay until the process ends.
// Under AddressSanitizer every block is an allocation of its own, so that a use after free
// is still caught.

#include <cstddef>

namespace kesmaterial::detail {

// `size` is the same in every call: that of CMaterialLibItem.
void* AllocateMaterial(std::size_t size);
void FreeMaterial(void* block, std::size_t size) noexcept;

}  // namespace kesmaterial::detail
