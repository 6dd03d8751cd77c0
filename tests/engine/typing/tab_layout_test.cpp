/*
 * Tests the tab layout functions, in which a tab is stored as a run of TAB bytes that reaches the
 * next stop, here every 8 columns. Each change case cuts an old line at a start offset, puts new
 * middle text in, and keeps a tail counted in bytes from the end. It then lets change_pieces and
 * lay_out_tabs rebuild the line and compares the bytes. tabs_in_order checks that every run ends
 * at a stop, both before and after the change. Further tests read the growth report that
 * lay_out_tabs can fill in, and check that saved_tabs turns runs back into one TAB byte per tab.
 */
#include "engine/typing/tab_layout.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ko::engine {
namespace {

// Builds n TAB bytes, the stored form of tabs that fill n columns.
std::string tabs(int n) {
    return std::string(static_cast<std::size_t>(n), '\t');
}

// start is a byte offset into old_line, and tail is the number of bytes kept from its end, so
// "text deleted before a tab" keeps "a" plus the last 7 bytes and drops only "b"; form says how
// the TAB bytes in middle are read.
struct ChangeCase {
    const char* what;
    std::string old_line;
    int start;
    int tail;
    std::string middle;
    TabForm form;
    bool utf8;
    std::string expected;
};

// A change of a line keeps every tab it did not touch a whole tab ending at a stop; a tab it
// cut into leaves blanks for what stays of it.
TEST(TabLayout, ChangesKeepTheTabsTheyDidNotTouch) {
    const std::string heart = "\xE2\x9D\xA4"; // U+2764, one cell alone
    const std::string vs16 = "\xEF\xB8\x8F";  // makes it a wide emoji
    const std::string wide = "\xE6\x97\xA5";  // 日
    const std::string zwj = "\xE2\x80\x8D";
    const std::string woman = "\xF0\x9F\x91\xA9";
    const std::string laptop = "\xF0\x9F\x92\xBB";
    // Worked case "typed inside a tab": the cut keeps "abc" plus 2 of the 5 TAB bytes, which
    // become two blanks, then "y" ends at column 6, so only 2 TAB bytes are left to bring "x" to
    // column 8.
    const ChangeCase cases[] = {
        {"space typed before a tab", tabs(8) + "gcc", 0, 11, " ", TabForm::Laid, false,
         " " + tabs(7) + "gcc"},
        {"and taken back", " " + tabs(7) + "gcc", 0, 10, "", TabForm::Laid, false, tabs(8) + "gcc"},
        {"text deleted before a tab", "ab" + tabs(6) + "c", 1, 7, "", TabForm::Laid, false,
         "a" + tabs(7) + "c"},
        {"text typed up to the stop", "abcdefg" + tabs(1) + "c", 7, 2, "h", TabForm::Laid, false,
         "abcdefgh" + tabs(8) + "c"},
        {"two tabs stay two", "ab" + tabs(14) + "c", 0, 17, "X", TabForm::Laid, false,
         "Xab" + tabs(13) + "c"},
        {"only the first run moves", "ab" + tabs(6) + "c" + tabs(7) + "d", 0, 17, "X",
         TabForm::Laid, false, "Xab" + tabs(5) + "c" + tabs(7) + "d"},
        {"typed inside a tab: the cut part is blanks", "abc" + tabs(5) + "x", 5, 4, "y",
         TabForm::Laid, false, "abc  y" + tabs(2) + "x"},
        {"deleted inside a tab", "ab" + tabs(6) + "c", 2, 6, "", TabForm::Laid, false, "ab     c"},
        {"a TAB of a file put in is one tab", "abc", 1, 2, "\t", TabForm::Saved, false,
         "a" + tabs(7) + "bc"},
        {"TAB bytes laid up to a stop", "abc", 3, 0, tabs(5), TabForm::Laid, false,
         "abc" + tabs(5)},
        {"TAB bytes short of a stop are blanks", "abc", 3, 0, tabs(2), TabForm::Laid, false,
         "abc  "},
        {"a wide character typed before a tab", "a" + tabs(7) + "b", 0, 9, wide, TabForm::Laid,
         true, wide + "a" + tabs(5) + "b"},
        {"a selector widens the character before a tab", heart + tabs(7) + "b", 3, 8, vs16,
         TabForm::Laid, true, heart + vs16 + tabs(6) + "b"},
        {"a joined emoji narrows", woman + "  " + tabs(4) + "b", 4, 7, zwj + laptop, TabForm::Laid,
         true, woman + zwj + laptop + "  " + tabs(4) + "b"},
    };
    const TabLayout ascii{8, false, false};
    for (const ChangeCase& c : cases) {
        const TabLayout layout{8, false, c.utf8};
        // The old line must already have each run ending at a stop, or the expected bytes would
        // not follow from it.
        EXPECT_TRUE(tabs_in_order(c.old_line, c.utf8 ? layout : ascii)) << c.what;
        // The pieces refer to old_line and middle, which both live in c for the whole loop body.
        const auto pieces = change_pieces(c.old_line, c.start, c.tail, c.middle, c.form, layout);
        const std::string laid = lay_out_tabs(pieces, layout);
        EXPECT_EQ(laid, c.expected) << c.what;
        EXPECT_TRUE(tabs_in_order(laid, layout)) << c.what;
    }
}

TEST(TabLayout, MovedTabsReportTheirGrowth) {
    const TabLayout layout{8, false, false};
    std::vector<MovedTab> moved;
    // The pieces look into the line: it lives as long as they do.
    const std::string line = "ab" + tabs(6) + "c" + tabs(7) + "d";
    // The 17-byte line keeps "a" and its last 15 bytes, so only "b" goes and the first run must
    // grow by one byte to keep "c" at column 8.
    const auto pieces = change_pieces(line, 1, 15, "", TabForm::Laid, layout);
    EXPECT_EQ(lay_out_tabs(pieces, layout, &moved), "a" + tabs(7) + "c" + tabs(7) + "d");
    // The second run still ends at its stop, so exactly one moved tab is reported.
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].piece, 2);
    EXPECT_EQ(moved[0].old_end, 6);
    EXPECT_EQ(moved[0].grown, 1);
}

// "ab" plus 6 bytes reaches column 8 and becomes one TAB; 15 bytes after "c" run from column 9 to
// 24, over two stops, and become two TABs.
TEST(TabLayout, SavedFormGivesOneTabPerTab) {
    const TabLayout layout{8, false, false};
    const TabLayout utf8{8, false, true};
    EXPECT_EQ(saved_tabs("ab" + tabs(6) + "c" + tabs(15) + "d", layout), "ab\tc\t\td");
    // Three TAB bytes after "ab" end at column 5, which is no stop, so they are saved as blanks,
    // and the same line fails tabs_in_order.
    EXPECT_EQ(saved_tabs("ab" + tabs(3) + "c", layout), "ab   c");
    // In the UTF-8 layout the leading characters count by columns, not bytes, so the five TAB
    // bytes still reach a stop and save as one TAB.
    EXPECT_EQ(saved_tabs("\xCE\xB1\xCE\xB2\xCE\xB3" + tabs(5) + "\xCE\xB4", utf8),
              "\xCE\xB1\xCE\xB2\xCE\xB3\t\xCE\xB4");
    EXPECT_FALSE(tabs_in_order("ab" + tabs(3) + "c", layout));
}

} // namespace
} // namespace ko::engine
