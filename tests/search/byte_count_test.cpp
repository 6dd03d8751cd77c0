// The block counts of line ends and the high-byte test against byte-by-byte looks, on random
// bytes rich in CR and LF at every offset and length around the sixteen bytes taken at once,
// and over more than 255 blocks (where the block counters are summed).

#include "search/byte_count.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace ko::search {
namespace {

std::size_t plain_count(std::string_view bytes, std::size_t from, std::size_t to, bool crlf) {
    std::size_t count = 0;
    for (std::size_t i = from; i < to; ++i) {
        if (bytes[i] == '\n' && (!crlf || (i > from && bytes[i - 1] == '\r'))) ++count;
    }
    return count;
}

std::string random_bytes(std::mt19937& random, std::size_t size, const std::string& alphabet) {
    std::string bytes(size, ' ');
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (char& c : bytes)
        c = alphabet[pick(random)];
    return bytes;
}

TEST(ByteCount, LineEndsAgreeWithTheByteByByteCount) {
    std::mt19937 random(11);
    for (const std::size_t size : {0, 1, 15, 16, 17, 33, 200, 4096, 16 * 255 + 40, 70000}) {
        const std::string bytes = random_bytes(random, size, "\r\n\r\nab\n\x8a");
        for (int round = 0; round < 40; ++round) {
            std::uniform_int_distribution<std::size_t> place(0, size);
            std::size_t from = place(random);
            std::size_t to = place(random);
            if (from > to) std::swap(from, to);
            for (const bool crlf : {false, true}) {
                EXPECT_EQ(count_line_ends(bytes, from, to, crlf),
                          plain_count(bytes, from, to, crlf))
                    << size << " [" << from << ", " << to << ") crlf " << crlf;
            }
        }
        for (const bool crlf : {false, true})
            EXPECT_EQ(count_line_ends(bytes, 0, size, crlf), plain_count(bytes, 0, size, crlf));
    }
}

TEST(ByteCount, EveryLineEndOfALongRunIsCounted) {
    // Only line ends: every byte counter of a block reaches its limit before it is summed.
    const std::string lf(16 * 600 + 7, '\n');
    EXPECT_EQ(count_line_ends(lf, 0, lf.size(), false), lf.size());
    std::string crlf;
    for (int i = 0; i < 5000; ++i)
        crlf += "\r\n";
    EXPECT_EQ(count_line_ends(crlf, 0, crlf.size(), true), 5000u);
    // A LF at `from` behind a CR before it starts the counted range: no line end of its own.
    EXPECT_EQ(count_line_ends(crlf, 1, crlf.size(), true), 4999u);
    EXPECT_EQ(count_line_ends(crlf, 1, crlf.size(), false), 5000u);
}

TEST(ByteCount, AHighByteIsFoundWhereverItStands) {
    for (const std::size_t size : {1, 7, 8, 9, 63, 64, 65, 130, 1000}) {
        std::string bytes(size, 'a');
        EXPECT_FALSE(has_high_byte(bytes)) << size;
        for (std::size_t at = 0; at < size; ++at) {
            for (const char high : {'\x80', '\xff'}) {
                bytes[at] = high;
                EXPECT_TRUE(has_high_byte(bytes)) << size << " at " << at;
                bytes[at] = '\x7f';
                EXPECT_FALSE(has_high_byte(bytes)) << size << " at " << at;
                bytes[at] = 'a';
            }
        }
    }
}

} // namespace
} // namespace ko::search
