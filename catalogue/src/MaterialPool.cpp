#include "MaterialPool.h"

#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KES_MATERIAL_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KES_MATERIAL_POOL 0
#endif
#endif
#ifndef KES_MATERIAL_POOL
#define KES_MATERIAL_POOL 1
#endif

namespace kesmaterial::detail {

#if KES_MATERIAL_POOL
namespace {

constexpr std::size_t kBlocksPerChunk = 1024;

struct FreeBlock {
    FreeBlock* next;
};

// Every chunk ever made, so that they stay reachable (leak checkers see them as in use).
// Never destroyed: blocks may be freed during the process's exit.
std::vector<void*>& Chunks() {
    static auto* chunks = new std::vector<void*>();
    return *chunks;
}
std::mutex& ChunksMutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
}

struct ThreadPool {
    FreeBlock* free = nullptr;
};
thread_local ThreadPool t_pool;

std::size_t BlockSizeFor(std::size_t size) {
    const std::size_t align = alignof(std::max_align_t);
    return (size + align - 1) / align * align;
}

void Refill(ThreadPool& pool, std::size_t blockSize) {
    void* chunk = ::operator new(blockSize* kBlocksPerChunk);
    {
        const std::lock_guard<std::mutex> lock(ChunksMutex());
        Chunks().push_back(chunk);
    }
    auto* bytes = static_cast<unsigned char*>(chunk);
    for (std::size_t i = kBlocksPerChunk; i-- > 0;) {
        auto* block = reinterpret_cast<FreeBlock*>(bytes + i * blockSize);
        block->next = pool.free;
        pool.free = block;
    }
}

}  // namespace

void* AllocateMaterial(std::size_t size) {
    ThreadPool& pool = t_pool;
    if (pool.free == nullptr) Refill(pool, BlockSizeFor(size));
    FreeBlock* block = pool.free;
    pool.free = block->next;
    return block;
}

void FreeMaterial(void* block, std::size_t) noexcept {
    if (block == nullptr) return;
    // A block freed on another thread than the one that made it joins this thread's list:
    // the chunks never go, so it stays good memory there.
    ThreadPool& pool = t_pool;
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = pool.free;
    pool.free = freed;
}

#else

void* AllocateMaterial(std::size_t size) { return ::operator new(size); }
void FreeMaterial(void* block, std::size_t) noexcept { ::operator delete(block); }

#endif

}  // namespace kesmaterial::detail
