#pragma once
// The memory of one item list: its records and nodes are carved out of a few large blocks
// instead of one heap block each, so a text of a million lines costs a few dozen allocations
// and closing it frees only those. Records never cross a block. Freed records go to free
// lists by size class and are handed out again; a block whose records have all gone is
// released at the next collect(). Records of kDedicatedFrom bytes and more (very long lines)
// get a block of their own, which grows and shrinks with realloc, so the C library can move
// its pages instead of copying the bytes. Nodes are never freed while the list lives.
// Blocks come from the checked allocator: running out of memory is fatal as everywhere else.
//
// A record is named in four bytes instead of a pointer (the leaves of a list hold one per line):
// the blocks are cut into windows of 64 KiB, each window has an entry in a table of addresses,
// and a reference is the window's number and the even offset in it. A dedicated block takes one
// window, as only its start is ever named. References stay valid while the record stays where it
// is; moving a dedicated block keeps its window. Reference 0 names no record.

#include <cstddef>
#include <cstdint>

namespace ko::storage {

using RecordRef = std::uint32_t;

struct ArenaStats {
    std::size_t blocks = 0;         // blocks held (record, dedicated and node blocks)
    std::size_t reserved_bytes = 0; // bytes of all blocks
    std::size_t live_bytes = 0;     // bytes of the records in use
    std::size_t free_bytes = 0;     // bytes on the free lists
    std::size_t node_bytes = 0;     // bytes handed out for nodes
};

class RecordArena {
  public:
    // Record sizes are multiples of kRecordAlign and at least kMinRecord bytes. Records are
    // packed on even addresses, as references name them; sanitizer builds keep them on the
    // 8-byte grain of their poisoning, so that the poisoned bytes behind one record never share
    // a grain with the next.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr std::size_t kRecordAlign = 8;
#else
    static constexpr std::size_t kRecordAlign = 2;
#endif
    // References count in units of kRefUnit bytes: 2^32 of them address 8 GiB of windows.
    static constexpr std::size_t kRefUnit = 2;
    static constexpr int kWindowBits = 16;
    static constexpr std::size_t kWindowSize = std::size_t(1) << kWindowBits;
    static constexpr int kOffsetBits = kWindowBits - 1; // offsets in the window, in units
    static constexpr std::size_t kMaxWindows = std::size_t(1) << (32 - kOffsetBits);
    static_assert(kRecordAlign % kRefUnit == 0);
    static constexpr std::size_t kMinRecord = 16;
    static constexpr std::size_t kDedicatedFrom = 256 * 1024;

    RecordArena() = default;
    ~RecordArena() {
        release();
    }
    RecordArena(const RecordArena&) = delete;
    RecordArena& operator=(const RecordArena&) = delete;

    // `size` bytes, aligned to kRecordAlign, uninitialised.
    void* allocate(std::size_t size);
    // The reference of an address inside a record (at an even offset from its start), and back.
    RecordRef reference(const void* at) const;
    char* address(RecordRef ref) const {
        return m_windows[ref >> kOffsetBits] +
               std::size_t(ref & ((RecordRef(1) << kOffsetBits) - 1)) * kRefUnit;
    }
    // Gives back a record of `size` bytes (the size it was allocated or resized with).
    void release_record(void* record, std::size_t size);
    // The record moved or resized to `new_size` bytes, its first `keep` bytes kept.
    void* reallocate(void* record, std::size_t old_size, std::size_t new_size, std::size_t keep);
    // `size` bytes of zeroes, 8-byte aligned, valid until release().
    void* allocate_node(std::size_t size);

    // Releases the blocks whose records have all been given back.
    void collect();
    // Frees every block.
    void release();

    ArenaStats stats() const;
    // Bytes the references can still reach: windows never handed out, whole.
    std::size_t bytes_left() const;
    // True when the blocks, the live counts and the free lists agree (for tests).
    bool consistent() const;

  private:
    enum class Kind : std::uint8_t { Records, Dedicated, Nodes };
    struct Block {
        char* base;
        std::size_t size;
        std::size_t live;     // bytes of records in use (records blocks), the size (others)
        std::size_t waste;    // bytes too few for a record, left at the end when the block was full
        std::uint32_t window; // the first of its windows (0: none, node blocks)
        std::uint32_t windows; // how many (a power of two)
        Kind kind;
    };
    // A free record keeps its size and the next free record of its class.
    struct FreeChunk {
        std::uint32_t size;
        std::uint32_t unused;
        FreeChunk* next;
    };
    static constexpr std::size_t kExactLimit = 1024; // sizes up to this have a class each
    static constexpr int kExactClasses = int(kExactLimit / kRecordAlign) + 1;
    static constexpr int kStepsPerDoubling = 4;
    static constexpr int kClasses = kExactClasses + 8 * kStepsPerDoubling + 1;
    static constexpr int kBitmapWords = (kClasses + 63) / 64;

    static int class_of(std::size_t size);
    // The head of a free record, read and written past the poisoning of sanitizer builds.
    static FreeChunk read_head(const void* chunk);
    static void write_head(void* chunk, const FreeChunk& head);
    std::size_t find_block(const void* at) const;
    std::size_t block_of(const void* at) const;
    std::size_t add_block(char* base, std::size_t size, Kind kind);
    // Numbers `count` windows (a power of two) for a block, the table grown as needed; the
    // numbers of a removed block are used again by the next block of as many windows.
    std::uint32_t take_windows(std::uint32_t count);
    void give_windows(std::uint32_t first, std::uint32_t count);
    void map_windows(const Block& block);
    void remove_block(std::size_t index);
    void push_free(void* at, std::size_t size);
    void* take_free(std::size_t size);
    void* take_from(int cls, std::size_t size);
    void* bump(std::size_t size);
    void make_present();
    void open_record_block(std::size_t at_least);
    void note_live(void* at, std::size_t size);

    static constexpr int kWindowClasses = 32;
    static inline char* s_no_windows[1] = {nullptr}; // the table of an arena without blocks
    char** m_windows = s_no_windows;                 // the start of each window; entry 0 stays null
    std::uint32_t m_window_count = 1;
    std::uint32_t m_window_room = 0;                   // 0: m_windows is the shared one-entry table
    std::uint32_t m_free_windows[kWindowClasses] = {}; // by log2 of the count; linked in the table
    Block* m_blocks = nullptr;
    std::size_t m_block_count = 0;
    std::size_t m_block_room = 0;
    // The record block new records are cut from, and its unused part.
    char* m_bump_at = nullptr;
    char* m_bump_end = nullptr;
    std::size_t m_bump_block = SIZE_MAX;
    mutable std::size_t m_last_block = SIZE_MAX; // the block block_of found last
    char* m_present_end = nullptr; // the pages of the cut block are present up to here
    std::size_t m_next_block_size = 0;
    char* m_node_at = nullptr;
    char* m_node_end = nullptr;
    std::size_t m_next_node_block_size = 0;
    FreeChunk* m_free[kClasses] = {};
    std::uint64_t m_nonempty[kBitmapWords] = {};
    std::size_t m_empty_blocks = 0; // record blocks that ran empty since the last collect
};

// Marks bytes that no record may touch, and takes the mark away again; both do nothing
// outside AddressSanitizer builds.
void poison_bytes(const void* at, std::size_t size);
void unpoison_bytes(const void* at, std::size_t size);

// Blocks held by all arenas of the program (record, dedicated and node blocks).
std::size_t arena_blocks_in_use();

} // namespace ko::storage
