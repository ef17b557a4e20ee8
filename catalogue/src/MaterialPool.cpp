#include "MaterialPool.h"

#include <mutex>
#include <new>
#include <utility>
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

// What every thread shares: the chunks ever made (kept reachable, so that leak checkers see
// them as in use), the free lists of the threads that have finished, and the blocks freed
// by a thread after its own list went back. Never destroyed: blocks may be freed during the
// process's exit.
struct SharedPool {
    std::mutex mutex;
    std::vector<void*> chunks;
    std::vector<FreeBlock*> lists;
    FreeBlock* loose = nullptr;
};
SharedPool& Shared() {
    static auto* shared = new SharedPool();
    return *shared;
}

// Trivial, so that it stays readable while the thread's other thread-local objects are
// destroyed; `retired` tells that its list went back to the shared pool.
struct ThreadPool {
    FreeBlock* free = nullptr;
    bool retired = false;
};
thread_local ThreadPool t_pool;

void GiveBack(FreeBlock* list) {
    if (list == nullptr) return;
    SharedPool& shared = Shared();
    const std::lock_guard<std::mutex> lock(shared.mutex);
    shared.lists.push_back(list);
}

// Gives a finishing thread's free blocks to the threads that go on, so that the pool's
// memory follows how many materials live at once, not how many threads ever made one.
struct ThreadExit {
    bool armed = false;
    ~ThreadExit() {
        GiveBack(t_pool.free);
        t_pool.free = nullptr;
        t_pool.retired = true;
    }
};
thread_local ThreadExit t_exit;

// Packed at pointer alignment, all that a material needs (CMaterialLibItem checks that), not
// at malloc's 16: 8 bytes a material less.
std::size_t BlockSizeFor(std::size_t size) {
    const std::size_t align = alignof(void*);
    return (size + align - 1) / align * align;
}

FreeBlock* NewChunk(SharedPool& shared, std::size_t blockSize) {
    void* chunk = ::operator new(blockSize* kBlocksPerChunk);
    shared.chunks.push_back(chunk);
    auto* bytes = static_cast<unsigned char*>(chunk);
    FreeBlock* list = nullptr;
    for (std::size_t i = kBlocksPerChunk; i-- > 0;) {
        auto* block = reinterpret_cast<FreeBlock*>(bytes + i * blockSize);
        block->next = list;
        list = block;
    }
    return list;
}

void Refill(ThreadPool& pool, std::size_t blockSize) {
    t_exit.armed = true;  // registers the hand-back at this thread's exit
    SharedPool& shared = Shared();
    const std::lock_guard<std::mutex> lock(shared.mutex);
    if (!shared.lists.empty()) {
        pool.free = shared.lists.back();
        shared.lists.pop_back();
    } else if (shared.loose != nullptr) {
        pool.free = std::exchange(shared.loose, nullptr);
    } else {
        pool.free = NewChunk(shared, blockSize);
    }
}

}  // namespace

void* AllocateMaterial(std::size_t size) {
    ThreadPool& pool = t_pool;
    // A thread past its exit hand-back gets blocks of its own; freed, they join the pool.
    if (pool.retired) return ::operator new(BlockSizeFor(size));
    if (pool.free == nullptr) Refill(pool, BlockSizeFor(size));
    FreeBlock* block = pool.free;
    pool.free = block->next;
    return block;
}

void FreeMaterial(void* block, std::size_t) noexcept {
    if (block == nullptr) return;
    auto* freed = static_cast<FreeBlock*>(block);
    ThreadPool& pool = t_pool;
    if (pool.retired) {
        SharedPool& shared = Shared();
        const std::lock_guard<std::mutex> lock(shared.mutex);
        freed->next = shared.loose;
        shared.loose = freed;
        return;
    }
    // A block freed on another thread than the one that made it joins this thread's list:
    // the chunks never go, so it stays good memory there.
    freed->next = pool.free;
    pool.free = freed;
}

#else

void* AllocateMaterial(std::size_t size) { return ::operator new(size); }
void FreeMaterial(void* block, std::size_t) noexcept { ::operator delete(block); }

#endif

}  // namespace kesmaterial::detail
