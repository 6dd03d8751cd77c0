#pragma once
// The allocator every part of the program uses: it never returns without memory. A failure
// ends the program through the fatal path ("MALLOC: out of memory" / "REALLOC: out of memory").
// Blocks are released with std::free.

#include <cstddef>

namespace ko::storage {

void* checked_malloc(std::size_t size);
// checked_malloc, with the block filled with zero bytes.
void* checked_zalloc(std::size_t size);
// Reallocates `block` (null: a new block) to `size` bytes, keeping its contents.
void* checked_realloc(void* block, std::size_t size);

// Replacements for std::malloc / std::realloc, so tests can make an allocation fail and
// benchmarks can count. Memory they hand out must be releasable with std::free. Null: the
// standard functions.
struct AllocHooks {
    void* (*allocate)(std::size_t size) = nullptr;
    void* (*reallocate)(void* block, std::size_t size) = nullptr;
};

AllocHooks& alloc_hooks();
void set_alloc_hooks(const AllocHooks& hooks);

} // namespace ko::storage
