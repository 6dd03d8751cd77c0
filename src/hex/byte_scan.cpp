#include "hex/byte_scan.hpp"

#include "hex/hex_pattern.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string.h>

namespace ko::hex {

namespace {

// Reads start on this boundary so that a device transfers whole sectors.
constexpr std::int64_t kReadAlignment = 4096;
// The search by the first byte gives way after this many false candidates when they came
// on average closer than kSparseCandidateGap bytes apart.
constexpr std::size_t kDenseMissesAfter = 64;
constexpr std::size_t kSparseCandidateGap = 32;
// Bytes of each chunk counted to choose the key byte.
constexpr std::size_t kKeySampleBytes = 16384;

} // namespace

std::size_t rarest_pattern_byte(const unsigned char* sample, std::size_t count,
                                std::string_view pattern) {
    std::array<std::uint32_t, 256> seen{};
    for (std::size_t i = 0; i < count; ++i)
        ++seen[sample[i]];
    std::size_t key = 0;
    for (std::size_t k = 1; k < pattern.size(); ++k) {
        if (seen[static_cast<unsigned char>(pattern[k])] <
            seen[static_cast<unsigned char>(pattern[key])]) {
            key = k;
        }
    }
    return key;
}

std::int64_t find_in_memory(const unsigned char* data, std::size_t size, std::string_view pattern,
                            std::size_t key) {
    const std::size_t n = pattern.size();
    if (n == 0 || n > size) return -1;
    if (key >= n) key = 0;
    const auto key_byte = static_cast<unsigned char>(pattern[key]);
    const std::size_t last_start = size - n;
    std::size_t at = 0;
    std::size_t misses = 0;
    // memchr skips through bytes that cannot be the key byte of an occurrence many times
    // faster than any substring search, and the key is the pattern's byte that is rarest in
    // the data. When even that byte is common, the candidates come too thick and the C
    // library's memmem takes over for the rest.
    while (at <= last_start) {
        const void* hit = std::memchr(data + at + key, key_byte, last_start - at + 1);
        if (hit == nullptr) return -1;
        const auto i =
            static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - data) - key;
        if (std::memcmp(data + i, pattern.data(), n) == 0) return static_cast<std::int64_t>(i);
        at = i + 1;
        if (++misses > kDenseMissesAfter && misses * kSparseCandidateGap > at) {
            const void* found = memmem(data + at, size - at, pattern.data(), n);
            if (found == nullptr) return -1;
            return static_cast<const unsigned char*>(found) - data;
        }
    }
    return -1;
}

ByteScanner::ByteScanner(ByteSource source, std::string pattern, std::optional<std::int64_t> limit,
                         std::size_t chunk_bytes)
    : m_source(std::move(source)), m_pattern(std::move(pattern)),
      m_limit(limit ? *limit : std::numeric_limits<std::int64_t>::max()),
      m_chunk_bytes(std::max<std::size_t>(chunk_bytes, 1)) {}

namespace {

ScanResult scan_ended(ScanOutcome outcome, std::int64_t offset = -1) {
    ScanResult result;
    result.outcome = outcome;
    result.offset = offset;
    return result;
}

ScanResult scan_failed(ScanOutcome outcome, int error, std::string_view message) {
    ScanResult result = scan_ended(outcome);
    result.error = error;
    result.message = message;
    return result;
}

} // namespace

