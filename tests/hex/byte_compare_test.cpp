/*
 * Checks the forward and backward difference searches over a ComparedPair of two byte sources, the
 * realign search that finds a shift after which the files agree, and how these searches handle a
 * poll that stops them and a read that fails. The table-driven tests read from MemoryFile sources
 * held in memory. The last test builds two sparse 5 GiB files and reads them with pread, so that
 * offsets need more than 32 bits. Each difference search returns a CompareResult, and the tests
 * check its outcome and offset. The shift and offset that realign returns are then fed into a
 * second pair, to confirm that the files agree from there to the end.
 */
#include "hex/byte_compare.hpp"

#include "hex/memory_file.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "support/temp_dir.hpp"

namespace ko::hex {
namespace {

using testing::MemoryFile;

// Used in the offset columns where no difference exists; the test then expects both offset -1 and
// the outcome none.
constexpr std::int64_t kNone = -1;

// Repeats the letters a to w, so byte i is 'a' + i % 23; for example, byte 25 is 'c'.
std::string filled(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>('a' + i % 23);
    return s;
}

// XOR with the nonzero 0x5A always changes the byte, so the result differs from the input at
// position at alone; for example, 'a' (0x61) becomes 0x3B.
std::string changed_at(std::string s, std::size_t at) {
    s[at] = static_cast<char>(s[at] ^ 0x5A);
    return s;
}

// One row of the table: two file contents, the shift between them, and for each direction a start
// offset with its expected answer.
struct DiffCase {
    const char* name;
    std::string first;
    std::string second;
    std::int64_t shift;
    std::int64_t from;     // next difference from here
    std::int64_t next;     // kNone: none
    std::int64_t before;   // previous difference before here
    std::int64_t previous; // kNone: none
};

// Every case at several block sizes and with reads that stop short: the same answers.
TEST(ByteCompare, NextAndPreviousDifference) {
    // 3000 bytes leave a partial last block at block sizes 7 and 1024 (3000 = 2 × 1024 + 952),
    // which tests the block-boundary handling.
    const std::string base = filled(3000);
    // The before bound is exclusive and the from bound is inclusive. In "last byte from it", next
    // from 2999 finds 2999 itself, but previous before 2999 finds nothing. In "second longer",
    // previous before 3003 finds 3002, the last extra byte.
    const DiffCase cases[] = {
        {"equal", base, base, 0, 0, kNone, 3000, kNone},
        {"one byte", base, changed_at(base, 1234), 0, 0, 1234, 3000, 1234},
        {"past the one byte", base, changed_at(base, 1234), 0, 1235, kNone, 1234, kNone},
        {"first byte", base, changed_at(base, 0), 0, 0, 0, 3000, 0},
        {"last byte", base, changed_at(base, 2999), 0, 0, 2999, 3000, 2999},
        {"last byte from it", base, changed_at(base, 2999), 0, 2999, 2999, 2999, kNone},
        // The longer file's rest differs: its first byte past the shorter one's end.
        {"second longer", base, base + "xyz", 0, 0, 3000, 3003, 3002},
        {"first longer", base + "xyz", base, 0, 5, 3000, 3000, kNone},
        {"first longer, last of it", base + "xyz", base, 0, 3001, 3001, 3003, 3002},
        {"empty second", base, "", 0, 7, 7, 7, 6},
        {"both empty", "", "", 0, 0, kNone, 0, kNone},
        // A shift of 3: byte x of the first stands beside byte x + 3 of the second.
        {"shifted, equal", base, "ABC" + base, 3, 0, kNone, 3000, kNone},
        {"shifted, one byte", base, "ABC" + changed_at(base, 77), 3, 0, 77, 3000, 77},
        // A shift of −2: the first's bytes 0 and 1 have nothing beside them.
        {"shifted back", "QQ" + base, base, -2, 0, 0, 3002, 1},
        {"shifted back, from 2", "QQ" + base, base, -2, 2, kNone, 3002, 1},
    };
    // Every row runs at block sizes 1, 7, 1024 and the library default, each with max_read 0 and
    // 5. An off-by-one at a block edge therefore shows up as a wrong offset in at least one
    // combination.
    for (const DiffCase& c : cases) {
        for (const std::size_t block :
             {std::size_t{1}, std::size_t{7}, std::size_t{1024}, kCompareBlockBytes}) {
            for (const std::size_t max_read : {std::size_t{0}, std::size_t{5}}) {
                MemoryFile a{c.first};
                MemoryFile b{c.second};
                a.max_read = b.max_read = max_read;
                // The sizes are given apart from the sources, and the pair uses them to find where
                // each file ends, as the rows with unequal lengths and an empty file depend on.
                const ComparedPair pair{a.source(), b.source(), std::int64_t(c.first.size()),
                                        std::int64_t(c.second.size()), c.shift};
                // A null poll means nothing stops the search, and block overrides the default read
                // size.
                const CompareResult next = next_difference(pair, c.from, nullptr, block);
                EXPECT_EQ(next.offset, c.next) << c.name << " block " << block;
                EXPECT_EQ(next.outcome,
                          c.next == kNone ? CompareOutcome::none : CompareOutcome::found)
                    << c.name;
                const CompareResult previous = previous_difference(pair, c.before, nullptr, block);
                EXPECT_EQ(previous.offset, c.previous) << c.name << " block " << block;
                EXPECT_EQ(previous.outcome,
                          c.previous == kNone ? CompareOutcome::none : CompareOutcome::found)
                    << c.name;
            }
        }
    }
}

// The poll stops a search before its next block; a read that fails is reported with its code.
TEST(ByteCompare, StopsWhenPolledAndReportsAFailedRead) {
    const std::string base = filled(5000);
    MemoryFile a{base};
    MemoryFile b{changed_at(base, 4999)};
    const ComparedPair pair{a.source(), b.source(), 5000, 5000, 0};
    int polls = 0;
    // Returns true on polls 1 and 2 and false on the third, so the search reads two 1000-byte
    // blocks and then stops.
    const SearchPoll stop_third = [&polls](std::int64_t) { return ++polls < 3; };
    const CompareResult stopped = next_difference(pair, 0, stop_third, 1000);
    EXPECT_EQ(stopped.outcome, CompareOutcome::interrupted);
    EXPECT_EQ(polls, 3);
    EXPECT_EQ(a.reads.back().first, 1000); // two blocks read, the third not
    // From here on, b refuses reads from offset 2000. The only difference is at 4999, so the
    // failure comes before any answer.
    b.fail_reads_from = 2000;
    const CompareResult failed = next_difference(pair, 0, nullptr, 1000);
    EXPECT_EQ(failed.outcome, CompareOutcome::read_failed);
    EXPECT_TRUE(failed.failed());
    EXPECT_FALSE(failed.message.empty());
    // -1 turns the failing off again. polls is reset so that stop_third again allows exactly two
    // polls.
    b.fail_reads_from = -1;
    polls = 0;
    // Back from 4000, no byte differs (the one difference is at 4999), so only the poll can end
    // this search.
    const CompareResult back = previous_difference(pair, 4000, stop_third, 1000);
    EXPECT_EQ(back.outcome, CompareOutcome::interrupted);
}

struct RealignCase {
    const char* name;
    std::string first;
    std::string second;
    std::int64_t from;
    bool found;
    std::int64_t first_offset;
    std::int64_t shift;
};

TEST(ByteCompare, RealignFindsWhereTheFilesAgreeAgain) {
    const std::string head = filled(100);
    const std::string tail = filled(2000).substr(7);
    // 70000 bytes of 0x01 are inserted into the second file. The test expects realign to report
    // none rather than find the tail past this gap.
    const std::string big_gap(70000, '\x01');
    // In "deleted from the second", first_offset 105 with shift -5 puts the first file's byte 105
    // beside the second file's byte 100, where the tail starts in both.
    const RealignCase cases[] = {
        {"agree already", head + tail, head + tail, 100, true, 100, 0},
        {"inserted in the second", head + tail, head + "12345" + tail, 100, true, 100, 5},
        {"deleted from the second", head + "12345" + tail, head + tail, 100, true, 105, -5},
        // Near the end fewer bytes than a run agree: only when both files end there.
        {"inserted before the end", head + "xyz", head + "12xyz", 100, true, 100, 2},
        {"nothing agrees", head + tail, head + std::string(tail.size(), '#'), 100, false, 0, 0},
        {"beyond the window", head + tail, head + big_gap + tail, 100, false, 0, 0},
    };
    for (const RealignCase& c : cases) {
        MemoryFile a{c.first};
        MemoryFile b{c.second};
        const ComparedPair pair{a.source(), b.source(), std::int64_t(c.first.size()),
                                std::int64_t(c.second.size()), 0};
        const RealignResult got = realign(pair, c.from, nullptr);
        EXPECT_EQ(got.outcome, c.found ? CompareOutcome::found : CompareOutcome::none) << c.name;
        // Rows with no answer expect no offset or shift, so there is nothing more to check for
        // them.
        if (!c.found) continue;
        EXPECT_EQ(got.first_offset, c.first_offset) << c.name;
        EXPECT_EQ(got.shift, c.shift) << c.name;
        // From there the files agree to the end.
        const ComparedPair after{a.source(), b.source(), pair.first_size, pair.second_size,
                                 got.shift};
        EXPECT_EQ(next_difference(after, got.first_offset, nullptr).outcome, CompareOutcome::none)
            << c.name;
    }
}

// Two sparse files of 5 GiB through pread, differing in their last byte only: found from
// either side at its 64-bit offset.
TEST(ByteCompare, SparseFilesOfFiveGibibytesDifferingInTheLastByte) {
    ko::testing::TempDir dir;
    // 5 << 30 is 5368709120 bytes, more than 32 bits can hold, so every offset near the end needs
    // the 64-bit path.
    constexpr std::int64_t kSize = std::int64_t{5} << 30;
    int fds[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
        const std::string name = dir.file(i == 0 ? "a" : "b");
        fds[i] = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fds[i], 0);
        // ftruncate extends the file as a sparse region that reads as zeros. Only the last byte is
        // written, 'A' in one file and 'B' in the other, so the files differ there alone.
        if (::ftruncate(fds[i], kSize) != 0 ||
            ::pwrite(fds[i], i == 0 ? "A" : "B", 1, kSize - 1) != 1) {
            ::close(fds[0]);
            if (fds[1] >= 0) ::close(fds[1]);
            GTEST_SKIP() << "no room for two sparse files of 5 GiB here";
        }
    }
    // Wraps a descriptor as a ByteSource. pread's result, either a byte count or -1, is passed
    // back widened to 64 bits.
    const auto source = [](int fd) {
        return ByteSource{[fd](std::int64_t offset, unsigned char* into, std::size_t count) {
            return static_cast<std::int64_t>(::pread(fd, into, count, offset));
        }};
    };
    const ComparedPair pair{source(fds[0]), source(fds[1]), kSize, kSize, 0};
    // The start is 20 default blocks plus 3 bytes before the end, so the forward search runs
    // through blocks that don't line up with the end of the file.
    const std::int64_t from = kSize - 20 * std::int64_t(kCompareBlockBytes) - 3;
    const CompareResult next = next_difference(pair, from, nullptr);
    // Back from the last byte nothing differs: the search goes on until a poll stops it.
    int polls = 0;
    const CompareResult stopped =
        previous_difference(pair, kSize - 1, [&polls](std::int64_t) { return ++polls < 20; });
    // Starting at kSize lets the exclusive bound include the last byte, so kSize - 1 is found.
    const CompareResult previous = previous_difference(pair, kSize, nullptr);
    // No bytes are left at kSize, so the search reports none.
    const CompareResult past = next_difference(pair, kSize, nullptr);
    ::close(fds[0]);
    ::close(fds[1]);
    // The descriptors are closed before these checks, because a failed ASSERT returns from the
    // test at once.
    ASSERT_EQ(next.outcome, CompareOutcome::found);
    EXPECT_EQ(next.offset, kSize - 1);
    ASSERT_EQ(previous.outcome, CompareOutcome::found);
    EXPECT_EQ(previous.offset, kSize - 1);
    EXPECT_EQ(past.outcome, CompareOutcome::none);
    EXPECT_EQ(stopped.outcome, CompareOutcome::interrupted);
}

} // namespace
} // namespace ko::hex
