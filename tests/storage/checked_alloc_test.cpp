#include "storage/checked_alloc.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "storage/fatal.hpp"
#include "storage/item_list.hpp"

namespace ko::storage {
namespace {

using ::testing::ExitedWithCode;

// What the counting hooks saw; reset by the fixture.
struct AllocLog {
    int calls = 0;
    std::size_t last_size = 0;
};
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

class CheckedAlloc : public ::testing::Test {
  protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        g_log = {};
    }
    void TearDown() override { set_alloc_hooks({}); }
};

TEST_F(CheckedAlloc, FailedMallocIsFatal) {
    set_alloc_hooks({fail_allocate, nullptr});
    EXPECT_EXIT(checked_malloc(64), ExitedWithCode(1), "^MALLOC: out of memory\n$");
    EXPECT_EXIT(checked_zalloc(64), ExitedWithCode(1), "MALLOC: out of memory");
}

TEST_F(CheckedAlloc, FailedReallocIsFatal) {
    set_alloc_hooks({nullptr, fail_reallocate});
    void* block = checked_malloc(8);
    EXPECT_EXIT(checked_realloc(block, 4096), ExitedWithCode(1), "^REALLOC: out of memory\n$");
    std::free(block);
}

TEST_F(CheckedAlloc, TheItemListAllocatesThroughTheCheckedAllocator) {
    ItemList* list = create_list();
    insert_item(list, 1, 10);
    set_alloc_hooks({fail_allocate, fail_reallocate});
    EXPECT_EXIT(insert_item(list, 2, 10), ExitedWithCode(1), "MALLOC: out of memory");
    EXPECT_EXIT(resize_item(list, 1, 100000), ExitedWithCode(1), "REALLOC: out of memory");
    set_alloc_hooks({});
    destroy_list(list);
}

TEST_F(CheckedAlloc, ZallocClearsTheBlockAndZeroBytesStillGiveABlock) {
    set_alloc_hooks({dirty_allocate, nullptr});
    auto* block = static_cast<unsigned char*>(checked_zalloc(100));
    EXPECT_EQ(g_log.calls, 1);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(block[i], 0) << i;
    std::free(block);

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
