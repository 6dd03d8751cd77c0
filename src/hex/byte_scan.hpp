#pragma once
// Finding a byte pattern in a file through positioned reads. The file is read in large
// chunks (not part by part) and an occurrence is told as its file offset, so that it may
// straddle any part or chunk boundary; the caller maps it to a part and a byte.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/outcome.hpp"

namespace ko::hex {

// Positioned reads of the file being searched.
struct ByteSource {
    // Reads up to `count` bytes at `offset` into `into`: the count read, 0 at the end of the
    // file, −1 on failure. A shorter count than asked is not the end; 0 is.
    std::function<std::int64_t(std::int64_t offset, unsigned char* into, std::size_t count)> read;
};

// Called before each chunk is read, with the file offset reached; false stops the search.
using SearchPoll = std::function<bool(std::int64_t reached)>;

enum class [[nodiscard]] ScanOutcome{
    found,
    not_found,   // no occurrence before the end of the file or the limit
    interrupted, // the poll said stop
    read_failed, // a read failed before an occurrence was found
    too_long,    // the pattern is longer than a hex search accepts
};

// Where the pattern was found. A read that failed and a pattern that is too long are failures:
// failed() with the errno of the read (EIO when it gave none) or EMSGSIZE, and the message the
// hex editor shows; the other outcomes are no failure.
struct [[nodiscard]] ScanResult : platform::Outcome {
    ScanOutcome outcome = ScanOutcome::not_found;
    std::int64_t offset = -1; // file offset of the occurrence when found
};

// Bytes read per chunk.
constexpr std::size_t kScanChunkBytes = std::size_t{1} << 20;

// Finds successive occurrences of one pattern. The scanner keeps the chunk it read last, so
// that a run of finds going forward reads each byte of the file once; it trusts that bytes
// at or after the offset it is asked to search from have not changed since they were read
// (a replacement written at an occurrence only changes bytes before the next search start).
class ByteScanner {
  public:
    // `limit`: file offset just past the last byte an occurrence may cover; no value means
    // the end of the file. A limit at or before the search start finds nothing.
    ByteScanner(ByteSource source, std::string pattern, std::optional<std::int64_t> limit,
                std::size_t chunk_bytes = kScanChunkBytes);

    // The first occurrence that begins at or after `from`.
    ScanResult find(std::int64_t from, const SearchPoll& poll);

    // How many occurrences follow the one found at `at` back to back (at at + n, at + 2n, …
    // for a pattern of n bytes), counting those in the bytes read already and before the
    // limit. A run of replacements writes them at once.
    std::int64_t repeats_after(std::int64_t at) const;

    const std::string& pattern() const { return m_pattern; }

  private:
    // Reads the next chunk after the buffered bytes, keeping the bytes from `keep_from` on.
    // False when the poll stopped it or the read failed (m_failed tells which).
    bool refill(std::int64_t keep_from, const SearchPoll& poll);

    ByteSource m_source;
    std::string m_pattern;
    std::int64_t m_limit;              // end of the searched range; INT64_MAX when none
    std::size_t m_chunk_bytes;         // bytes asked for per read
    std::vector<unsigned char> m_data; // buffered bytes of the file
    std::int64_t m_base = 0;           // file offset of m_data[0]
    std::size_t m_filled = 0;          // bytes of m_data that hold file bytes
    bool m_at_end = false;             // the file ends after the buffered bytes
    bool m_failed = false;             // the last refill failed to read
    int m_read_error = 0;              // its errno
    std::size_t m_key = 0;             // index of the pattern byte memchr looks for
};

// One search, with a scanner of its own.
ScanResult find_bytes(const ByteSource& source, std::string_view pattern, std::int64_t from,
                      std::optional<std::int64_t> limit, const SearchPoll& poll);

// The first occurrence of `pattern` in `size` bytes at `data`, or −1. Candidates are found by
// the pattern's byte at index `key` (best the one rarest in the data).
std::int64_t find_in_memory(const unsigned char* data, std::size_t size, std::string_view pattern,
                            std::size_t key = 0);

// The index of the pattern's byte that occurs least often in the `count` bytes at `sample`.
std::size_t rarest_pattern_byte(const unsigned char* sample, std::size_t count,
                                std::string_view pattern);

} // namespace ko::hex