ScanResult ByteScanner::find(std::int64_t from, const SearchPoll& poll) {
    const auto n = static_cast<std::int64_t>(m_pattern.size());
    if (m_pattern.size() > kMaxPatternBytes)
        return scan_failed(ScanOutcome::too_long, EMSGSIZE, kPatternTooLongMessage);
    if (n == 0 || from < 0) return scan_ended(ScanOutcome::not_found);
    if (from > m_limit - n) return scan_ended(ScanOutcome::not_found);
    if (from < m_base || from > m_base + static_cast<std::int64_t>(m_filled)) {
        m_base = from - from % kReadAlignment;
        m_filled = 0;
        m_at_end = false;
    }
    for (;;) {
        const std::int64_t window_end =
            std::min(m_base + static_cast<std::int64_t>(m_filled), m_limit);
        if (window_end - from >= n) {
            const std::size_t start = static_cast<std::size_t>(from - m_base);
            const std::int64_t at =
                find_in_memory(m_data.data() + start, static_cast<std::size_t>(window_end - from),
                               m_pattern, m_key);
            if (at >= 0) return scan_ended(ScanOutcome::found, from + at);
            from = window_end - n + 1;
        }
        if (m_at_end || window_end >= m_limit) return scan_ended(ScanOutcome::not_found);
        if (!refill(from, poll)) {
            if (m_failed)
                return scan_failed(ScanOutcome::read_failed, m_read_error, kReadFailedMessage);
            return scan_ended(ScanOutcome::interrupted);
        }
    }
}

std::int64_t ByteScanner::repeats_after(std::int64_t at) const {
    const auto n = static_cast<std::int64_t>(m_pattern.size());
    const std::int64_t end = std::min(m_base + static_cast<std::int64_t>(m_filled), m_limit);
    if (n == 0 || at < m_base || at + n > end) return 0;
    // The bytes from `at` on repeat the occurrence as far as they equal themselves n bytes
    // further on; memcmp compares a block at a time.
    const unsigned char* first = m_data.data() + (at - m_base);
    const std::int64_t room = end - at - n; // bytes behind the occurrence
    const std::int64_t block = n * std::max<std::int64_t>(1, 4096 / n);
    std::int64_t same = 0;
    while (same + block <= room && std::memcmp(first + same, first + n + same, block) == 0)
        same += block;
    while (same + n <= room && std::memcmp(first + same, first + n + same, n) == 0)
        same += n;
    return same / n;
}

bool ByteScanner::refill(std::int64_t keep_from, const SearchPoll& poll) {
    const std::int64_t filled_end = m_base + static_cast<std::int64_t>(m_filled);
    if (poll && !poll(filled_end)) {
        m_failed = false;
        return false;
    }
    if (m_data.size() < m_chunk_bytes + kMaxPatternBytes) {
        m_data.resize(m_chunk_bytes + kMaxPatternBytes);
    }
    keep_from = std::clamp(keep_from, m_base, filled_end);
    const auto kept = static_cast<std::size_t>(filled_end - keep_from);
    if (kept > 0) {
        std::memmove(m_data.data(), m_data.data() + (keep_from - m_base), kept);
    }
    m_base = keep_from;
    m_filled = kept;
    std::size_t want = m_data.size() - kept;
    // The first read of a chunk goes up to an aligned offset, so that the following reads
    // start aligned.
    const auto past_boundary =
        static_cast<std::size_t>((filled_end + static_cast<std::int64_t>(want)) % kReadAlignment);
    if (want > past_boundary) want -= past_boundary;
    if (m_limit - filled_end < static_cast<std::int64_t>(want)) {
        want = static_cast<std::size_t>(m_limit - filled_end);
    }
    errno = 0;
    const std::int64_t got = m_source.read(filled_end, m_data.data() + kept, want);
    if (got < 0) {
        m_failed = true;
        m_read_error = errno != 0 ? errno : EIO;
        return false;
    }
    if (got == 0) {
        m_at_end = true;
    } else {
        const auto fresh = static_cast<std::size_t>(std::min<std::int64_t>(got, want));
        // The key byte is chosen again from a sample of every chunk, as the kind of data
        // may change along a file.
        m_key =
            rarest_pattern_byte(m_data.data() + kept, std::min(fresh, kKeySampleBytes), m_pattern);
        m_filled += fresh;
    }
    return true;
}

ScanResult find_bytes(const ByteSource& source, std::string_view pattern, std::int64_t from,
                      std::optional<std::int64_t> limit, const SearchPoll& poll) {
    ByteScanner scanner(source, std::string(pattern), limit);
    return scanner.find(from, poll);
}

} // namespace ko::hex
