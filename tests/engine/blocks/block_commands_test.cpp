// The block commands on small texts where a fault shows: the marked test, blocks reaching
// past the text, whole-line ends, the snapshot before a copy, one undo step per command.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/blocks/block_marks.hpp"
#include "engine/navigation/navigation.hpp"
#include "engine/screen/number_text.hpp"
#include "engine/typing_fixture.hpp"

namespace ko::engine::testing {
namespace {

// One row of the block_marked_at table: a begin and an end as {line, column}, with column -1 for a
// line end as the row descriptions use it. kind is 1 in the rows described as column blocks and 0
// otherwise, and last_column is 10 only in the rows about columns beyond it.
struct MarkedCase {
    const char* what;
    Position begin;
    Position end;
    int kind;
    int last_column;
    bool marked;
};

constexpr int kLineCount = 5;

TEST(BlockMarked, Cases) {
    const MarkedCase cases[] = {
        {"one line", {2, 3}, {2, 5}, 0, 0, true},
        {"end at column 0 is the line before, whole", {2, 3}, {3, 0}, 0, 0, true},
        {"end left of begin on one line", {2, 5}, {2, 3}, 0, 0, false},
        {"column block with its end column left of its begin", {2, 3}, {4, 2}, 1, 0, false},
        {"column block to the line ends", {2, 5}, {4, -1}, 1, 0, true},
        {"select all ends one line past the text", {1, 1}, {kLineCount + 1, -1}, 0, 0, true},
        {"further past the text", {1, 1}, {kLineCount + 2, -1}, 0, 0, false},
        {"no begin", {0, 0}, {2, 3}, 0, 0, false},
        {"begin right of the last column", {2, 12}, {2, 14}, 0, 10, false},
        {"stream over lines may begin right of it", {2, 12}, {3, 4}, 0, 10, true},
        {"column block right of the last column", {2, 12}, {3, 14}, 1, 10, false},
    };
    for (const MarkedCase& c : cases) {
        // The row's description is printed after a failed check, so the failing row can be found.
        EXPECT_EQ(block_marked_at(c.begin, c.end, c.kind, c.last_column, kLineCount), c.marked)
            << c.what;
    }
}

// Every BlockTest starts with block persistence on; a test that needs it off sets it back to 0
// after SetUp and before start().
class BlockTest : public TypingTest {
  protected:
    void SetUp() override {
        TypingTest::SetUp();
        engine().options.block_persistent = 1;
    }
    // Writes the marks straight into the engine values without any block command. End columns are
    // inclusive, and -1 means a line end.
    static void mark(Position begin, Position end) {
        engine().values.block_begin = begin;
        engine().values.block_end = end;
    }
    // numbered(3) gives the lines "1", "2" and "3", so each line's text is its own number.
    static std::vector<std::string> numbered(int count) {
        std::vector<std::string> result;
        for (int i = 1; i <= count; ++i)
            result.push_back(std::to_string(i));
        return result;
    }
};

TEST_F(BlockTest, StreamDeleteJoinsTheRestOfItsLastLine) {
    engine().options.block_persistent = 0;
    start({"aaaaaa", "bbbbbb", "cccccc", "dddddd"}, 2, 3);
    mark({2, 3}, {4, 2});
    run(BLOCK_Y);
    EXPECT_EQ(lines(), (std::vector<std::string>{"aaaaaa", "bbdddd"}));
    EXPECT_FALSE(block_marked(engine().values.line_count));
    EXPECT_EQ(cursor(), (Position{2, 3, 0}));
}

TEST_F(BlockTest, AWholeLineBlockTakesItsLineEnd) {
    start({"one", "two", "three"}, 2, 1);
    run(BLOCK_L);
    run(BLOCK_Y);
    EXPECT_EQ(lines(), (std::vector<std::string>{"one", "three"}));
    // The line-end column -1 shows in the message as 4294967295, the same bits read as unsigned.
    EXPECT_TRUE(was_shown("Deleting block from line 2 col 1 to line 2 col 4294967295"));
}

// Each pass restarts on the same two lines, selects all (which ends one line past the text) and
// runs one command; the scripted "z" answers a command that asks. The loop ends with BLOCK_Y, so
// one empty line is left.
TEST_F(BlockTest, SelectAllThenEachBlockCommandStaysInsideTheText) {
    for (const int code :
         {BLOCK_P, BLOCK_O, BLOCK_F, BLOCK_I, BLOCK_C, BLOCK_M, COPYCLIP, GOTO_BLOCK, BLOCK_Y}) {
        start({"ab", "Cd"}, 2, 3);
        host.answers.push_back({ScriptedAnswer::Text, "z"});
        run(BLOCK_ALL);
        run(code);
        EXPECT_GE(engine().values.line_count, 1) << code;
        host.answers.clear();
    }
    EXPECT_EQ(lines(), std::vector<std::string>{""});
}

TEST_F(BlockTest, FillAndCaseOfAWholeLineStopAtTheLineEnd) {
    start({"abc", "de"}, 1, 1);
    run(BLOCK_L);
    host.answers.push_back({ScriptedAnswer::Text, "\\x41"});
    run(BLOCK_I);
    EXPECT_EQ(lines(), (std::vector<std::string>{"AAA", "de"}));
    run(BLOCK_O);
    EXPECT_EQ(lines(), (std::vector<std::string>{"aaa", "de"}));
}

TEST_F(BlockTest, FillAnswersThatAreNoCharacterAreAskedAgain) {
    start({"abc"}, 1, 1);
    run(BLOCK_L);
    // "ab" is two characters, so it is refused with one beep. The second answer is taken, and its
    // byte 1Bh fills the line.
    host.answers = {{ScriptedAnswer::Text, "ab"}, {ScriptedAnswer::Text, "^["}};
    run(BLOCK_I);
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(lines(), std::vector<std::string>{"\x1b\x1b\x1b"});
}

TEST_F(BlockTest, CopyInFrontOfTheBlockTakesTheBlockAsItWas) {
    start({"1", "2", "3", "4", "5"}, 2, 1);
    mark({3, 1}, {4, -1});
    run(BLOCK_C);
    EXPECT_EQ(lines(), (std::vector<std::string>{"1", "3", "4", "2", "3", "4", "5"}));
    EXPECT_EQ(engine().values.block_begin, (Position{2, 1, 0}));
    EXPECT_EQ(engine().values.block_end, (Position{3, -1, 0}));
    EXPECT_EQ(cursor(), (Position{2, 1, 0}));
}

TEST_F(BlockTest, CopyIntoAMiddleOfALineSplitsIt) {
    start({"abcdef", "XY", "Z"}, 1, 4);
    mark({2, 1}, {3, 1});
    run(BLOCK_C);
    EXPECT_EQ(lines(), (std::vector<std::string>{"abcXY", "Zdef", "XY", "Z"}));
    EXPECT_EQ(engine().values.block_end, (Position{2, 1, 0}));
}

// The cursor at 1,3 lies inside the block's columns 2 to 4, so neither copy nor move changes the
// text.
TEST_F(BlockTest, CopyWithTheCursorInsideTheBlockChangesNothing) {
    start({"abcdef"}, 1, 3);
    mark({1, 2}, {1, 4});
    run(BLOCK_C);
    run(BLOCK_M);
    EXPECT_EQ(lines(), std::vector<std::string>{"abcdef"});
}

TEST_F(BlockTest, MoveMarksTheMovedTextAndFollowsItsNewPlace) {
    start({"one", "two", "three", "four"}, 1, 1);
    mark({3, 1}, {4, -1});
    run(BLOCK_M);
    EXPECT_EQ(lines(), (std::vector<std::string>{"three", "four", "one", "two"}));
    EXPECT_EQ(engine().values.block_begin, (Position{1, 1, 0}));
    EXPECT_EQ(engine().values.block_end, (Position{2, -1, 0}));
    run(MISC_U);
    EXPECT_EQ(lines(), (std::vector<std::string>{"one", "two", "three", "four"}));
}

// Taking "bc" (columns 2 to 3) leaves "adef". The cursor, which stood before "e" at column 5, now
// stands at column 3, where "bc" goes back in, giving "adbcef" with the block on columns 3 to 4.
TEST_F(BlockTest, MoveWithinOneLineKeepsTheBlockOnTheMovedText) {
    start({"abcdef"}, 1, 5);
    mark({1, 2}, {1, 3});
    run(BLOCK_M);
    EXPECT_EQ(lines(), std::vector<std::string>{"adbcef"});
    EXPECT_EQ(engine().values.block_begin, (Position{1, 3, 0}));
    EXPECT_EQ(engine().values.block_end, (Position{1, 4, 0}));
    EXPECT_EQ(cursor(), (Position{1, 3, 0}));
}

TEST_F(BlockTest, ColumnMoveToTheRightOnTheSameLines) {
    // block_kind 1 makes the marked block a column block.
    engine().options.block_kind = 1;
    start({"ab....", "cd...."}, 1, 5);
    mark({1, 1}, {2, 2});
    run(BLOCK_M);
    EXPECT_EQ(lines(), (std::vector<std::string>{"..ab", "..cd"}));
    EXPECT_EQ(engine().values.block_begin, (Position{1, 3, 0}));
    EXPECT_EQ(engine().values.block_end, (Position{2, 4, 0}));
}

TEST_F(BlockTest, ColumnBlockToTheLineEndsTakesEachLinesRest) {
    engine().options.block_kind = 1;
    start({"abcdef", "ab", "abcd", ""}, 4, 1);
    mark({1, 2}, {3, -1});
    run(BLOCK_C);
    EXPECT_EQ(lines(), (std::vector<std::string>{"abcdef", "ab", "abcd", "bcdef", "b", "bcd"}));
    EXPECT_EQ(engine().values.block_end, (Position{6, 5, 0}));
}

// With last column 6, only columns 1 to 6 close up: "bc" goes, "def" moves left, and two blanks
// fill in so that "gh" stays at columns 7 to 8.
TEST_F(BlockTest, ColumnDeleteWithinALastColumnKeepsTheTextBehindIt) {
    engine().options.block_kind = 1;
    engine().options.last_column = 6;
    start({"abcdefgh"}, 1, 1);
    mark({1, 2}, {1, 3});
    run(BLOCK_Y);
    EXPECT_EQ(lines(), std::vector<std::string>{"adef  gh"});
    EXPECT_TRUE(block_marked(1));
}

TEST_F(BlockTest, StreamDeleteWithinALastColumnKeepsTheTextBehindIt) {
    engine().options.last_column = 6;
    start({"abcdefXY", "middle", "ghijklZW"}, 1, 1);
    mark({1, 3}, {3, 2});
    run(BLOCK_Y);
    EXPECT_EQ(lines(), (std::vector<std::string>{"abijklXY", "      ZW"}));
    run(MISC_U);
    EXPECT_EQ(lines(), (std::vector<std::string>{"abcdefXY", "middle", "ghijklZW"}));
}

TEST_F(BlockTest, MarkersFollowADeletionAndComeBackWithItsUndo) {
    start(numbered(12), 1, 1);
    engine().values.markers[4] = {10, 1, 0};
    mark({3, 1}, {5, -1});
    run(BLOCK_Y);
    EXPECT_EQ(engine().values.markers[4], (Position{7, 1, 0}));
    run(MISC_U);
    EXPECT_EQ(engine().values.markers[4], (Position{10, 1, 0}));
}

// Thousands of lines go in and out with one undo step each way.
TEST_F(BlockTest, ABigBlockCommandIsOneUndoStep) {
    const std::vector<std::string> text = numbered(6000);
    start(text, 5001, 1);
    mark({1001, 1}, {3000, -1});
    run(BLOCK_C);
    ASSERT_EQ(engine().values.line_count, 8000);
    run(MISC_U);
    EXPECT_EQ(lines(), text);
    run(MISC_R);
    EXPECT_EQ(engine().values.line_count, 8000);
    run(MISC_U);
    mark({1001, 3}, {3000, 1});
    run(BLOCK_Y);
    ASSERT_EQ(engine().values.line_count, 4001);
    EXPECT_EQ(line_text(1001), "10000");
    run(MISC_U);
    EXPECT_EQ(lines(), text);
}

TEST_F(BlockTest, APasteIsOneUndoStepAndMarksThePastedText) {
    start({"ab"}, 1, 2);
    std::string clip;
    for (int i = 0; i < 3000; ++i)
        clip += "line\n";
    host.set_clipboard_text(clip);
    run(PASTECLIP);
    EXPECT_EQ(engine().values.line_count, 3001);
    EXPECT_EQ(line_text(1), "aline");
    EXPECT_EQ(line_text(3001), "b");
    run(MISC_U);
    EXPECT_EQ(lines(), std::vector<std::string>{"ab"});
}

TEST_F(BlockTest, AFailedPasteKeepsTheBlock) {
    // Persistence is off, yet the refused paste (clipboard busy) still leaves the block marked.
    engine().options.block_persistent = 0;
    start({"hello world"}, 1, 1);
    mark({1, 1}, {1, 5});
    host.clipboard_busy = true;
    run(PASTECLIP);
    EXPECT_EQ(lines(), std::vector<std::string>{"hello world"});
    EXPECT_TRUE(block_marked(1));
    EXPECT_TRUE(was_shown("Unable to open clipboard (already open)"));
}

TEST_F(BlockTest, CaseChangesLeaveTheLetterOfAnEscapePair) {
    // With escape pairs on, the letter after the escape byte belongs to the pair, so only x and y
    // are raised.
    engine().options.escape_display = 1;
    start({"x\x1b"
           "Ay"},
          1, 1);
    run(BLOCK_L);
    run(BLOCK_F);
    EXPECT_EQ(lines(), std::vector<std::string>{"X\x1b"
                                                "AY"});
}

// The fill character answered in UTF-8 goes into an 8-bit text as its byte; one without a
// byte is refused with a message that stays, and the text is left as it was.
TEST_F(BlockTest, FillCharacterAnsweredInUtf8) {
    // "Accent" goes in as one byte, written over columns 1 to 3. "Alpha" has no byte, so the line
    // stays "hello" and the refusal message is checked.
    const struct {
        const char* name;
        std::string answer;
        std::string line;
        const char* message;
    } cases[] = {
        {"Accent", "\xC3\xA9", "\xE9\xE9\xE9lo", nullptr},
        {"Alpha", "\xCE\xB1", "hello",
         "U+03B1 has no byte in this Windows-1252 text: F5 8 turns it to UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start({"hello"}, 1, 1);
        mark({1, 1}, {1, 3});
        host.answers.push_back({ScriptedAnswer::Text, c.answer});
        run(BLOCK_I);
        EXPECT_EQ(lines(), std::vector<std::string>{c.line});
        if (c.message) {
            EXPECT_EQ(screen.message_line(), c.message); // still shown
        }
    }
}

TEST_F(BlockTest, EscapePairsAreOneBreakAndNoBracket) {
    engine().options.escape_display = 1;
    start({"ab\x1bLcd", "[\x1b[]"}, 1, 1);
    EXPECT_EQ(goto_page(2), (Position{1, 3, 0}));
    EXPECT_FALSE(goto_page(3).has_value());
    go(1, 2);
    EXPECT_EQ(page_number(), 1);
    go(1, 3);
    EXPECT_EQ(page_number(), 2);
    EXPECT_EQ(find_partner('[', ']', 2, 1, 1), (Position{2, 4, 0}));
}

// With a maximum of 4, the single digit 9 is over it and refused, while 4 itself is taken.
TEST(NumberText, ADigitAboveASmallMaximumIsRefused) {
    std::int64_t value = 0;
    EXPECT_FALSE(parse_decimal("9", 4, value));
    EXPECT_TRUE(parse_decimal("4", 4, value));
    EXPECT_EQ(value, 4);
}

} // namespace
} // namespace ko::engine::testing
