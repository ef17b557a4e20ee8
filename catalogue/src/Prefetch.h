#pragma once
// Asking the processor for memory ahead of its use, in the three loops of the catalogue that
// measurably wait on it: the destruction of a list of materials, the save's pass over the
// user list and a search's match over every material (figure (h)). Materials, their records and
// their value blocks lie apart in memory, and each is touched once there. Figures in
// bench/README.md ("Speed tricks"); where a loop showed no gain (the load at Init) it asks for
// nothing.

#include <cstddef>
#include <cstdint>

namespace kesmaterial::detail {

// How many materials ahead the loops ask: the material itself at twice the distance, what
// it points to at the distance, so that the pointer is in cache when it is read. The
// distances are those the figures were measured with.
inline constexpr std::size_t kDestroyPrefetchAhead = 8;
inline constexpr std::size_t kSavePrefetchAhead = 16;
inline constexpr std::size_t kMatchPrefetchAhead = 16;

inline void PrefetchLine(const void* p) noexcept { __builtin_prefetch(p, 1); }

// Every cache line of the object at `p`, `size` bytes long, for writing: a material is
// 160 bytes and, from the pool, 16-byte aligned, so it spans three or four lines.
inline void PrefetchObject(const void* p, std::size_t size) noexcept {
    constexpr std::uintptr_t kLine = 64;
    const auto begin = reinterpret_cast<std::uintptr_t>(p);
    for (std::uintptr_t line = begin & ~(kLine - 1); line < begin + size; line += kLine) {
        PrefetchLine(reinterpret_cast<const void*>(line));
    }
}

}  // namespace kesmaterial::detail
