// Four-byte references to records: every address a record can be named by comes back from its
// reference, in small and full blocks, in dedicated blocks that move, and in windows that a
// released block left behind.

#include "storage/record_arena.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace ko::storage {
namespace {

struct Record {
    char* at;
    std::size_t size;
};

// Checks that the start and the last even byte of each record come back from their references
// and that no two records share a reference.
void expect_named_both_ways(const RecordArena& arena, const std::vector<Record>& records) {
    std::set<RecordRef> seen;
    for (const Record& record : records) {
        const RecordRef ref = arena.reference(record.at);
        EXPECT_NE(ref, 0u);
        EXPECT_EQ(arena.address(ref), record.at);
        EXPECT_TRUE(seen.insert(ref).second);
        char* last = record.at + (record.size - 1) / RecordArena::kRefUnit * RecordArena::kRefUnit;
        EXPECT_EQ(arena.address(arena.reference(last)), last);
    }
}

TEST(RecordArena, NoRecordIsReferenceZero) {
    RecordArena arena;
    EXPECT_EQ(arena.reference(nullptr), 0u);
    EXPECT_EQ(arena.address(0), nullptr);
    arena.allocate(64);
    EXPECT_EQ(arena.address(0), nullptr);
}

// Records of several sizes fill blocks from the first small one up to several of the largest,
// so that references reach the last windows of a block and the last offsets of a window.
TEST(RecordArena, EveryRecordIsFoundAgainFromItsReference) {
    const std::size_t sizes[] = {RecordArena::kMinRecord, 68, 1000, 4096, 100000};
    for (std::size_t size : sizes) {
        RecordArena arena;
        std::vector<Record> records;
        const std::size_t aligned = (size + RecordArena::kRecordAlign - 1) /
                                    RecordArena::kRecordAlign * RecordArena::kRecordAlign;
        for (std::size_t total = 0; total < 10 * 1024 * 1024; total += aligned)
            records.push_back({static_cast<char*>(arena.allocate(aligned)), aligned});
        EXPECT_GT(arena.stats().blocks, 4u) << size;
        expect_named_both_ways(arena, records);
        EXPECT_TRUE(arena.consistent()) << size;
    }
}

// A dedicated block that grows or shrinks may move; its window goes with it, so the reference
// of its start stays the same. Shrunk below the dedicated size it joins a shared block.
TEST(RecordArena, ADedicatedRecordKeepsItsReferenceWhenItMoves) {
    RecordArena arena;
    std::vector<Record> neighbours;
    for (int i = 0; i < 100; ++i)
        neighbours.push_back({static_cast<char*>(arena.allocate(200)), 200});
    std::size_t size = RecordArena::kDedicatedFrom;
    char* record = static_cast<char*>(arena.allocate(size));
    std::memcpy(record, "dedicated", 9);
    const RecordRef ref = arena.reference(record + 8);
    for (std::size_t grown : {size * 2, size * 16, size * 3}) {
        record = static_cast<char*>(arena.reallocate(record, size, grown, size));
        size = grown;
        EXPECT_EQ(arena.reference(record + 8), ref) << grown;
        EXPECT_EQ(arena.address(ref), record + 8);
        EXPECT_EQ(std::memcmp(record, "dedicated", 9), 0);
        EXPECT_TRUE(arena.consistent());
    }
    record = static_cast<char*>(arena.reallocate(record, size, 512, 512));
    EXPECT_EQ(std::memcmp(record, "dedicated", 9), 0);
    neighbours.push_back({record, 512});
    expect_named_both_ways(arena, neighbours);
    EXPECT_TRUE(arena.consistent());
}

// Blocks that ran empty go back and leave their windows; the blocks opened next take those
// numbers again, and every record, old or new, is still named right.
TEST(RecordArena, WindowsOfReleasedBlocksServeNewOnes) {
    RecordArena arena;
    std::vector<Record> kept;
    std::vector<Record> dropped;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 20000; ++i) {
            Record record{static_cast<char*>(arena.allocate(400)), 400};
            (i < 2000 ? kept : dropped).push_back(record);
        }
        char* dedicated = static_cast<char*>(arena.allocate(RecordArena::kDedicatedFrom));
        dropped.push_back({dedicated, RecordArena::kDedicatedFrom});
        const std::size_t blocks = arena.stats().blocks;
        for (const Record& record : dropped)
            arena.release_record(record.at, record.size);
        dropped.clear();
        arena.collect();
        EXPECT_LT(arena.stats().blocks, blocks);
        expect_named_both_ways(arena, kept);
        EXPECT_TRUE(arena.consistent());
    }
}

TEST(RecordArena, BytesLeftShrinkByTheBlocksTheReferencesName) {
    RecordArena arena;
    const std::size_t fresh = arena.bytes_left();
    // The references name 8 GiB of records, less the window that stands for "no record".
    EXPECT_EQ(fresh, (std::size_t(8) << 30) - RecordArena::kWindowSize);
    // A long line's block of its own is named by one window.
    arena.allocate(RecordArena::kDedicatedFrom);
    EXPECT_EQ(arena.bytes_left(), fresh - RecordArena::kWindowSize);
    arena.allocate(16 * RecordArena::kRecordAlign);
    EXPECT_LT(arena.bytes_left(), fresh - RecordArena::kWindowSize);
}

} // namespace
} // namespace ko::storage
