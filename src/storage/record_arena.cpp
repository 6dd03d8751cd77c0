#include "storage/record_arena.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <sys/mman.h>
#include <unistd.h>

#include "storage/checked_alloc.hpp"
#include "storage/fatal.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace ko::storage {

namespace {

// Under AddressSanitizer the parts of a record block that hold no record are poisoned, so a
// write past the end of a line is caught as it was when every line was a heap block of its own.
void poison(const void* at, std::size_t size) {
    poison_bytes(at, size);
}

void unpoison(const void* at, std::size_t size) {
    unpoison_bytes(at, size);
}

// Record blocks start small (a short text or an empty window costs little) and double up to
// the largest size, so a million-line text lives in a few dozen of them.
constexpr std::size_t kFirstBlock = 16 * 1024;
constexpr std::size_t kLargestBlock = 4 * 1024 * 1024;
constexpr std::size_t kFirstNodeBlock = 8 * 1024;
// Record blocks from this size on have their pages made present ahead of the cut.
constexpr std::size_t kPresentFrom = 1024 * 1024;
constexpr std::size_t kLargestNodeBlock = 1024 * 1024;
constexpr std::size_t kNodeAlign = 8;
// How many chunks of a class whose sizes differ are tried before a larger class is asked.
constexpr int kFitTries = 16;

// A text may be read on a thread of its own while the main thread makes other lists.
std::atomic<std::size_t> g_blocks_in_use = 0;

char* new_block(std::size_t size) {
    char* base = static_cast<char*>(checked_malloc(size));
    ++g_blocks_in_use;
    return base;
}

void free_block(char* base) {
    std::free(base);
    --g_blocks_in_use;
}

} // namespace

void poison_bytes(const void* at, std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(at, size);
#else
    (void)at;
    (void)size;
#endif
}

void unpoison_bytes(const void* at, std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(at, size);
#else
    (void)at;
    (void)size;
#endif
}

std::size_t arena_blocks_in_use() {
    return g_blocks_in_use;
}

int RecordArena::class_of(std::size_t size) {
    if (size <= kExactLimit) return int(size / kRecordAlign);
    const int octave = std::bit_width(size) - 1; // 2^octave ≤ size
    const int step = int((size >> (octave - 2)) & 3);
    return kExactClasses + (octave - 10) * kStepsPerDoubling + step;
}

// Blocks are kept in address order so that the block of a record is found by bisection.
std::size_t RecordArena::find_block(const void* at) const {
    const char* p = static_cast<const char*>(at);
    std::size_t low = 0, high = m_block_count;
    while (high - low > 1) {
        const std::size_t mid = (low + high) / 2;
        if (m_blocks[mid].base <= p)
            low = mid;
        else
            high = mid;
    }
    assert(m_block_count > 0 && m_blocks[low].base <= p &&
           p < m_blocks[low].base + m_blocks[low].size);
    return low;
}

std::uint32_t RecordArena::take_windows(std::uint32_t count) {
    const int cls = std::countr_zero(count);
    if (const std::uint32_t first = m_free_windows[cls]; first != 0) {
        m_free_windows[cls] = std::uint32_t(reinterpret_cast<std::uintptr_t>(m_windows[first]));
        return first;
    }
    // References have room for kMaxWindows windows (8 GiB of records): a text beyond that has
    // run out of the store's memory as surely as of the machine's.
    if (std::size_t(m_window_count) + count > kMaxWindows) fatal_error(kMallocOutOfMemory);
    if (m_window_count + count > m_window_room) {
        std::size_t room = std::max<std::size_t>(64, std::size_t(m_window_room) * 2);
        while (room < std::size_t(m_window_count) + count)
            room *= 2;
        room = std::min(room, kMaxWindows);
        if (m_window_room == 0) {
            m_windows = static_cast<char**>(checked_malloc(room * sizeof(char*)));
            m_windows[0] = nullptr;
        } else {
            m_windows = static_cast<char**>(checked_realloc(m_windows, room * sizeof(char*)));
        }
        m_window_room = std::uint32_t(room);
    }
    const std::uint32_t first = m_window_count;
    m_window_count += count;
    return first;
}

