// The clipboard's Unicode against the texts' Windows-1252 bytes, and its line ends.

#include <gtest/gtest.h>

#include <string>

#include "engine/clipboard_text.hpp"

namespace ko::engine {
namespace {

TEST(ClipboardText, BytesBecomeTheirCharactersAndComeBack) {
    // ASCII, the euro sign of 80h, an unassigned byte (81h) and é (E9h).
    const std::string bytes = "a\x80\x81\xe9";
    const std::string utf8 = cp1252_bytes_to_utf8(bytes);
    EXPECT_EQ(utf8, "a\xe2\x82\xac\xc2\x81\xc3\xa9");
    bool all_ansi = true;
    EXPECT_EQ(utf8_to_cp1252_bytes(utf8, all_ansi), bytes);
    EXPECT_TRUE(all_ansi);
}

TEST(ClipboardText, ACharacterWithoutAByteBecomesAQuestionMark) {
    bool all_ansi = true;
    // Greek alpha and a character beyond the 16-bit plane.
    EXPECT_EQ(utf8_to_cp1252_bytes("x\xce\xb1y\xf0\x9f\x98\x80", all_ansi), "x?y?");
    EXPECT_FALSE(all_ansi);
}

TEST(ClipboardText, BytesThatAreNoUtf8PassAsTheyAre) {
    bool all_ansi = true;
    EXPECT_EQ(utf8_to_cp1252_bytes(std::string("a\xff\xc3", 3), all_ansi), "a\xff\xc3");
    EXPECT_TRUE(all_ansi);
}

TEST(ClipboardText, LineEndsBecomeTheWindows) {
    EXPECT_EQ(with_line_ends("a\nb\r\nc", "\r\n"), "a\r\nb\r\nc");
    EXPECT_EQ(with_line_ends("a\r\nb\n", "\n"), "a\nb\n");
    EXPECT_EQ(with_line_ends("lone\rcr", "\n"), "lone\rcr");
}

TEST(ClipboardText, Utf16ForBinaryMode) {
    EXPECT_EQ(utf8_to_utf16le("A\xc3\xa9"), std::string("A\0\xe9\0", 4));
    EXPECT_EQ(utf8_to_utf16le("\xf0\x9f\x98\x80"), std::string("\x3d\xd8\x00\xde", 4));
}

} // namespace
} // namespace ko::engine
