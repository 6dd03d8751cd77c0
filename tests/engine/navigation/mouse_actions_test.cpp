/*
 * Drives apply_mouse_action with clicks, drags, double-clicks, their shift forms and wheel steps
 * on a small text, then checks the cursor and the block marks it leaves in engine().values;
 * word_bounds is also checked on its own. Each table case opens a fresh text and replays its
 * lead-up actions in order, so a drag or shift-click sees the press or anchor made before it. A
 * drag or shift-click ends the block one column before the later of its two points. A double-click
 * marks a word but leaves the cursor where it was.
 */
#include "engine/navigation/mouse_actions.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/blocks/block_marks.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/engine_fixture.hpp"

namespace ko::engine {
namespace {

using storage::Position;
using testing::EngineTest;

// Builds actions whose last two fields are zero; only the wheel actions below fill those fields,
// with row and column counts.
MouseAction click(int row, int column, bool shift = false) {
    return MouseAction{MouseActionKind::click, row, column, shift, 0, 0};
}
MouseAction drag(int row, int column) {
    return MouseAction{MouseActionKind::drag, row, column, false, 0, 0};
}
MouseAction double_click(int row, int column, bool shift = false) {
    return MouseAction{MouseActionKind::double_click, row, column, shift, 0, 0};
}

// Columns:           1234567890123456
const std::vector<std::string> kText = {"alpha beta\tgamma", "x+=y  foo_bar", "third line"};

struct ActionCase {
    const char* name;
    bool keep_tabs;
    std::vector<MouseAction> before; // actions that lead up to the one under test
    MouseAction action;
    Position cursor;     // line and column after the action
    Position begin, end; // block marks after it (line 0: no block)
};

class MouseActionTable : public EngineTest, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(MouseActionTable, CursorAndBlock) {
    const ActionCase& c = GetParam();
    open_text(kText);
    engine().options.keep_tabs = c.keep_tabs ? 1 : 0;
    // The lead-up actions' results are ignored; only the last action must report a change.
    for (const MouseAction& a : c.before)
        apply_mouse_action(a);
    EXPECT_TRUE(apply_mouse_action(c.action));
    const EngineValues& v = engine().values;
    EXPECT_EQ(cursor_line(), c.cursor.line);
    EXPECT_EQ(cursor_column(), c.cursor.column);
    // With no block expected, only block_marked is asked, so leftover mark values do not matter.
    if (c.begin.line == 0) {
        EXPECT_FALSE(block_marked(v.line_count));
        return;
    }
    EXPECT_EQ(v.block_begin, c.begin);
    EXPECT_EQ(v.block_end, c.end);
}

// Example: a press at (1,3) and a drag to (2,4) leave the cursor at {2,4} and the block
// {1,3}-{2,3}. A shift-double-click on foo_bar at (2,9) after the block {1,1}-{1,2} moves only the
// end, to {2,13}, and the cursor stays at {1,3}. Without keep_tabs, the TAB at column 11 is a run
// of its own, {1,11}-{1,11}.
INSTANTIATE_TEST_SUITE_P(
    Cases, MouseActionTable,
    ::testing::Values(
        ActionCase{"ClickPlacesTheCursor", true, {}, click(2, 5), {2, 5}, {}, {}},
        ActionCase{"ClickBelowTheTextGoesToTheLastLine", true, {}, click(9, 2), {3, 2}, {}, {}},
        ActionCase{
            "ClickUnmarksTheBlock", true, {click(1, 1), drag(2, 3)}, click(1, 5), {1, 5}, {}, {}},
        ActionCase{
            "DragMarksFromThePress", true, {click(1, 3)}, drag(2, 4), {2, 4}, {1, 3}, {2, 3}},
        ActionCase{"DragBackwardsMarksUpToThePress",
                   true,
                   {click(2, 4)},
                   drag(1, 2),
                   {1, 2},
                   {1, 2},
                   {2, 3}},
        ActionCase{"ShiftClickMarksFromTheAnchor",
                   true,
                   {click(1, 3)},
                   click(1, 8, true),
                   {1, 8},
                   {1, 3},
                   {1, 7}},
        ActionCase{"ShiftClickWithoutAnchorStartsAtTheCursor",
                   true,
                   {},
                   click(1, 4, true),
                   {1, 4},
                   {1, 1},
                   {1, 3}},
        ActionCase{"DoubleClickMarksTheWord",
                   true,
                   {click(1, 8)},
                   double_click(1, 8),
                   {1, 8},
                   {1, 7},
                   {1, 10}},
        ActionCase{
            "DoubleClickOnPunctuation", true, {}, double_click(2, 3), {1, 1}, {2, 2}, {2, 3}},
        ActionCase{
            "DoubleClickOnUnderscoreWord", true, {}, double_click(2, 10), {1, 1}, {2, 7}, {2, 13}},
        ActionCase{"DoubleClickOnABlankMarksNothing", true, {}, double_click(1, 6), {1, 1}, {}, {}},
        ActionCase{
            "DoubleClickPastTheEndMarksNothing", true, {}, double_click(3, 20), {1, 1}, {}, {}},
        ActionCase{"DoubleClickOnATabWithKeepTabs", true, {}, double_click(1, 11), {1, 1}, {}, {}},
        ActionCase{"TabBoundsTheWordWithKeepTabs",
                   true,
                   {},
                   double_click(1, 13),
                   {1, 1},
                   {1, 12},
                   {1, 16}},
        ActionCase{"TabIsAnOtherCharacterWithoutKeepTabs",
                   false,
                   {},
                   double_click(1, 11),
                   {1, 1},
                   {1, 11},
                   {1, 11}},
        ActionCase{"ShiftDoubleClickAfterTheBlockMovesItsEnd",
                   true,
                   {click(1, 1), click(1, 3, true)},
                   double_click(2, 9, true),
                   {1, 3},
                   {1, 1},
                   {2, 13}},
        ActionCase{"ShiftDoubleClickBeforeTheBlockMovesItsBegin",
                   true,
                   {click(2, 7), click(2, 10, true)},
                   double_click(1, 2, true),
                   {2, 10},
                   {1, 1},
                   {2, 9}},
        ActionCase{"ShiftDoubleClickWithoutABlockMarksTheWord",
                   true,
                   {},
                   double_click(3, 8, true),
                   {1, 1},
                   {3, 7},
                   {3, 10}}),
    [](const ::testing::TestParamInfo<ActionCase>& info) { return std::string(info.param.name); });

class MouseActionTest : public EngineTest {};

TEST_F(MouseActionTest, ReleaseAndAnEmptyWindowChangeNothing) {
    EXPECT_FALSE(apply_mouse_action(click(1, 1))); // no window yet
    open_text(kText);
    // A release reports no change, and the cursor stays at {1,1}, the start of the text.
    EXPECT_FALSE(apply_mouse_action(MouseAction{MouseActionKind::release, 2, 2, false, 0, 0}));
    EXPECT_EQ(cursor_line(), 1);
    EXPECT_EQ(cursor_column(), 1);
}

TEST_F(MouseActionTest, DragPastTheBottomEdgeScrollsTheView) {
    open_text(numbered_lines(100));
    EngineValues& v = engine().values;
    ASSERT_GT(v.rows, 2);
    apply_mouse_action(click(1, 1));
    // The drag goes to the row just below the view, so the view must scroll; the block end is
    // column 2, one before the drag's column 3.
    apply_mouse_action(drag(v.rows + 1, 3));
    EXPECT_EQ(cursor_line(), v.rows + 1);
    EXPECT_GT(v.top, 0); // the line below the view came into it
    EXPECT_EQ(v.top + v.row, v.rows + 1);
    EXPECT_EQ(v.block_begin, (Position{1, 1, 0}));
    EXPECT_EQ(v.block_end, (Position{v.rows + 1, 2, 0}));
}

TEST_F(MouseActionTest, WheelScrollsAndTheCursorComesAlong) {
    open_text(numbered_lines(100));
    EngineValues& v = engine().values;
    struct Step {
        const char* name;
        int rows, columns;
        int top, left, cursor_line;
    };
    const Step steps[] = {
        {"ThreeDown", 3, 0, 3, 0, 4}, // the cursor on line 1 left the view
        {"ThreeMoreDown", 3, 0, 6, 0, 7},   {"OneUp", -1, 0, 5, 0, 7}, // line 7 is still in view
        {"ColumnRight", 0, 1, 5, 1, 7},     {"ColumnLeft", 0, -1, 5, 0, 7},
        {"UpPastTheBegin", -9, 0, 0, 0, 7},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_TRUE(apply_mouse_action(
            MouseAction{MouseActionKind::wheel, 0, 0, false, s.rows, s.columns}));
        EXPECT_EQ(v.top, s.top);
        EXPECT_EQ(v.left, s.left);
        EXPECT_EQ(cursor_line(), s.cursor_line);
        // After every step, the cursor row stays inside the view.
        EXPECT_GE(v.row, 1);
        EXPECT_LE(v.row, v.rows);
    }
    // Counts far beyond the text scroll to its edge and no further.
    apply_mouse_action(MouseAction{MouseActionKind::wheel, 0, 0, false, INT_MIN, 0});
    EXPECT_EQ(v.top, 0);
    apply_mouse_action(MouseAction{MouseActionKind::wheel, 0, 0, false, INT_MAX, 0});
    EXPECT_GT(v.top, 50);
    EXPECT_EQ(cursor_line(), v.top + v.row);
    EXPECT_GE(v.row, 1);
}

// word_bounds takes a 1-based column and gives the first and last columns of the run under it. A
// blank, column 0 or a column past the end finds nothing.
TEST(WordBounds, RunsOfTheSameClassBoundedByBlanks) {
    struct Case {
        const char* text;
        int column;
        bool tabs_are_blanks;
        bool found;
        int first, last;
    };
    // Example: in "a+=b", column 2 is '+' and the run of punctuation is "+=", so first is 2 and
    // last is 3.
    const Case cases[] = {
        {"hello world", 3, true, true, 1, 5},
        {"hello world", 6, true, false, 0, 0},
        {"a+=b", 2, true, true, 2, 3},
        {"foo_bar(x)", 5, true, true, 1, 7},
        {"x\ty", 1, true, true, 1, 1},
        {"x\ty", 2, true, false, 0, 0},  // a TAB counts as blank
        {"x\t+y", 2, false, true, 2, 3}, // unless TAB bytes are not kept
        {"say hello, world", 6, true, true, 5, 9},
        {"say hello, world", 10, true, true, 10, 10}, // "," is a run of its own
        {"caf\xE9 ok", 2, true, true, 1, 4},          // high letters are word characters
        {"abc", 4, true, false, 0, 0},                // past the end
        {"abc", 0, true, false, 0, 0},
        {"", 1, true, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.column));
        int first = 0;
        int last = 0;
        const bool found = word_bounds(c.text, c.column, c.tabs_are_blanks, first, last);
        EXPECT_EQ(found, c.found);
        // first and last are only compared when a word is found.
        if (!found) continue;
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
}

} // namespace
} // namespace ko::engine