void RecordArena::give_windows(std::uint32_t first, std::uint32_t count) {
    const int cls = std::countr_zero(count);
    m_windows[first] = reinterpret_cast<char*>(std::uintptr_t(m_free_windows[cls]));
    m_free_windows[cls] = first;
}

void RecordArena::map_windows(const Block& block) {
    for (std::uint32_t k = 0; k < block.windows; ++k)
        m_windows[block.window + k] = block.base + std::size_t(k) * kWindowSize;
}

RecordRef RecordArena::reference(const void* at) const {
    if (at == nullptr) return 0;
    const char* p = static_cast<const char*>(at);
    const Block& block = m_blocks[block_of(p)];
    const std::size_t offset = std::size_t(p - block.base);
    assert(offset % kRefUnit == 0 && (offset >> kWindowBits) < block.windows);
    return RecordRef((std::size_t(block.window) + (offset >> kWindowBits)) << kOffsetBits |
                     (offset & (kWindowSize - 1)) / kRefUnit);
}

// Records are mostly cut, named and given back in runs that stay in one block: the block of
// the last question and the current block are asked before the bisection.
std::size_t RecordArena::block_of(const void* at) const {
    const char* p = static_cast<const char*>(at);
    auto holds = [this, p](std::size_t index) {
        return index < m_block_count && p >= m_blocks[index].base &&
               p < m_blocks[index].base + m_blocks[index].size;
    };
    if (holds(m_last_block)) return m_last_block;
    if (holds(m_bump_block)) return m_bump_block;
    m_last_block = find_block(p);
    return m_last_block;
}

std::size_t RecordArena::add_block(char* base, std::size_t size, Kind kind) {
    // The windows are numbered first: should the table not grow, the arena is as it was.
    std::uint32_t windows = 0;
    if (kind == Kind::Records)
        windows = std::bit_ceil(std::uint32_t((size + kWindowSize - 1) / kWindowSize));
    else if (kind == Kind::Dedicated)
        windows = 1;
    const std::uint32_t window = windows > 0 ? take_windows(windows) : 0;
    if (m_block_count == m_block_room) {
        const std::size_t room = std::max<std::size_t>(16, m_block_room * 2);
        // Taken before the block is counted, so running out leaves the arena as it was;
        // the caller frees `base` on no path because the fatal path ends the program.
        m_blocks = static_cast<Block*>(checked_realloc(m_blocks, room * sizeof(Block)));
        m_block_room = room;
    }
    std::size_t at = 0;
    while (at < m_block_count && m_blocks[at].base < base)
        ++at;
    // Few blocks: a shift of the table is cheaper than a tree.
    std::memmove(m_blocks + at + 1, m_blocks + at, (m_block_count - at) * sizeof(Block));
    m_blocks[at] = Block{base, size, kind == Kind::Records ? 0 : size, 0, window, windows, kind};
    map_windows(m_blocks[at]);
    ++m_block_count;
    if (m_bump_block != SIZE_MAX && m_bump_block >= at) ++m_bump_block;
    return at;
}

void RecordArena::remove_block(std::size_t index) {
    if (m_blocks[index].windows > 0) give_windows(m_blocks[index].window, m_blocks[index].windows);
    unpoison(m_blocks[index].base, m_blocks[index].size);
    free_block(m_blocks[index].base);
    std::memmove(m_blocks + index, m_blocks + index + 1,
                 (m_block_count - index - 1) * sizeof(Block));
    --m_block_count;
    if (m_bump_block != SIZE_MAX && m_bump_block > index) --m_bump_block;
}

RecordArena::FreeChunk RecordArena::read_head(const void* chunk) {
    FreeChunk head;
    unpoison(chunk, sizeof head);
    std::memcpy(&head, chunk, sizeof head);
    poison(chunk, sizeof head);
    return head;
}

void RecordArena::write_head(void* chunk, const FreeChunk& head) {
    unpoison(chunk, sizeof head);
    std::memcpy(chunk, &head, sizeof head);
    poison(chunk, sizeof head);
}

