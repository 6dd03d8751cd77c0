// The Windows-1252 table the terminal output and the windows' characters are made from.

#include <gtest/gtest.h>

#include "platform/cp1252.hpp"

namespace ko::platform {
namespace {

// Each case gives a byte, the code point the table maps it to and whether the code page assigns
// it; the unassigned bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D map to their own value.
struct CodePointCase {
    std::uint8_t byte;
    char32_t code_point;
    bool assigned;
};

TEST(Cp1252, CodePointsOfBytes) {
    const CodePointCase cases[] = {
        {0x00, 0x0000, true},  {0x41, 0x0041, true}, {0x7F, 0x007F, true},  {0x80, 0x20AC, true},
        {0x81, 0x0081, false}, {0x83, 0x0192, true}, {0x8D, 0x008D, false}, {0x8F, 0x008F, false},
        {0x90, 0x0090, false}, {0x99, 0x2122, true}, {0x9D, 0x009D, false}, {0x9F, 0x0178, true},
        {0xA0, 0x00A0, true},  {0xE9, 0x00E9, true}, {0xFF, 0x00FF, true},
    };
    for (const CodePointCase& c : cases) {
        // The byte is traced as an int so a failure prints its number rather than a raw character.
        SCOPED_TRACE(static_cast<int>(c.byte));
        EXPECT_EQ(cp1252_code_point(c.byte), c.code_point);
        EXPECT_EQ(cp1252_assigned(c.byte), c.assigned);
    }
}

// Passing for all 256 bytes requires the mapping to be one-to-one, so no assigned byte may map to
// the own value of an unassigned byte.
TEST(Cp1252, EveryByteComesBackFromItsCodePoint) {
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(cp1252_byte(cp1252_code_point(static_cast<std::uint8_t>(byte))), byte);
}

TEST(Cp1252, CharactersOutsideTheCodePageHaveNoByte) {
    for (char32_t ch : {char32_t{0x0100}, char32_t{0x2028}, char32_t{0x20AD}, char32_t{0x1F600}})
        EXPECT_EQ(cp1252_byte(ch), -1);
    // Latin-1 characters that the code page put elsewhere.
    for (char32_t ch : {char32_t{0x0080}, char32_t{0x0099}, char32_t{0x009F}})
        EXPECT_EQ(cp1252_byte(ch), -1);
}

} // namespace
} // namespace ko::platform
