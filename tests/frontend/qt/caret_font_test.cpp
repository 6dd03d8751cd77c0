/*
 * Checks how the caret rectangle is sized inside a character cell and how the screen font's values
 * move between settings and a QFont. The caret sizes are percentages of the cell, truncated to
 * whole pixels, with a floor of one pixel. The caret sits on the bottom edge of its cell. The font
 * tests check the stored defaults, a round trip through the settings, and that turning values into
 * a QFont and back keeps them.
 */
#include <gtest/gtest.h>

#include "frontend/qt/caret.hpp"
#include "frontend/qt/screen_font.hpp"

namespace ko::frontend {
namespace {

TEST(Caret, SizeFollowsTheTypingMode) {
    const CaretSizes sizes; // 99/15 insert, 99/99 replace
    const QRect insert = caret_rect(2, 3, 10, 20, true, sizes);
    // Column 2 times width 10 gives x 20; the bottom of row 3 is (3 + 1) * 20 = 80; 15% of 20 is 3
    // pixels high and 99% of 10 is 9.9, truncated to 9 wide.
    EXPECT_EQ(insert, QRect(20, 80 - 3, 9, 3));
    const QRect replace = caret_rect(2, 3, 10, 20, false, sizes);
    // In replace mode 99% of 20 is 19.8, truncated to 19, so the caret rises from the same bottom
    // edge.
    EXPECT_EQ(replace, QRect(20, 80 - 19, 9, 19));
}

// Over a wide character (two cells) the replace caret covers the whole character; the
// insert caret marks where typing goes in, in front of it, and keeps its width.
TEST(Caret, ReplaceCaretCoversAWideCharacter) {
    const CaretSizes sizes;
    // The last argument is the character's width in cells: 99% of 2 * 10 is 19.8, giving 19
    // pixels, while one cell gives 9.
    EXPECT_EQ(caret_rect(2, 3, 10, 20, false, sizes, 2), QRect(20, 80 - 19, 19, 19));
    EXPECT_EQ(caret_rect(2, 3, 10, 20, false, sizes, 1), QRect(20, 80 - 19, 9, 19));
    EXPECT_EQ(caret_rect(2, 3, 10, 20, true, sizes, 2), QRect(20, 80 - 3, 9, 3));
}

TEST(Caret, NeverSmallerThanOnePixel) {
    const CaretSizes zero{0, 0, 0, 0};
    const QRect r = caret_rect(0, 0, 6, 12, true, zero);
    // Zero percent would give an empty rectangle, so each side is raised to one pixel.
    EXPECT_EQ(r.width(), 1);
    EXPECT_EQ(r.height(), 1);
    // QRect's bottom is top + height - 1, so a one-pixel caret in a 12-pixel cell lies on the
    // cell's last row, 11.
    EXPECT_EQ(r.bottom(), 11);
    const CaretSizes tiny{99, 15, 99, 99};
    // 15% of 6 is 0.9, which truncates to 0 and is then raised to one pixel.
    EXPECT_EQ(caret_rect(0, 0, 6, 6, true, tiny).height(), 1);
}

TEST(Caret, OverlargeStoredValuesAreClampedWhenDrawn) {
    const CaretSizes big{500, 500, 500, 500};
    const QRect r = caret_rect(0, 0, 10, 20, true, big);
    // 500% would overflow the cell; the results equal those of 99% (9 of 10 and 19 of 20).
    EXPECT_EQ(r.width(), 9);
    EXPECT_EQ(r.height(), 19);
}

TEST(Caret, RegistryValuesAndDefaults) {
    MemorySettings s;
    const CaretSizes d = read_caret_sizes(s);
    EXPECT_EQ(d.insert_width, 99);
    EXPECT_EQ(d.insert_height, 15);
    EXPECT_EQ(d.replace_width, 99);
    EXPECT_EQ(d.replace_height, 99);
    write_caret_sizes(s, CaretSizes{10, 20, 30, 40});
    const CaretSizes back = read_caret_sizes(s);
    EXPECT_EQ(back.insert_width, 10);
    EXPECT_EQ(back.replace_height, 40);
    // The settings hold each size as a DWORD under kKeyCursor, here InsertHeight.
    EXPECT_EQ(s.read_dword(kKeyCursor, "InsertHeight"), 20u);
}

TEST(ScreenFont, DefaultsAreTenPointCourierNew) {
    MemorySettings s;
    const ScreenFontValues v = read_screen_font(s);
    EXPECT_EQ(v.face_name, "Courier New");
    EXPECT_EQ(v.dec_point_size, 100);
    EXPECT_EQ(v.weight, 400);
    EXPECT_EQ(v.char_set, 1);
    const QFont f = make_screen_font(v);
    // dec_point_size is in tenths of a point, so 100 becomes 10.0 points.
    EXPECT_DOUBLE_EQ(f.pointSizeF(), 10.0);
    EXPECT_TRUE(f.fixedPitch());
}

TEST(ScreenFont, ConfirmingTheSameFontKeepsItsSize) {
    ScreenFontValues v;
    v.dec_point_size = 105;
    v.quality = 3;
    v.clip_precision = 7;
    for (int round = 0; round < 3; ++round)
        v = font_values_from(make_screen_font(v), v);
    EXPECT_EQ(v.dec_point_size, 105);
    EXPECT_EQ(v.quality, 3);        // kept as read
    EXPECT_EQ(v.clip_precision, 7); // kept as read
}

TEST(ScreenFont, EveryValueSurvivesTheRegistry) {
    MemorySettings s;
    ScreenFontValues v;
    v.dec_point_size = 120;
    v.weight = 700;
    v.italic = 1;
    v.pitch_and_family = 49;
    v.face_name = "DejaVu Sans Mono";
    write_screen_font(s, v);
    const ScreenFontValues back = read_screen_font(s);
    EXPECT_EQ(back.dec_point_size, 120);
    EXPECT_EQ(back.weight, 700);
    EXPECT_EQ(back.italic, 1);
    EXPECT_EQ(back.pitch_and_family, 49);
    EXPECT_EQ(back.face_name, "DejaVu Sans Mono");
}

} // namespace
} // namespace ko::frontend