void RecordArena::push_free(void* at, std::size_t size) {
    FreeChunk chunk{std::uint32_t(size), 0, nullptr};
    const int cls = class_of(size);
    chunk.next = m_free[cls];
    poison(at, size);
    write_head(at, chunk);
    m_free[cls] = static_cast<FreeChunk*>(at);
    m_nonempty[cls / 64] |= std::uint64_t(1) << (cls % 64);
}

// A chunk of class `cls` that is exactly `size` bytes or large enough to leave a free record
// behind; the rest goes back to the free lists.
void* RecordArena::take_from(int cls, std::size_t size) {
    FreeChunk* previous = nullptr;
    FreeChunk* chunk = m_free[cls];
    for (int tries = 0; chunk != nullptr && tries < kFitTries; ++tries) {
        const FreeChunk head = read_head(chunk);
        if (head.size == size || head.size >= size + kMinRecord) {
            if (previous == nullptr) {
                m_free[cls] = head.next;
                if (head.next == nullptr) m_nonempty[cls / 64] &= ~(std::uint64_t(1) << (cls % 64));
            } else {
                FreeChunk before = read_head(previous);
                before.next = head.next;
                write_head(previous, before);
            }
            if (head.size > size)
                push_free(reinterpret_cast<char*>(chunk) + size, head.size - size);
            unpoison(chunk, size);
            return chunk;
        }
        previous = chunk;
        chunk = head.next;
    }
    return nullptr;
}

void* RecordArena::take_free(std::size_t size) {
    const int cls = class_of(size);
    if (m_free[cls] != nullptr) {
        if (void* found = take_from(cls, size)) return found;
    }
    return nullptr;
}

void* RecordArena::bump(std::size_t size) {
    if (std::size_t(m_bump_end - m_bump_at) < size) return nullptr;
    void* at = m_bump_at;
    unpoison(at, size);
    m_bump_at += size;
    if (m_bump_at > m_present_end) make_present();
    m_blocks[m_bump_block].live += size;
    return at;
}

// A load fills a large block from its start to its end: the pages ahead of the cut are made
// present a stretch at a time, in one call instead of a fault each. Kernels without the call
// refuse it once, and the pages come by faults as before.
void RecordArena::make_present() {
    static std::atomic<bool> refused = false; // texts may load on two threads
    constexpr std::size_t kStretch = 256 * 1024;
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(m_bump_at) & ~(page - 1);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(m_bump_end) & ~(page - 1);
    const std::uintptr_t to = std::min(from + kStretch, end);
    m_present_end =
        reinterpret_cast<char*>(to) > m_bump_at ? reinterpret_cast<char*>(to) : m_bump_end;
#if defined(MADV_POPULATE_WRITE)
    if (!refused.load(std::memory_order_relaxed) && to > from &&
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) != 0)
        refused.store(true, std::memory_order_relaxed);
#else
    (void)refused;
#endif
}

// A new record block becomes the one records are cut from; what was left of the old one
// goes to the free lists.
void RecordArena::open_record_block(std::size_t at_least) {
    m_next_block_size = std::max(m_next_block_size, kFirstBlock);
    std::size_t size = m_next_block_size;
    while (size < at_least)
        size *= 2;
    char* base = new_block(size);
    poison(base, size);
    const std::size_t left = std::size_t(m_bump_end - m_bump_at);
    if (left >= kMinRecord)
        push_free(m_bump_at, left);
    else if (m_bump_block != SIZE_MAX)
        m_blocks[m_bump_block].waste += left;
    if (m_bump_block != SIZE_MAX && m_blocks[m_bump_block].live == 0) ++m_empty_blocks;
    m_bump_block = add_block(base, size, Kind::Records);
    m_bump_at = base;
    m_bump_end = base + size;
    // Small blocks are left to the faults: a short text costs no call.
    m_present_end = size >= kPresentFrom ? base : m_bump_end;
    m_next_block_size = std::min(m_next_block_size * 2, kLargestBlock);
}

void RecordArena::note_live(void* at, std::size_t size) {
    m_blocks[block_of(at)].live += size;
}

