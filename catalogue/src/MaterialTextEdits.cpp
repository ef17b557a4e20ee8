#include "MaterialTextEdits.h"

#include <atomic>

namespace kesmaterial::detail {

namespace {

// Changes come from one thread at a time; the count is only compared, never waited on.
std::atomic<std::uint64_t> g_nEdits{0};

}  // namespace

std::uint64_t MaterialTextEdits() noexcept { return g_nEdits.load(std::memory_order_relaxed); }

void NoteMaterialTextEdit() noexcept { g_nEdits.fetch_add(1, std::memory_order_relaxed); }

}  // namespace kesmaterial::detail
