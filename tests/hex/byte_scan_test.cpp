#include "hex/byte_scan.hpp"

#include "hex/memory_file.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <random>
#include <unistd.h>

#include "support/temp_dir.hpp"

namespace ko::hex {
namespace {

using testing::MemoryFile;

std::string pattern_of_length(std::size_t n) {
    std::string p;
    for (std::size_t i = 0; i < n; ++i)
        p.push_back(static_cast<char>(0xA0 + i));
    return p;
}

// Every placement of the pattern around the part boundary at 256 and the boundaries of
// chunks of many sizes (reads that stop short included) is found at its own offset.
TEST(ByteScan, FindsThePatternAcrossEveryPartAndChunkBoundary) {
    const std::size_t chunk_sizes[] = {1, 2, 3, 16, 100, 255, 256, 257, kScanChunkBytes};
    for (const std::size_t n : {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{80}}) {
        const std::string pattern = pattern_of_length(n);
        for (std::size_t at = 256 - n; at <= 256; ++at) {
            for (const std::size_t chunk : chunk_sizes) {
                for (const std::size_t max_read : {std::size_t{0}, std::size_t{7}}) {
                    MemoryFile file{std::string(600, '\x11')};
                    file.bytes.replace(at, n, pattern);
                    file.max_read = max_read;
                    ByteScanner scanner(file.source(), pattern, std::nullopt, chunk);
                    const ScanResult got = scanner.find(0, nullptr);
                    ASSERT_EQ(got.outcome, ScanOutcome::found)
                        << "n " << n << " at " << at << " chunk " << chunk;
                    EXPECT_EQ(got.offset, static_cast<std::int64_t>(at))
                        << "n " << n << " chunk " << chunk << " max_read " << max_read;
                    // Nothing further, and the bytes of the part after are not taken for
                    // a second occurrence.
                    EXPECT_EQ(scanner.find(got.offset + 1, nullptr).outcome,
                              ScanOutcome::not_found);
                }
            }
        }
    }
}

// Successive finds from one past each occurrence list exactly the occurrences a plain
// comparison finds, overlapping ones included.
TEST(ByteScan, SuccessiveFindsMatchAPlainComparison) {
    std::mt19937 random(17);
    for (int round = 0; round < 40; ++round) {
        std::string text(3000, 'a');
        for (char& c : text)
            c = static_cast<char>('a' + random() % 3);
        const std::string pattern = text.substr(random() % 2900, 1 + random() % 6);
        std::vector<std::int64_t> expected;
        for (std::size_t i = 0; i + pattern.size() <= text.size(); ++i) {
            if (text.compare(i, pattern.size(), pattern) == 0) expected.push_back(i);
        }
        MemoryFile file{text};
        ByteScanner scanner(file.source(), pattern, std::nullopt, 64 + round);
        std::vector<std::int64_t> got;
        for (ScanResult r = scanner.find(0, nullptr); r.outcome == ScanOutcome::found;
             r = scanner.find(r.offset + 1, nullptr)) {
            got.push_back(r.offset);
        }
        EXPECT_EQ(got, expected) << "pattern " << pattern;
    }
}

// Whichever pattern byte candidates are looked for by, and whether they come sparse or so
// thick that the search changes its method, the first occurrence is the one found.
TEST(ByteScan, EveryKeyByteFindsTheFirstOccurrence) {
    struct Case {
        std::string data;
        std::string pattern;
    };
    std::string zeros(5000, '\0');
    std::string zeros_with_hit = zeros;
    zeros_with_hit.replace(4321, 4, std::string("\0\0\0\1", 4));
    std::string blanks(5000, ' ');
    blanks.replace(3000, 5, "  x  ");
    const Case cases[] = {
        {zeros_with_hit, std::string("\0\0\0\1", 4)},
        {zeros, std::string("\0\0\0\1", 4)},
        {blanks, "  x  "},
        {blanks, "  y  "},
        {"abcabcabd", "abd"},
        {"aaaaaaaaab", "aab"},
        {"x", "x"},
        {"xy", "y"},
    };
    for (const Case& c : cases) {
        const auto expected = static_cast<std::int64_t>(c.data.find(c.pattern));
        const auto* data = reinterpret_cast<const unsigned char*>(c.data.data());
        for (std::size_t key = 0; key < c.pattern.size(); ++key) {
            EXPECT_EQ(find_in_memory(data, c.data.size(), c.pattern, key),
                      expected == static_cast<std::int64_t>(std::string::npos) ? -1 : expected)
                << "pattern of " << c.pattern.size() << " key " << key;
        }
    }
}

TEST(ByteScan, TheKeyIsThePatternByteRarestInTheData) {
    const std::string sample = std::string(100, '\0') + std::string(10, '\1') + "AB";
    const auto* data = reinterpret_cast<const unsigned char*>(sample.data());
    EXPECT_EQ(rarest_pattern_byte(data, sample.size(), std::string("\0\0\1\0", 4)), 2u);
    EXPECT_EQ(rarest_pattern_byte(data, sample.size(), std::string("\0\1B", 3)), 2u);
    EXPECT_EQ(rarest_pattern_byte(data, sample.size(), "xyz"), 0u); // none there: the first
}

struct LimitCase {
    std::int64_t from;
    std::optional<std::int64_t> limit;
    ScanOutcome outcome;
};

TEST(ByteScan, AnOccurrenceMustEndAtOrBeforeTheLimit) {
    // "AB" at offsets 300 and 301.
    MemoryFile file{std::string(1000, '.')};
    file.bytes.replace(300, 2, "AB");
    const LimitCase cases[] = {
        {0, std::nullopt, ScanOutcome::found},
        {0, 302, ScanOutcome::found},
        {0, 5000, ScanOutcome::found},    // a limit past the end of the file
        {0, 301, ScanOutcome::not_found}, // the occurrence would end past the limit
        {0, 300, ScanOutcome::not_found},
        {300, 300, ScanOutcome::not_found}, // an empty block finds nothing
        {0, 0, ScanOutcome::not_found},     // an empty block at the start of the file too
        {301, std::nullopt, ScanOutcome::not_found},
    };
    for (const LimitCase& c : cases) {
        for (const std::size_t chunk : {std::size_t{3}, std::size_t{256}, kScanChunkBytes}) {
            ByteScanner scanner(file.source(), "AB", c.limit, chunk);
            const ScanResult got = scanner.find(c.from, nullptr);
            EXPECT_EQ(got.outcome, c.outcome)
                << "from " << c.from << " limit " << c.limit.value_or(-1) << " chunk " << chunk;
            if (got.outcome == ScanOutcome::found) {
                EXPECT_EQ(got.offset, 300);
            }
        }
    }
}

TEST(ByteScan, ReadsNothingPastTheLimit) {
    MemoryFile file{std::string(100000, '.')};
    ByteScanner scanner(file.source(), "AB", 5000, 1024);
    EXPECT_EQ(scanner.find(100, nullptr).outcome, ScanOutcome::not_found);
    for (const auto& [offset, count] : file.reads) {
        EXPECT_LE(offset + static_cast<std::int64_t>(count), 5000);
    }
}

TEST(ByteScan, ReadsLargeChunksOnceEach) {
    MemoryFile file{std::string(3 << 20, '.')};
    ByteScanner scanner(file.source(), "ABCDEFGH", std::nullopt);
    EXPECT_EQ(scanner.find(0, nullptr).outcome, ScanOutcome::not_found);
    std::int64_t asked = 0;
    for (const auto& [offset, count] : file.reads) {
        EXPECT_GE(count, std::size_t{64} << 10);
        asked += static_cast<std::int64_t>(count);
    }
    // Each byte of the file is asked for once, plus the last empty read telling the end.
    EXPECT_LE(static_cast<std::size_t>(asked), file.bytes.size() + kScanChunkBytes + 80);
    EXPECT_LE(file.reads.size(), std::size_t{5});
}

TEST(ByteScan, PatternsOverEightyBytesAreRefused) {
    MemoryFile file{std::string(200, 'x')};
    const ScanResult refused =
        find_bytes(file.source(), std::string(81, 'x'), 0, std::nullopt, nullptr);
    EXPECT_EQ(refused.outcome, ScanOutcome::too_long);
    EXPECT_EQ(refused.error, EMSGSIZE);
    EXPECT_EQ(refused.message, "Searchstring too long !!");
    const ScanResult found =
        find_bytes(file.source(), std::string(80, 'x'), 0, std::nullopt, nullptr);
    EXPECT_EQ(found.outcome, ScanOutcome::found);
    EXPECT_FALSE(found.failed());
    EXPECT_EQ(find_bytes(file.source(), "", 0, std::nullopt, nullptr).outcome,
              ScanOutcome::not_found);
}

TEST(ByteScan, AReadFailureEndsTheSearchButEarlierBytesAreSearched) {
    MemoryFile file{std::string(10000, '.')};
    file.bytes.replace(100, 2, "AB");
    file.bytes.replace(9000, 2, "CD");
    file.fail_reads_from = 4096;
    EXPECT_EQ(find_bytes(file.source(), "AB", 0, std::nullopt, nullptr).outcome,
              ScanOutcome::found);
    ByteScanner scanner(file.source(), "CD", std::nullopt, 1000);
    const ScanResult failed = scanner.find(0, nullptr);
    EXPECT_EQ(failed.outcome, ScanOutcome::read_failed);
    EXPECT_EQ(failed.error, EIO); // the source set no errno
    EXPECT_EQ(failed.message, "Unable to read sector");
}

TEST(ByteScan, ThePollSeesProgressAndCanStopTheSearch) {
    MemoryFile file{std::string(10000, '.')};
    file.bytes.replace(9000, 2, "CD");
    std::vector<std::int64_t> reached;
    const SearchPoll stop_at_third = [&](std::int64_t offset) {
        reached.push_back(offset);
        return reached.size() < 3;
    };
    ByteScanner scanner(file.source(), "CD", std::nullopt, 1000);
    EXPECT_EQ(scanner.find(0, stop_at_third).outcome, ScanOutcome::interrupted);
    ASSERT_EQ(reached.size(), 3u);
    EXPECT_LT(reached[0], reached[1]);
    EXPECT_LT(reached[1], reached[2]);
    // A later search goes on from where it was stopped.
    const ScanResult resumed = scanner.find(reached.back() - 1, nullptr);
    EXPECT_EQ(resumed.outcome, ScanOutcome::found);
    EXPECT_EQ(resumed.offset, 9000);
}

// Offsets past 4 GiB, from a source that makes up a 5 GiB file of zeros with two bytes set.
TEST(ByteScan, FindsOccurrencesPastFourGibibytes) {
    constexpr std::int64_t kSize = std::int64_t{5} << 30;
    constexpr std::int64_t kAt = kSize - 300; // straddles a part boundary: 300 is not a multiple
    const ByteSource source{[](std::int64_t offset, unsigned char* into, std::size_t count) {
        if (offset >= kSize) return std::int64_t{0};
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(count, kSize - offset));
        std::memset(into, 0, n);
        for (std::int64_t i = 0; i < 2; ++i) {
            if (kAt + i >= offset && kAt + i < offset + static_cast<std::int64_t>(n)) {
                into[kAt + i - offset] = i == 0 ? 0x0D : 0x0A;
            }
        }
        return static_cast<std::int64_t>(n);
    }};
    const ScanResult got =
        find_bytes(source, "\r\n", kSize - (std::int64_t{3} << 20) + 7, std::nullopt, nullptr);
    ASSERT_EQ(got.outcome, ScanOutcome::found);
    EXPECT_EQ(got.offset, kAt);
    EXPECT_EQ(find_bytes(source, "\r\n", kAt, kAt + 1, nullptr).outcome, ScanOutcome::not_found);
}

// The same through pread on a sparse file of 5 GiB with the bytes written beyond 4 GiB.
TEST(ByteScan, FindsBytesInASparseFileBeyondFourGibibytes) {
    ko::testing::TempDir dir;
    const std::string name = dir.file("sparse");
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    constexpr std::int64_t kAt = (std::int64_t{4} << 30) + 1000 * 256 + 254;
    if (::ftruncate(fd, std::int64_t{5} << 30) != 0 || ::pwrite(fd, "\x0D\x0A", 2, kAt) != 2) {
        ::close(fd);
        GTEST_SKIP() << "no room for a sparse file of 5 GiB here";
    }
    const ByteSource source{[fd](std::int64_t offset, unsigned char* into, std::size_t count) {
        return static_cast<std::int64_t>(::pread(fd, into, count, offset));
    }};
    const ScanResult got =
        find_bytes(source, "\r\n", kAt - 3 * kScanChunkBytes - 5, std::nullopt, nullptr);
    ::close(fd);
    ASSERT_EQ(got.outcome, ScanOutcome::found);
    EXPECT_EQ(got.offset, kAt);
    EXPECT_EQ(got.offset / 256, (std::int64_t{4} << 30) / 256 + 1000);
    EXPECT_EQ(got.offset % 256, 254);
}

} // namespace
} // namespace ko::hex
