#pragma once
// Comparing two files byte by byte through positioned reads, for the hex editor's compare.
// Byte x of the first file stands beside byte x + shift of the second (the shift is 0 until a
// re-align moved it). Where one file has no byte beside the other's, the bytes differ: two
// files of different lengths agree at most up to the shorter one's end. The searches read
// large blocks of both files and compare them with memcmp before looking at single bytes, and
// ask their poll before each block so that a long search can be stopped.

#include <cstddef>
#include <cstdint>

#include "hex/byte_scan.hpp"
#include "platform/outcome.hpp"

namespace ko::hex {

// The two files and how they stand beside each other.
struct ComparedPair {
    ByteSource first;
    ByteSource second;
    std::int64_t first_size = 0;
    std::int64_t second_size = 0;
    std::int64_t shift = 0; // byte x of the first file stands beside byte x + shift
};

enum class [[nodiscard]] CompareOutcome{
    found,
    none,        // the files agree over the searched range
    interrupted, // the poll said stop
    read_failed, // a read failed (error and message say why)
};

struct [[nodiscard]] CompareResult : platform::Outcome {
    CompareOutcome outcome = CompareOutcome::none;
    std::int64_t offset = -1; // the first file's offset of the difference when found
};

// Bytes read from each file per block.
constexpr std::size_t kCompareBlockBytes = std::size_t{1} << 20;

// The range of the first file's offsets that have a byte of the second file beside them:
// [begin, end). Offsets of the first file outside it, and the second's bytes past its end,
// differ.
struct AlignedRange {
    std::int64_t begin = 0;
    std::int64_t end = 0;
};
AlignedRange aligned_range(const ComparedPair& pair);
// One past the last first-file offset at which a difference can stand: the longer side's end
// in the first file's offsets.
std::int64_t compared_end(const ComparedPair& pair);

// The first difference at or after `from` (first-file offset).
CompareResult next_difference(const ComparedPair& pair, std::int64_t from, const SearchPoll& poll,
                              std::size_t block_bytes = kCompareBlockBytes);
// The last difference before `before` (first-file offset).
CompareResult previous_difference(const ComparedPair& pair, std::int64_t before,
                                  const SearchPoll& poll,
                                  std::size_t block_bytes = kCompareBlockBytes);

// Where the two files agree again after bytes were inserted or deleted in one of them.
struct [[nodiscard]] RealignResult : platform::Outcome {
    CompareOutcome outcome = CompareOutcome::none;
    std::int64_t first_offset = -1; // the first file's offset where they agree again
    std::int64_t shift = 0;         // the new shift from there on
};

// Bytes that must agree for a place to count as agreeing again (fewer at the files' end).
constexpr std::size_t kRealignRunBytes = 16;
// How far a re-align looks past `from` in either file.
constexpr std::int64_t kRealignWindow = 64 * 1024;

// The smallest skip d (0 … window) such that the run of bytes at `from` + d in the first file
// equals the run at `from` + shift in the second (bytes deleted from the second), or the run at
// `from` in the first equals the run at `from` + shift + d in the second (bytes inserted in
// the second). A skip of 0 means they agree at `from` already.
RealignResult realign(const ComparedPair& pair, std::int64_t from, const SearchPoll& poll,
                      std::int64_t window = kRealignWindow);

} // namespace ko::hex
