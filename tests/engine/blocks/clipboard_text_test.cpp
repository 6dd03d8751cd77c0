// The clipboard's Unicode against the texts' Windows-1252 bytes, and its line ends.

#include <gtest/gtest.h>

#include <string>

#include "engine/blocks/clipboard_text.hpp"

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

// What an 8-bit text cannot hold is counted, so that a paste can be refused as a whole.
TEST(ClipboardText, CharactersWithoutAByteAreCounted) {
    struct Case {
        std::string utf8;
        std::size_t missing;
    };
    const Case cases[] = {
        {"plain", 0},
        {"\xE2\x82\xAC \xC3\xA9 \xC5\x93", 0}, // €, é, œ: all in Windows-1252
        {"\xCE\xB1\xCE\xB2\xCE\xB3", 3},       // αβγ
        {"x\xF0\x9F\x98\x80y\xE6\x97\xA5", 2}, // an emoji and a CJK character
        {std::string("\xFF\xC3", 2), 0},       // bytes that are no UTF-8
    };
    for (const Case& c : cases)
        EXPECT_EQ(characters_without_byte(c.utf8), c.missing) << c.utf8;
    EXPECT_EQ(no_byte_paste_message(1),
              "1 character has no byte in this Windows-1252 text: F5 8 turns it to UTF-8");
    EXPECT_EQ(no_byte_paste_message(3),
              "3 characters have no byte in this Windows-1252 text: F5 8 turns it to UTF-8");
}

// A UTF-8 text takes well-formed UTF-8 as it is; a stray byte becomes its Windows-1252
// character, so that the text stays valid.
TEST(ClipboardText, WhatGoesIntoAUtf8TextIsWellFormed) {
    EXPECT_EQ(well_formed_utf8("a\xCE\xB1\xF0\x9F\x98\x80"), "a\xCE\xB1\xF0\x9F\x98\x80");
    EXPECT_EQ(well_formed_utf8(std::string("a\x80\xE6\x97", 4)),
              "a\xE2\x82\xAC\xC3\xA6\xE2\x80\x94");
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