void* RecordArena::allocate(std::size_t size) {
    assert(size % kRecordAlign == 0 && size >= kMinRecord);
    if (size >= kDedicatedFrom) {
        char* base = new_block(size);
        m_last_block = add_block(base, size, Kind::Dedicated);
        return base;
    }
    if (void* reused = take_free(size)) {
        note_live(reused, size);
        return reused;
    }
    if (void* cut = bump(size)) return cut;
    // Before a new block is opened, a larger free record is split.
    const int cls = class_of(size);
    for (int word = cls / 64; word < kBitmapWords; ++word) {
        std::uint64_t bits = m_nonempty[word];
        if (word == cls / 64) bits &= ~std::uint64_t(0) << (cls % 64) << 1;
        while (bits != 0) {
            const int larger = word * 64 + std::countr_zero(bits);
            bits &= bits - 1;
            if (void* split = take_from(larger, size)) {
                note_live(split, size);
                return split;
            }
        }
    }
    open_record_block(size);
    return bump(size);
}

void RecordArena::release_record(void* record, std::size_t size) {
    const std::size_t index = block_of(record);
    Block& block = m_blocks[index];
    if (block.kind == Kind::Dedicated) {
        remove_block(index);
        return;
    }
    push_free(record, size);
    block.live -= size;
    if (block.live == 0 && index != m_bump_block) ++m_empty_blocks;
}

void* RecordArena::reallocate(void* record, std::size_t old_size, std::size_t new_size,
                              std::size_t keep) {
    assert(new_size % kRecordAlign == 0 && new_size >= kMinRecord);
    if (new_size == old_size) return record;
    const std::size_t index = block_of(record);
    if (m_blocks[index].kind == Kind::Dedicated && new_size >= kDedicatedFrom) {
        // realloc may move the pages of a large block instead of copying its bytes. The block
        // keeps its window, which now starts at the new place.
        char* moved = static_cast<char*>(checked_realloc(record, new_size));
        const std::uint32_t window = m_blocks[index].window;
        std::memmove(m_blocks + index, m_blocks + index + 1,
                     (m_block_count - index - 1) * sizeof(Block));
        --m_block_count;
        if (m_bump_block != SIZE_MAX && m_bump_block > index) --m_bump_block;
        give_windows(window, 1);
        m_last_block = add_block(moved, new_size, Kind::Dedicated); // takes the same window
        return moved;
    }
    // The last record cut from the block grows or shrinks where it stands.
    if (index == m_bump_block && static_cast<char*>(record) + old_size == m_bump_at &&
        new_size < kDedicatedFrom &&
        (new_size < old_size || new_size - old_size <= std::size_t(m_bump_end - m_bump_at))) {
        if (new_size > old_size)
            unpoison(record, new_size);
        else
            poison(static_cast<char*>(record) + new_size, old_size - new_size);
        m_bump_at = static_cast<char*>(record) + new_size;
        m_blocks[index].live = m_blocks[index].live - old_size + new_size;
        return record;
    }
    void* moved = allocate(new_size);
    std::memcpy(moved, record, std::min(keep, new_size));
    release_record(record, old_size);
    return moved;
}

void* RecordArena::allocate_node(std::size_t size) {
    size = (size + kNodeAlign - 1) / kNodeAlign * kNodeAlign;
    if (std::size_t(m_node_end - m_node_at) < size) {
        m_next_node_block_size = std::max(m_next_node_block_size, kFirstNodeBlock);
        std::size_t block = m_next_node_block_size;
        while (block < size)
            block *= 2;
        char* base = new_block(block);
        add_block(base, block, Kind::Nodes);
        m_node_at = base;
        m_node_end = base + block;
        m_next_node_block_size = std::min(m_next_node_block_size * 2, kLargestNodeBlock);
    }
    void* node = m_node_at;
    m_node_at += size;
    std::memset(node, 0, size);
    return node;
}

void RecordArena::collect() {
    if (m_empty_blocks == 0) return;
    m_empty_blocks = 0;
    auto emptied = [this](std::size_t index) {
        const Block& block = m_blocks[index];
        return block.kind == Kind::Records && block.live == 0 && index != m_bump_block;
    };
    // The free records inside the emptied blocks leave the free lists first.
    for (int cls = 0; cls < kClasses; ++cls) {
        FreeChunk* kept = nullptr;
        for (FreeChunk* chunk = m_free[cls]; chunk != nullptr;) {
            FreeChunk head = read_head(chunk);
            FreeChunk* next = head.next;
            if (!emptied(find_block(chunk))) {
                head.next = kept;
                write_head(chunk, head);
                kept = chunk;
            }
            chunk = next;
        }
        m_free[cls] = kept;
        if (kept == nullptr) m_nonempty[cls / 64] &= ~(std::uint64_t(1) << (cls % 64));
    }
    for (std::size_t index = m_block_count; index-- > 0;)
        if (emptied(index)) remove_block(index);
}

