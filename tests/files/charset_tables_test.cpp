/*
 * Checks the paired single-byte tables between the OEM and ANSI character sets: each listed pair
 * must map both ways, and a run of bytes converted OEM to ANSI and back must come out unchanged.
 */
#include <gtest/gtest.h>

#include "files/charset_tables.hpp"

namespace ko::files {
namespace {

struct Pair {
    unsigned char oem;
    unsigned char ansi;
};

class CharsetPairs : public ::testing::TestWithParam<Pair> {};

TEST_P(CharsetPairs, MapBothWays) {
    EXPECT_EQ(kOemToAnsi[GetParam().oem], GetParam().ansi);
    EXPECT_EQ(kAnsiToOem[GetParam().ansi], GetParam().oem);
}

// ü é ä Ä ö Ö ß £, and ASCII unchanged.
INSTANTIATE_TEST_SUITE_P(Exact, CharsetPairs,
                         ::testing::Values(Pair{0x81, 0xFC}, Pair{0x82, 0xE9}, Pair{0x84, 0xE4},
                                           Pair{0x8E, 0xC4}, Pair{0x94, 0xF6}, Pair{0x99, 0xD6},
                                           Pair{0xE1, 0xDF}, Pair{0x9C, 0xA3}, Pair{'A', 'A'},
                                           Pair{0x1A, 0x1A}));

TEST(Charset, BoxCharactersSurviveTheRoundTrip) {
    char bytes[] = {'\xC4', '\xB3', '\xDA', '\xDB'};
    oem_to_ansi_bytes(bytes, sizeof bytes);
    // The first byte must not be turned into a plain '-' on the way to ANSI, or the way back could
    // not restore it.
    EXPECT_NE(bytes[0], '-');
    ansi_to_oem_bytes(bytes, sizeof bytes);
    EXPECT_EQ(std::string(bytes, sizeof bytes), "\xC4\xB3\xDA\xDB");
}

} // namespace
} // namespace ko::files
