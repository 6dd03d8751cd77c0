#include "storage/checked_alloc.hpp"

#include <cstdlib>
#include <cstring>

#include "storage/fatal.hpp"

namespace ko::storage {

namespace {

AllocHooks g_alloc_hooks;

} // namespace

AllocHooks& alloc_hooks() {
    return g_alloc_hooks;
}

void set_alloc_hooks(const AllocHooks& hooks) {
    g_alloc_hooks = hooks;
}

void* checked_malloc(std::size_t size) {
    // A zero-byte request may legitimately give null; ask for one byte so null means failure.
    if (size == 0) size = 1;
    void* block =
        g_alloc_hooks.allocate != nullptr ? g_alloc_hooks.allocate(size) : std::malloc(size);
    if (block == nullptr) fatal_error(kMallocOutOfMemory);
    return block;
}

void* checked_zalloc(std::size_t size) {
    void* block = checked_malloc(size);
    std::memset(block, 0, size);
    return block;
}

void* checked_realloc(void* block, std::size_t size) {
    // realloc(block, 0) would free the block; keep at least one byte instead.
    if (size == 0) size = 1;
    void* moved = g_alloc_hooks.reallocate != nullptr ? g_alloc_hooks.reallocate(block, size)
                                                      : std::realloc(block, size);
    if (moved == nullptr) fatal_error(kReallocOutOfMemory);
    return moved;
}

} // namespace ko::storage
