// Where a text's memory goes: a million lines in a few dozen blocks, no heap block per line,
// space of deleted lines used again, and every block back when the list is destroyed.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "storage/checked_alloc.hpp"
#include "storage/item_list.hpp"
#include "storage/list_helpers.hpp"

namespace ko::storage {
namespace {

int g_allocations = 0;

void* counting_allocate(std::size_t size) {
    ++g_allocations;
    return std::malloc(size);
}

void* counting_reallocate(void* block, std::size_t size) {
    ++g_allocations;
    return std::realloc(block, size);
}

constexpr std::int32_t kLines = 1000000;
constexpr std::size_t kLineBytes = 60;

// Appends the lines as a file load does, one insert_item per line.
void load_million_lines(ItemList* list) {
    char text[kLineBytes];
    std::memset(text, 'x', sizeof text);
    for (std::int32_t n = 1; n <= kLines; ++n) {
        std::snprintf(text, sizeof text, "%d", n);
        char* data = insert_item(list, n, kLineBytes);
        std::memcpy(data, text, kLineBytes);
        set_item_length(list, data, std::int32_t(kLineBytes));
    }
}

TEST(ItemListMemory, AMillionLinesLoadedEditedAndClosedGiveBackTheirBlocks) {
    const std::size_t blocks_before = arena_blocks_in_use();
    set_alloc_hooks({counting_allocate, counting_reallocate});
    g_allocations = 0;
    ItemList* list = create_list();
    load_million_lines(list);
    const int load_allocations = g_allocations;
    set_alloc_hooks({});

    const ArenaStats loaded = list_memory(list);
    // No heap block per line: the whole load is a few dozen blocks and their table.
    EXPECT_LT(load_allocations, 100);
    EXPECT_LT(loaded.blocks, 100u);
    EXPECT_EQ(arena_blocks_in_use() - blocks_before, loaded.blocks);
    // The records hold the bytes, a 2-byte header and nothing more; nodes add a four-byte
    // reference per line (and two links per leaf).
    EXPECT_EQ(loaded.live_bytes, std::size_t(kLines) * record_footprint(kLineBytes));
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(record_footprint(kLineBytes), kLineBytes + 2);
#endif
    EXPECT_LT(loaded.node_bytes, std::size_t(kLines) * 5);

    // Edits: lines grow, new lines go in, a long stretch goes out.
    for (std::int32_t n = 1; n <= kLines; n += 1000) {
        char* data = resize_item(list, n, 200);
        std::memcpy(data + kLineBytes, "grown", 5);
        set_item_length(list, data, std::int32_t(kLineBytes + 5));
    }
    for (std::int32_t n = 500; n <= 600; ++n)
        testing::put_line(list, n, "inserted " + std::to_string(n));
    delete_items(list, 1000, 900000);
    EXPECT_EQ(item_count(list), kLines + 101 - 900000);
    EXPECT_TRUE(list_memory_consistent(list));
    const ArenaStats edited = list_memory(list);
    // The blocks that held only deleted lines went back at once (the nodes stay).
    EXPECT_LT(edited.reserved_bytes - edited.node_bytes, loaded.reserved_bytes / 5);
    EXPECT_EQ(testing::text_of(get_item(list, 1)).substr(0, 1), "1");
    EXPECT_EQ(std::string(get_item(list, 1) + kLineBytes, 5), "grown");
    EXPECT_EQ(testing::text_of(get_item(list, 550)), "inserted 550");
    // Line 1000 is the one that followed the deleted stretch: 900899 before the 101 inserts.
    EXPECT_EQ(testing::text_of(get_item(list, 1000)).substr(0, 6), "900899");

    destroy_list(list);
    EXPECT_EQ(arena_blocks_in_use(), blocks_before);
}

TEST(ItemListMemory, DeletedLinesLeaveRoomForNewOnes) {
    ItemList* list = create_list();
    testing::append_lines(list, 20000, "a line of some length ");
    const ArenaStats full = list_memory(list);
    // Every other line out and back in: the new lines take the room of the old ones.
    for (int round = 0; round < 5; ++round) {
        for (std::int32_t n = 1; n <= item_count(list); ++n)
            delete_item(list, n);
        for (std::int32_t n = 1; n <= 20000; n += 2)
            testing::put_line(list, n, "a line of some length " + std::to_string(n));
    }
    EXPECT_TRUE(list_memory_consistent(list));
    EXPECT_EQ(item_count(list), 20000);
    EXPECT_LE(list_memory(list).reserved_bytes, full.reserved_bytes + full.reserved_bytes / 4);
    destroy_list(list);
}

TEST(ItemListMemory, ALongLineGrowsAndShrinksInABlockOfItsOwn) {
    const std::size_t blocks_before = arena_blocks_in_use();
    ItemList* list = create_list();
    testing::append_lines(list, 10);
    const std::size_t blocks = list_memory(list).blocks;
    std::string expected = "line 5";
    char* data = get_item(list, 5);
    for (std::size_t size = RecordArena::kDedicatedFrom; size <= (std::size_t(1) << 24);
         size *= 2) {
        data = resize_item(list, 5, size);
        std::memset(data + expected.size(), 'y', size - expected.size());
        expected.resize(size, 'y');
        set_item_length(list, data, std::int32_t(size));
    }
    EXPECT_EQ(testing::text_of(get_item(list, 5)), expected);
    EXPECT_EQ(list_memory(list).blocks, blocks + 1);
    data = resize_item(list, 5, 6);
    EXPECT_EQ(testing::text_of(data), "line 5");
    EXPECT_EQ(testing::text_of(get_item(list, 6)), "line 6");
    EXPECT_EQ(list_memory(list).blocks, blocks);
    EXPECT_TRUE(list_memory_consistent(list));
    destroy_list(list);
    EXPECT_EQ(arena_blocks_in_use(), blocks_before);
}

// Lines spread over several blocks move between them as they grow, whole blocks go back as
// a stretch is deleted, and the lines inserted next fill blocks that take the freed windows:
// the leaves name every line right through all of it.
TEST(ItemListMemory, LinesMovedAcrossBlocksAndIntoReusedWindowsReadBack) {
    ItemList* list = create_list();
    std::vector<std::string> model;
    for (int n = 1; n <= 100000; ++n) {
        model.push_back("line " + std::to_string(n) + std::string(50, '.'));
        testing::put_line(list, n, model.back());
    }
    for (std::int32_t n = 1; n <= 100000; n += 7) {
        std::string& line = model[std::size_t(n - 1)];
        line += std::string(250, 'g');
        char* data = resize_item(list, n, line.size());
        std::memcpy(data, line.data(), line.size());
        set_item_length(list, data, std::int32_t(line.size()));
    }
    const std::size_t blocks = list_memory(list).blocks;
    delete_items(list, 20000, 60000);
    model.erase(model.begin() + 19999, model.begin() + 79999);
    EXPECT_LT(list_memory(list).blocks, blocks);
    std::vector<std::string> inserted;
    for (int i = 0; i < 20000; ++i) {
        inserted.push_back("new " + std::to_string(i) + std::string(i % 500, '+'));
        testing::put_line(list, 10000 + i, inserted.back());
    }
    model.insert(model.begin() + 9999, inserted.begin(), inserted.end());
    ASSERT_EQ(item_count(list), std::int32_t(model.size()));
    std::size_t index = 0;
    for (char* data = first_item(list); data != nullptr; data = next_item(list), ++index)
        ASSERT_EQ(testing::text_of(data), model[index]) << "line " << index + 1;
    EXPECT_EQ(index, model.size());
    EXPECT_TRUE(list_memory_consistent(list));
    destroy_list(list);
}

#if defined(__SANITIZE_ADDRESS__)
// Lines share blocks, yet writing past the room of one is caught as with heap blocks.
TEST(ItemListMemoryDeathTest, AWritePastTheRoomOfALineIsCaught) {
    ItemList* list = create_list();
    testing::append_lines(list, 3);
    char* data = insert_item(list, 2, 10);
    EXPECT_DEATH(data[10] = 'x', "use-after-poison");
    destroy_list(list);
}

// A reader that walks from the bytes in front of a gap into it is caught; once a plain lookup
// has closed the gap, the whole line reads cleanly.
TEST(ItemListMemoryDeathTest, AReadIntoTheGapOfALineIsCaught) {
    ItemList* list = create_list();
    const std::string text(std::size_t(kGapFrom) + 100, 'g');
    testing::put_line(list, 1, text);
    splice_item(list, 1, 1000, 0, "x", 1);
    const ItemSpans spans = item_spans(list, 1);
    ASSERT_GT(spans.back_length, 0);
    const volatile char* front = spans.front;
    EXPECT_DEATH((void)front[spans.front_length], "use-after-poison");
    const char* data = get_item(list, 1);
    std::size_t sum = 0;
    for (std::int32_t i = 0; i < item_length(data); ++i)
        sum += std::size_t(data[i] == 'g');
    EXPECT_EQ(sum, text.size());
    destroy_list(list);
}
#endif

} // namespace
} // namespace ko::storage
