#pragma once
// The memory of one item list: its records and nodes are carved out of a few large blocks
// instead of one heap block each, so a text of a million lines costs a few dozen allocations
// and closing it frees only those. Records never cross a block. Freed records go to free
// lists by size class and are handed out again; a block whose records have all gone is
// released at the next collect(). Records of kDedicatedFrom bytes and more (very long lines)
// get a block of their own, which grows and shrinks with realloc, so the C library can move
// its pages instead of copying the bytes. Nodes are never freed while the list lives.
// Blocks come from the checked allocator: running out of memory is fatal as everywhere else.

#include <cstddef>
#include <cstdint>

namespace ko::storage {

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
    // packed byte by byte; sanitizer builds keep them on the 8-byte grain of their poisoning,
    // so that the poisoned bytes behind one record never share a grain with the next.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr std::size_t kRecordAlign = 8;
#else
    static constexpr std::size_t kRecordAlign = 1;
#endif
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
    // True when the blocks, the live counts and the free lists agree (for tests).
    bool consistent() const;

  private:
    enum class Kind : std::uint8_t { Records, Dedicated, Nodes };
    struct Block {
        char* base;
        std::size_t size;
        std::size_t live;  // bytes of records in use (records blocks), the size (others)
        std::size_t waste; // bytes too few for a record, left at the end when the block was full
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
    std::size_t add_block(char* base, std::size_t size, Kind kind);
    void remove_block(std::size_t index);
    void push_free(void* at, std::size_t size);
    void* take_free(std::size_t size);
    void* take_from(int cls, std::size_t size);
    void* bump(std::size_t size);
    void make_present();
    void open_record_block(std::size_t at_least);
    void note_live(void* at, std::size_t size);

    Block* m_blocks = nullptr;
    std::size_t m_block_count = 0;
    std::size_t m_block_room = 0;
    // The record block new records are cut from, and its unused part.
    char* m_bump_at = nullptr;
    char* m_bump_end = nullptr;
    std::size_t m_bump_block = SIZE_MAX;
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
