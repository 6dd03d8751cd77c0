// The hex view: header, displacement, hex and ASCII fields by group size, attributes and
// the caret.

#include "hex/hex_view.hpp"

#include <gtest/gtest.h>

#include "hex_test_support.hpp"

namespace ko::hex {
namespace {

std::string text_of(const std::vector<HexCell>& line) {
    std::string s;
    for (const HexCell& c : line)
        s += static_cast<char>(c.byte);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

struct HexViewTest : ::testing::Test {
    test::QueueUi ui;
    HexEditor hex;
    HexViewTest() {
        hex.ui = &ui;
        hex.valid = 20;
        for (int i = 0; i < kPartSize; ++i)
            hex.part[std::size_t(i)] = static_cast<std::uint8_t>(0x30 + i);
    }
};

TEST_F(HexViewTest, LayoutByGroupSize) {
    struct Case {
        int group;
        const char* header;
        const char* row1;
    };
    const Case cases[] = {
        {1, "Displacement                      Hex codes                       ASCII value",
         "0016(0010)      40 41 42 43                                     @ABC"},
        {8, "Displacement                             Hex codes                ASCII value",
         "0016(0010)                    40414243                          @ABC"},
    };
    for (const Case& c : cases) {
        hex.group_size = c.group;
        const HexView view = render_hex_view(hex);
        ASSERT_EQ(view.lines.size(), std::size_t(kHexViewLines));
        EXPECT_EQ(text_of(view.lines[0]), c.header) << c.group;
        EXPECT_EQ(text_of(view.lines[1]), "");
        // Bytes past the valid count are blank.
        EXPECT_EQ(text_of(view.lines[3]).substr(0, 68), std::string(c.row1).substr(0, 68))
            << c.group;
        // The ASCII field starts at column 64 whatever the group size.
        EXPECT_EQ(view.lines[2][kAsciiColumn].byte, '0');
    }
    EXPECT_EQ(displacement_width(8), 30);
    EXPECT_EQ(hex_digit_column(15, 8), 30 + 30 + 1);
}

TEST_F(HexViewTest, LargeOffsetsShowOnlyHexRightAligned) {
    hex.part_offset = 1234567890ull / 256 * 256;
    hex.part_index = hex.part_offset / 256;
    const HexView view = render_hex_view(hex);
    const std::string row = text_of(view.lines[2]);
    EXPECT_EQ(row.substr(0, 16), "     (49960200) "); // the hex offset in columns 5 .. 14
    // Beyond 32 bits the whole offset is shown.
    hex.part_offset = 5ull << 30;
    const HexView big = render_hex_view(hex);
    EXPECT_EQ(text_of(big.lines[2]).substr(0, 15), "    (140000000)");
}

TEST_F(HexViewTest, AttributesAndCaret) {
    hex.changed[1] = true;
    hex.block_begin = {0, 2 + 1}; // bytes 2 .. 3
    hex.block_end = {0, 4 + 1};
    hex.row = 0;
    hex.col = 3;
    hex.digit = 1;
    const HexView view = render_hex_view(hex);
    const auto& line = view.lines[2];
    const int x1 = hex_digit_column(1, 1);
    EXPECT_EQ(line[std::size_t(x1)].attribute, kHexCellChanged);
    EXPECT_EQ(line[std::size_t(kAsciiColumn + 1)].attribute, kHexCellChanged);
    EXPECT_EQ(line[std::size_t(hex_digit_column(2, 1))].attribute, kHexCellSwapped);
    // The cursor's byte is in the block: its shadow in the ASCII field is drawn normal.
    EXPECT_EQ(line[std::size_t(hex_digit_column(3, 1))].attribute, kHexCellSwapped);
    EXPECT_EQ(line[std::size_t(kAsciiColumn + 3)].attribute, kHexCellNormal);
    EXPECT_EQ(view.caret_column, hex_digit_column(3, 1) + 1);
    EXPECT_EQ(view.caret_line, 2);

    // The ASCII field active: the hex field shows the shadow, also past the valid count.
    hex.hex_field = false;
    hex.row = 1;
    hex.col = 10; // byte 26, past the 20 valid ones
    const HexView ascii = render_hex_view(hex);
    EXPECT_EQ(ascii.lines[3][std::size_t(hex_digit_column(10, 1))].attribute, kHexCellSwapped);
    EXPECT_EQ(ascii.caret_column, kAsciiColumn + 10);
    EXPECT_EQ(ascii.caret_line, 3);
}

TEST_F(HexViewTest, HighCharactersAndControlBytes) {
    hex.part[0] = 0x05;
    hex.part[1] = 0xE9;
    hex.part[2] = 0x7F;
    hex.show_high_chars = false;
    const HexView view = render_hex_view(hex);
    EXPECT_EQ(view.lines[2][kAsciiColumn].byte, '.');
    EXPECT_EQ(view.lines[2][kAsciiColumn + 2].byte, '.');
    EXPECT_EQ(view.lines[2][kAsciiColumn + 1].byte, '.');
    hex.show_high_chars = true;
    EXPECT_EQ(render_hex_view(hex).lines[2][kAsciiColumn + 1].byte, 0xE9);
}

TEST(HexScroll, NarrowWindowFollowsTheCaret) {
    EXPECT_EQ(hex_scroll_offset(70, 80, 5), 0);
    EXPECT_EQ(hex_scroll_offset(70, 30, 0), 41);
    EXPECT_EQ(hex_scroll_offset(79, 30, 0), 50);
    EXPECT_EQ(hex_scroll_offset(10, 30, 50), 10);
    EXPECT_EQ(hex_scroll_offset(60, 60, 50), 20); // widening pulls the offset back
}

} // namespace
} // namespace ko::hex