void RecordArena::release() {
    for (std::size_t i = 0; i < m_block_count; ++i) {
        unpoison(m_blocks[i].base, m_blocks[i].size);
        free_block(m_blocks[i].base);
    }
    std::free(m_blocks);
    m_blocks = nullptr;
    if (m_window_room != 0) std::free(m_windows);
    m_windows = s_no_windows;
    m_window_count = 1;
    m_window_room = 0;
    std::fill(std::begin(m_free_windows), std::end(m_free_windows), 0);
    m_block_count = m_block_room = 0;
    m_bump_at = m_bump_end = m_node_at = m_node_end = nullptr;
    m_present_end = nullptr;
    m_bump_block = m_last_block = SIZE_MAX;
    std::fill(std::begin(m_free), std::end(m_free), nullptr);
    std::fill(std::begin(m_nonempty), std::end(m_nonempty), 0);
    m_empty_blocks = 0;
}

std::size_t RecordArena::bytes_left() const {
    return (kMaxWindows - std::max<std::size_t>(m_window_count, 1)) * kWindowSize;
}

ArenaStats RecordArena::stats() const {
    ArenaStats s;
    s.blocks = m_block_count;
    for (std::size_t i = 0; i < m_block_count; ++i) {
        const Block& block = m_blocks[i];
        s.reserved_bytes += block.size;
        if (block.kind == Kind::Nodes) {
            const bool current = m_node_at >= block.base && m_node_at <= block.base + block.size;
            s.node_bytes += current ? std::size_t(m_node_at - block.base) : block.size;
        } else {
            s.live_bytes += block.live;
        }
    }
    for (const FreeChunk* head : m_free) {
        for (const FreeChunk* chunk = head; chunk != nullptr;) {
            const FreeChunk copy = read_head(chunk);
            s.free_bytes += copy.size;
            chunk = copy.next;
        }
    }
    return s;
}

bool RecordArena::consistent() const {
    for (std::size_t i = 0; i + 1 < m_block_count; ++i)
        if (m_blocks[i].base + m_blocks[i].size > m_blocks[i + 1].base) return false;
    // Per block, live + free + the unused end of the current block make up the whole.
    std::size_t* free_in =
        static_cast<std::size_t*>(std::calloc(m_block_count + 1, sizeof(std::size_t)));
    if (free_in == nullptr) return false;
    bool ok = true;
    for (int cls = 0; cls < kClasses && ok; ++cls) {
        const bool marked = (m_nonempty[cls / 64] >> (cls % 64)) & 1;
        if (marked != (m_free[cls] != nullptr)) ok = false;
        for (const FreeChunk* chunk = m_free[cls]; chunk != nullptr && ok;) {
            const FreeChunk copy = read_head(chunk);
            const std::size_t index = find_block(chunk);
            const Block& block = m_blocks[index];
            if (class_of(copy.size) != cls || block.kind != Kind::Records ||
                reinterpret_cast<const char*>(chunk) + copy.size > block.base + block.size)
                ok = false;
            free_in[index] += copy.size;
            chunk = copy.next;
        }
    }
    for (std::size_t i = 0; i < m_block_count && ok; ++i) {
        const Block& block = m_blocks[i];
        // Every window of a block starts where the table says.
        for (std::uint32_t k = 0; k < block.windows; ++k)
            if (m_windows[block.window + k] != block.base + std::size_t(k) * kWindowSize)
                ok = false;
        if (block.kind != Kind::Records) continue;
        const std::size_t unused = i == m_bump_block ? std::size_t(m_bump_end - m_bump_at) : 0;
        if (block.live + free_in[i] + unused + block.waste != block.size) ok = false;
    }
    std::free(free_in);
    return ok;
}

} // namespace ko::storage
