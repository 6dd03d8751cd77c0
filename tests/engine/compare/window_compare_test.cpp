// Compare and transfer where the scripted cases cannot reach: both windows on one text, an
// interrupted compare, and long names in the messages.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/blocks/block_marks.hpp"
#include "engine/compare/window_compare.hpp"
#include "engine/typing_fixture.hpp"

namespace ko::engine::testing {
namespace {

class WindowCompareTest : public TypingTest {
  protected:
    // The other window (record 2) with `lines` at (line, column), then the current one.
    void two_windows(const std::vector<std::string>& other, const std::vector<std::string>& mine,
                     const char* other_name = "other.txt") {
        start(other);
        open_text(mine, "mine.txt");
        engine().windows[2].name = other_name;
    }
    static void mark_other(Position begin, Position end) {
        engine().windows[2].block_begin = begin;
        engine().windows[2].block_end = end;
    }
};

TEST_F(WindowCompareTest, TransferWithinOneTextReadsTheBlockBeforeChangingIt) {
    // The block lies behind the cursor on the cursor line: cutting the line first would copy
    // shifted text.
    start({"abcdef", "next"}, 1, 3);
    open_twin();
    mark_other({1, 5, 0}, {1, 6, 0});
    run(WINDOW_T);
    EXPECT_EQ(lines(), (std::vector<std::string>{"abefcdef", "next"}));
    // The other window's block followed the insertion.
    EXPECT_EQ(engine().windows[2].block_begin.column, 7);
    EXPECT_EQ(engine().windows[2].block_end.column, 8);
    EXPECT_EQ(engine().values.block_begin.column, 3);
    EXPECT_EQ(engine().values.block_end.column, 4);
}

TEST_F(WindowCompareTest, TransferIntoItsOwnBlockIsRefusedSilently) {
    start({"one", "two", "three"}, 2, 2);
    open_twin();
    mark_other({1, 1, 0}, {3, 2, 0});
    run(WINDOW_T);
    EXPECT_EQ(lines(), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(host.beeps, 0);
}

TEST_F(WindowCompareTest, TransferOfMiddleLinesIsOneUndoStep) {
    two_windows({"XY", "mid", "Z"}, {"abc   def"});
    mark_other({1, 1, 0}, {3, 1, 0});
    go(1, 4);
    run(WINDOW_T);
    EXPECT_EQ(lines(), (std::vector<std::string>{"abcXY", "mid", "Z   def"}));
    run(MISC_U);
    EXPECT_EQ(lines(), (std::vector<std::string>{"abc   def"}));
}

// A long name loses its middle in the messages: their start and the file's own name stay.
TEST_F(WindowCompareTest, LongWindowNameIsShortenedInTheMiddle) {
    const std::string name = "/" + std::string(4000, 'n') + "/other.txt";
    two_windows({"x"}, {"x", "y"}, name.c_str());
    const struct {
        int command;
        const char* start;
    } cases[] = {{WINDOW_T, "First mark a block in window \"/nn"},
                 {WINDOW_C, "No difference until end of file \"/nn"}};
    for (const auto& c : cases) {
        run(c.command);
        const std::string shown = screen.messages.back();
        EXPECT_TRUE(shown.starts_with(c.start)) << shown;
        EXPECT_TRUE(shown.ends_with("n/other.txt\"")) << shown;
        EXPECT_NE(shown.find("n...n"), std::string::npos) << shown;
        EXPECT_LE(shown.size(), 80u) << shown;
    }
}

bool always_interrupt() {
    return true;
}

TEST_F(WindowCompareTest, InterruptedCompareLeavesBothCursors) {
    std::vector<std::string> text(5000, "same");
    std::vector<std::string> changed = text;
    changed.back() = "diff";
    two_windows(text, changed);
    go(2, 1);
    engine().hooks.interrupt_requested = always_interrupt;
    const Position other_before = engine().windows[2].cursor;
    run(WINDOW_C);
    EXPECT_EQ(cursor(), (Position{2, 1, 0}));
    EXPECT_EQ(engine().windows[2].cursor, other_before);
    EXPECT_EQ(host.beeps, 1);
    EXPECT_FALSE(was_shown("Difference"));

    engine().hooks.interrupt_requested = nullptr;
    run(WINDOW_C);
    EXPECT_TRUE(was_shown("Difference"));
    EXPECT_EQ(cursor(), (Position{5000, 1, 0}));
    // The current window started one line further on: its last line meets the other's 4999th.
    EXPECT_EQ(engine().windows[2].cursor, (Position{4999, 1, 0}));
}

TEST_F(WindowCompareTest, TabAgainstSpaceIsNoDifferenceWhileTabsAreBlanks) {
    two_windows({"a\tb"}, {"a b"});
    run(WINDOW_C);
    EXPECT_TRUE(was_shown("No difference until end of files"));
    engine().options.keep_tabs = 0;
    run(FBEGIN);
    engine().windows[2].cursor = {1, 1, 0};
    run(WINDOW_C);
    EXPECT_TRUE(was_shown("Difference"));
    EXPECT_EQ(cursor(), (Position{1, 2, 0}));
    EXPECT_EQ(engine().windows[2].cursor, (Position{1, 2, 0}));
}

} // namespace
} // namespace ko::engine::testing
