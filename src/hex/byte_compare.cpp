/*
 * Finds where two byte sources differ when the second is read at the first's offset plus a shift,
 * and finds a new shift after an insertion. Offsets are the first file's. aligned_range gives the
 * overlap of both files and compared_end the end of their union. A byte outside the overlap exists
 * in one file only and counts as a difference. The searches read both files in blocks through
 * read_pair, ask the poll callback before each block so that the caller can stop them, and report
 * a failed read with errno's text.
 */
#include "hex/byte_compare.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/device.hpp"

namespace ko::hex {

namespace {

// Reads `count` bytes at `offset`, going on after short reads: the count read (less at the
// end of the file), or −1 with errno when a read failed.
std::int64_t read_fully(const ByteSource& source, std::int64_t offset, unsigned char* into,
                        std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const std::int64_t n = source.read(offset + std::int64_t(done), into + done, count - done);
        // A zero read means the end of the file, so fewer than count bytes come back.
        if (n < 0) return -1;
        if (n == 0) break;
        done += std::size_t(n);
    }
    return std::int64_t(done);
}

template <typename Result> Result read_failure() {
    // read_pair clears errno first, so 0 here means that no read set it; the result then carries
    // EIO.
    const int error = errno != 0 ? errno : EIO;
    Result result;
    result.error = error;
    result.message = "Unable to read: " + platform::error_text(error);
    result.outcome = CompareOutcome::read_failed;
    return result;
}

template <typename Result> Result stopped() {
    Result result;
    result.outcome = CompareOutcome::interrupted;
    return result;
}

CompareResult found_at(std::int64_t offset) {
    CompareResult result;
    result.outcome = CompareOutcome::found;
    result.offset = offset;
    return result;
}

// Both files' bytes beside each other over [from, from + count) of the first file.
struct BlockPair {
    std::vector<unsigned char> first;
    std::vector<unsigned char> second;
    std::size_t agreed = 0; // bytes both reads gave (fewer when a file was cut meanwhile)
};

bool read_pair(const ComparedPair& pair, std::int64_t from, std::size_t count, BlockPair& blocks) {
    blocks.first.resize(count);
    blocks.second.resize(count);
    // Cleared so that an error left by an earlier call is not reported for this read.
    errno = 0;
    const std::int64_t a = read_fully(pair.first, from, blocks.first.data(), count);
    if (a < 0) return false;
    const std::int64_t b = read_fully(pair.second, from + pair.shift, blocks.second.data(), count);
    if (b < 0) return false;
    blocks.agreed = std::size_t(std::min(a, b));
    return true;
}

} // namespace

AlignedRange aligned_range(const ComparedPair& pair) {
    // Shift 10 with sizes 100 and 50 gives [0, 40). Shift −5 gives a begin of 5, since lower first
    // offsets fall before the second file. The max keeps an empty range from ending before it
    // begins.
    const std::int64_t begin = std::max<std::int64_t>(0, -pair.shift);
    const std::int64_t end = std::min(pair.first_size, pair.second_size - pair.shift);
    return {begin, std::max(begin, end)};
}

std::int64_t compared_end(const ComparedPair& pair) {
    // Shift 10 with sizes 100 and 50 gives 100: bytes 40 to 99 of the first file have no partner.
    return std::max(pair.first_size, pair.second_size - pair.shift);
}

CompareResult next_difference(const ComparedPair& pair, std::int64_t from, const SearchPoll& poll,
                              std::size_t block_bytes) {
    from = std::max<std::int64_t>(from, 0);
    const std::int64_t end = compared_end(pair);
    if (from >= end) return {};
    const AlignedRange range = aligned_range(pair);
    // Below the overlap only the first file has bytes, so from itself differs.
    if (from < range.begin) return found_at(from);
    BlockPair blocks;
    for (std::int64_t at = from; at < range.end;) {
        if (poll && !poll(at)) return stopped<CompareResult>();
        const auto count =
            std::size_t(std::min<std::int64_t>(std::int64_t(block_bytes), range.end - at));
        if (!read_pair(pair, at, count, blocks)) return read_failure<CompareResult>();
        if (blocks.agreed == count &&
            std::memcmp(blocks.first.data(), blocks.second.data(), count) == 0) {
            at += std::int64_t(count);
            continue;
        }
        // When no byte within agreed differs, the mismatch lands at agreed, the first byte that
        // only one read returned.
        const auto stop = std::mismatch(blocks.first.begin(),
                                        blocks.first.begin() + std::ptrdiff_t(blocks.agreed),
                                        blocks.second.begin());
        return found_at(at + (stop.first - blocks.first.begin()));
    }
    // Past the overlap only one file goes on. from may already lie there, in which case the loop
    // never ran.
    if (range.end < end) return found_at(std::max(from, range.end));
    return {};
}

