/*
 * Tests for the checked allocator. set_alloc_hooks swaps in the allocate and reallocate functions
 * that checked_malloc, checked_zalloc and checked_realloc call, so a test can force a failure or
 * fill blocks with junk. Each forced failure must end the process with status 1 and a fixed
 * message on standard error, which the death tests match. The fixture clears the shared log before
 * each test and puts back empty hooks after it. One test also sets a fatal hook whose emergency
 * save walks a list, to show that the list is still whole when allocation fails in the middle of a
 * bulk insert.
 */
#include "storage/checked_alloc.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "storage/fatal.hpp"
#include "storage/item_list.hpp"
#include "storage/list_helpers.hpp"

namespace ko::storage {
namespace {

using ::testing::ExitedWithCode;

// What the counting hooks saw; reset by the fixture.
struct AllocLog {
    int calls = 0;
    std::size_t last_size = 0;
};
// Shared by dirty_allocate and fail_third_allocate; SetUp resets it, so each test counts from
// zero.
AllocLog g_log;

void* fail_allocate(std::size_t) {
    return nullptr;
}
void* fail_reallocate(void*, std::size_t) {
    return nullptr;
}

// Hands out blocks filled with 0xAB, so zeroing is visible.
void* dirty_allocate(std::size_t size) {
    g_log.calls += 1;
    g_log.last_size = size;
    void* block = std::malloc(size);
    if (block != nullptr) std::memset(block, 0xAB, size);
    return block;
}

// Fails from the third allocation on.
void* fail_third_allocate(std::size_t size) {
    // Counting from zero, calls 1 and 2 get memory and every call from the third on gets null.
    return ++g_log.calls >= 3 ? nullptr : std::malloc(size);
}

// The list the emergency save below walks, as the real one walks every window's list.
ItemList* g_saved_list = nullptr;

void save_by_walking() {
    std::int32_t walked = 0;
    std::string last;
    for (char* data = first_item(g_saved_list); data != nullptr; data = next_item(g_saved_list)) {
        walked += 1;
        last = testing::text_of(data);
    }
    std::string report = "saved " + std::to_string(walked) + " of " +
                         std::to_string(item_count(g_saved_list)) + ", last " + last + "\n";
    // Written straight to descriptor 2, which is the stream the death test matches.
    [[maybe_unused]] ssize_t n = ::write(2, report.data(), report.size());
}

class CheckedAlloc : public ::testing::Test {
  protected:
    void SetUp() override {
        // In the "threadsafe" style, Google Test runs each death test in a fresh run of the test
        // binary.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        g_log = {};
    }
    // Empty hooks are put back so that no later test inherits a failing allocator.
    void TearDown() override { set_alloc_hooks({}); }
};

TEST_F(CheckedAlloc, FailedMallocIsFatal) {
    set_alloc_hooks({fail_allocate, nullptr});
    // The anchors and the newline require that the message is the only output.
    EXPECT_EXIT(checked_malloc(64), ExitedWithCode(1), "^MALLOC: out of memory\n$");
    // A failing allocate hook alone is enough to make checked_zalloc fail.
    EXPECT_EXIT(checked_zalloc(64), ExitedWithCode(1), "MALLOC: out of memory");
}

TEST_F(CheckedAlloc, FailedReallocIsFatal) {
    set_alloc_hooks({nullptr, fail_reallocate});
    // The allocate hook is null here, yet the block is used and then freed, so a null hook leaves
    // allocation working.
    void* block = checked_malloc(8);
    EXPECT_EXIT(checked_realloc(block, 4096), ExitedWithCode(1), "^REALLOC: out of memory\n$");
    std::free(block);
}

// Short lines are cut from blocks the list already holds; a new block, or a line long enough
// to get a block of its own, comes from the checked allocator.
TEST_F(CheckedAlloc, TheItemListAllocatesThroughTheCheckedAllocator) {
    constexpr std::size_t kLong = RecordArena::kDedicatedFrom * 2;
    ItemList* list = create_list();
    insert_item(list, 1, 10);
    insert_item(list, 2, kLong);
    set_alloc_hooks({fail_allocate, fail_reallocate});
    // This succeeds under failing hooks because a 10-byte line fits into a block the list already
    // holds.
    insert_item(list, 3, 10);
    EXPECT_EXIT(insert_item(list, 4, kLong), ExitedWithCode(1), "MALLOC: out of memory");
    // A hundred thousand short lines need new blocks, so the failing allocate hook is reached.
    EXPECT_EXIT(insert_items(list, 4, 100000, 10), ExitedWithCode(1), "MALLOC: out of memory");
    EXPECT_EXIT(resize_item(list, 2, 2 * kLong), ExitedWithCode(1), "REALLOC: out of memory");
    set_alloc_hooks({});
    destroy_list(list);
}

TEST_F(CheckedAlloc, RunningOutDuringABulkInsertLeavesTheWholeTextToSave) {
    ItemList* list = create_list();
    testing::append_lines(list, 250);
    g_saved_list = list;
    FatalHooks hooks;
    hooks.emergency_save = save_by_walking;
    set_fatal_hooks(hooks);
    // Hooks are set inside the block so that only the dying process allocates through them. Each
    // of the 10 lines needs its own block, and the third allocation fails. The save must still see
    // all 250 old lines and none of the new ones.
    EXPECT_EXIT(
        {
            set_alloc_hooks({fail_third_allocate, nullptr});
            insert_items(list, 1, 10, RecordArena::kDedicatedFrom);
        },
        ExitedWithCode(1), "MALLOC: out of memory\nsaved 250 of 250, last line 250\n");
    set_fatal_hooks({});
    destroy_list(list);
}

TEST_F(CheckedAlloc, ZallocClearsTheBlockAndZeroBytesStillGiveABlock) {
    set_alloc_hooks({dirty_allocate, nullptr});
    // dirty_allocate fills the block with 0xAB, so every zero byte read below was written by
    // checked_zalloc.
    auto* block = static_cast<unsigned char*>(checked_zalloc(100));
    EXPECT_EQ(g_log.calls, 1);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(block[i], 0) << i;
    std::free(block);

    // The log shows that a zero-byte request reaches the hook as a request for 1 byte, which gives
    // a real block.
    void* empty = checked_malloc(0);
    EXPECT_NE(empty, nullptr);
    EXPECT_EQ(g_log.last_size, 1u);
    std::free(empty);
}

TEST_F(CheckedAlloc, ReallocKeepsTheContents) {
    auto* block = static_cast<char*>(checked_malloc(4));
    std::memcpy(block, "abc", 4);
    block = static_cast<char*>(checked_realloc(block, 1 << 20));
    EXPECT_STREQ(block, "abc");
    block = static_cast<char*>(checked_realloc(block, 0)); // shrinks, never frees
    ASSERT_NE(block, nullptr);
    std::free(block);
}

} // namespace
} // namespace ko::storage