CompareResult previous_difference(const ComparedPair& pair, std::int64_t before,
                                  const SearchPoll& poll, std::size_t block_bytes) {
    const std::int64_t top = std::min(before, compared_end(pair));
    if (top <= 0) return {};
    const AlignedRange range = aligned_range(pair);
    // The byte just below top lies outside the overlap, so it differs without any read.
    if (top - 1 >= range.end || top - 1 < range.begin) return found_at(top - 1);
    BlockPair blocks;
    for (std::int64_t upto = top; upto > range.begin;) {
        if (poll && !poll(upto)) return stopped<CompareResult>();
        const auto count =
            std::size_t(std::min<std::int64_t>(std::int64_t(block_bytes), upto - range.begin));
        const std::int64_t at = upto - std::int64_t(count);
        if (!read_pair(pair, at, count, blocks)) return read_failure<CompareResult>();
        // A file cut while it is read: the bytes past what both reads gave differ.
        if (blocks.agreed < count) return found_at(upto - 1);
        if (std::memcmp(blocks.first.data(), blocks.second.data(), count) != 0) {
            std::size_t i = count;
            // memcmp found a difference, so this loop stops with i at least 1. With count 4 and
            // only index 1 differing, i stops at 2 and the result is at + 1.
            while (blocks.first[i - 1] == blocks.second[i - 1])
                --i;
            return found_at(at + std::int64_t(i) - 1);
        }
        upto = at;
    }
    // Bytes below the overlap exist only in the first file, so the highest of them is the next
    // difference going down.
    if (range.begin > 0) return found_at(range.begin - 1);
    return {};
}

RealignResult realign(const ComparedPair& pair, std::int64_t from, const SearchPoll& poll,
                      std::int64_t window) {
    RealignResult result;
    const std::int64_t second_from = from + pair.shift;
    if (from < 0 || second_from < 0 || from >= pair.first_size || second_from >= pair.second_size)
        return result;
    if (poll && !poll(from)) return stopped<RealignResult>();
    // Both files get window + run bytes, enough for a full run at any skip up to window.
    const auto span = std::size_t(window) + kRealignRunBytes;
    std::vector<unsigned char> first(span);
    std::vector<unsigned char> second(span);
    errno = 0;
    const std::int64_t first_count = read_fully(pair.first, from, first.data(), span);
    if (first_count < 0) return read_failure<RealignResult>();
    const std::int64_t second_count = read_fully(pair.second, second_from, second.data(), span);
    if (second_count < 0) return read_failure<RealignResult>();
    const std::int64_t run = std::int64_t(kRealignRunBytes);
    // A run of `length` bytes at a and b agrees: whole, or shorter where both files end there.
    const auto agrees = [&](std::int64_t a, std::int64_t b, std::int64_t length) {
        if (length <= 0) return false;
        // A run shorter than kRealignRunBytes counts only where it ends exactly at the end of both
        // files. A length that is zero or negative, from a skip past the data read, fails just
        // above.
        if (length < run &&
            (from + a + length != pair.first_size || second_from + b + length != pair.second_size))
            return false;
        return std::memcmp(first.data() + a, second.data() + b, std::size_t(length)) == 0;
    };
    // The smallest skip wins, and for each d, skipping bytes of the first file is tried before
    // skipping bytes of the second. With three bytes inserted at from in the first file, d 3
    // matches, giving first_offset from + 3 and shift pair.shift − 3.
    for (std::int64_t d = 0; d <= window; ++d) {
        // The callback is asked once every 4096 skips, not on each one.
        if (d % 4096 == 4095 && poll && !poll(from + d)) return stopped<RealignResult>();
        if (agrees(d, 0, std::min({run, first_count - d, second_count}))) {
            result.outcome = CompareOutcome::found;
            result.first_offset = from + d;
            result.shift = pair.shift - d;
            return result;
        }
        if (agrees(0, d, std::min({run, first_count, second_count - d}))) {
            result.outcome = CompareOutcome::found;
            result.first_offset = from;
            result.shift = pair.shift + d;
            return result;
        }
    }
    return result;
}

} // namespace ko::hex
