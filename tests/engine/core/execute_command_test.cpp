/*
 * Runs single commands through execute_command on texts opened by EngineTest and checks where the
 * cursor, the view's top and row, the block marks, the message line, the window count and the quit
 * flag end up. The fixture keeps the previous command code and the quit flag across calls, since
 * execute_command gets them by pointer. The numbers rest on a window of 20 rows and on texts whose
 * lines read "line N". The stop_execution and confirm_close hooks are set to plain functions that
 * count stops or refuse a close. The last test looks rows up in the dispatch table by name and by
 * code.
 */
#include "engine/core/execute_command.hpp"

#include "engine/blocks/block_marks.hpp"
#include "engine/core/command_codes.hpp"
#include "engine/core/dispatch_table.hpp"
#include "engine/engine_fixture.hpp"
#include "engine/screen/view.hpp"

namespace ko::engine::testing {
namespace {

// previous receives each command's code for the next call, and go places the cursor through
// show_position.
class CommandTest : public EngineTest {
  protected:
    int previous = 0;
    bool quit = false;
    void run(int code, int character = 0) { execute_command(code, character, &previous, &quit); }
    void go(int line, int column) { show_position(line, column, false); }
};

// This counter is global because the hook is a plain function; each test that reads it sets it to
// 0 first.
int g_stops = 0;
void count_stop(bool /*interrupted*/) {
    ++g_stops;
}

TEST_F(CommandTest, PageDownMovesTheViewByOneWindow) {
    open_text(numbered_lines(100));
    go(3, 1);
    run(NPAGE);
    EXPECT_EQ(engine().values.top, 20);
    EXPECT_EQ(cursor_line(), 23);
}

// 15 lines fit in one window, so the page does not move and the command only calls the stop hook,
// without a beep.
TEST_F(CommandTest, PageDownOnTheLastPageOnlyStopsExecution) {
    open_text(numbered_lines(15));
    engine().hooks.stop_execution = count_stop;
    g_stops = 0;
    go(4, 1);
    run(NPAGE);
    EXPECT_EQ(engine().values.top, 0);
    EXPECT_EQ(cursor_line(), 4);
    EXPECT_EQ(g_stops, 1);
    EXPECT_EQ(host.beeps, 0);
}

TEST_F(CommandTest, PageDownKeepsTheCursorOnTheLastLine) {
    open_text(numbered_lines(30));
    go(19, 1); // row 19
    run(NPAGE);
    EXPECT_EQ(engine().values.top, 20);
    EXPECT_EQ(cursor_line(), 30);
}

TEST_F(CommandTest, PageUpWithTopFiveKeepsTheCursorLine) {
    open_text(numbered_lines(100));
    EngineValues& v = engine().values;
    v.top = 5;
    v.row = 3;
    run(PPAGE);
    EXPECT_EQ(v.top, 0);
    EXPECT_EQ(v.row, 8);
    EXPECT_EQ(cursor_line(), 8);
}

TEST_F(CommandTest, NpageCancelsTheBlockButSnpageExtendsIt) {
    open_text(numbered_lines(100));
    go(2, 1);
    run(SDOWN);
    EXPECT_TRUE(block_marked(100));
    run(SNPAGE);
    EXPECT_EQ(engine().values.block_begin, (Position{2, 1}));
    EXPECT_EQ(engine().values.block_end, (Position{22, -1}));
    run(NPAGE);
    EXPECT_FALSE(block_marked(100));
}

TEST_F(CommandTest, DownOnTheLastRowScrolls) {
    open_text(numbered_lines(100));
    go(20, 1);
    ASSERT_EQ(engine().values.row, 20);
    run(DOWN);
    EXPECT_EQ(engine().values.top, 1);
    EXPECT_EQ(cursor_line(), 21);
}

TEST_F(CommandTest, DownOnTheLastLineStops) {
    open_text(numbered_lines(3));
    engine().hooks.stop_execution = count_stop;
    g_stops = 0;
    go(3, 2);
    run(DOWN);
    EXPECT_EQ(cursor_line(), 3);
    EXPECT_EQ(g_stops, 1);
}

// In scroll mode, UP lowers top from 10 to 9 and keeps row 5.
TEST_F(CommandTest, UpInScrollModeMovesTheView) {
    open_text(numbered_lines(100));
    engine().values.top = 10;
    engine().values.row = 5;
    engine().loop.scroll_mode = true;
    run(UP);
    EXPECT_EQ(engine().values.top, 9);
    EXPECT_EQ(engine().values.row, 5);
}

// "sixth" has 5 characters, so the cursor lands at column 6, behind it.
TEST_F(CommandTest, LeftAtColumnOneGoesBehindThePreviousLine) {
    open_text({"a", "b", "c", "d", "e", "sixth", "seventh"});
    go(7, 1);
    run(LEFT);
    EXPECT_EQ(cursor_line(), 6);
    EXPECT_EQ(cursor_column(), 6);
}

TEST_F(CommandTest, ShiftLeftAtColumnOneExtendsTheSelection) {
    open_text({"a", "b", "c", "d", "e", "sixth", "seventh"});
    go(7, 1);
    run(SLEFT);
    EXPECT_EQ(cursor_line(), 6);
    EXPECT_EQ(cursor_column(), 6);
    EXPECT_EQ(engine().values.block_begin, (Position{6, 6}));
    EXPECT_EQ(engine().values.block_end, (Position{6, -1}));
}

TEST_F(CommandTest, LeftAtTheTextStartStaysAndStops) {
    open_text({"abc"});
    engine().hooks.stop_execution = count_stop;
    g_stops = 0;
    run(LEFT);
    EXPECT_EQ(cursor_line(), 1);
    EXPECT_EQ(cursor_column(), 1);
    EXPECT_EQ(g_stops, 1);
}

// Going up from 5,4, the anchor becomes the end, one column before it (5,3), and the cursor at 3,4
// becomes the begin.
TEST_F(CommandTest, ShiftedMovementBackwardsMakesTheAnchorTheEnd) {
    open_text(numbered_lines(10));
    go(5, 4);
    run(SUP);
    run(SUP);
    EXPECT_EQ(engine().values.block_begin, (Position{3, 4}));
    EXPECT_EQ(engine().values.block_end, (Position{5, 3}));
}

// A command whose row takes the anchor starts the next shifted selection where it left the
// cursor; after any other command the selection goes on from the anchor set before.
TEST_F(CommandTest, OnlyARowThatTakesTheAnchorMovesIt) {
    const struct {
        int code;
        Position begin, end;
    } cases[] = {
        {FORMAT_I, {5, 1}, {5, -1}}, // the indent toggle takes the anchor
        {BLOCK_T, {5, 1}, {5, -1}},  // so does block persistence (toggled back on below)
        {ESC, {2, 1}, {5, -1}},      // Esc does not
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // ESC is the only row here that does not take the anchor.
        EXPECT_EQ(takes_anchor(c.code), c.code != ESC);
        open_text(numbered_lines(10));
        engine().options.block_persistent = 1;
        go(2, 1);
        run(SDOWN); // selects from the anchor at 2,1
        run(ESC);   // a selection command before would keep its anchor
        go(5, 1);
        run(c.code);
        // The second BLOCK_T turns persistence back on.
        if (c.code == BLOCK_T) run(BLOCK_T);
        run(SDOWN);
        EXPECT_EQ(engine().values.block_begin, c.begin);
        EXPECT_EQ(engine().values.block_end, c.end);
    }
}

// BLOCK_L marks the block; with persistence off, RIGHT cancels it and still moves to column 2.
TEST_F(CommandTest, RightCancelsAnUnpersistentBlock) {
    open_text(numbered_lines(10));
    run(BLOCK_L);
    ASSERT_TRUE(block_marked(10));
    run(RIGHT);
    EXPECT_FALSE(block_marked(10));
    EXPECT_EQ(cursor_column(), 2);
}

TEST_F(CommandTest, PersistentBlockSurvivesMovement) {
    open_text(numbered_lines(10));
    run(BLOCK_T);
    EXPECT_EQ(screen.message_line(), "Block persistence is on");
    run(BLOCK_L);
    run(DOWN);
    EXPECT_TRUE(block_marked(10));
}

// The end is the column before the cursor, so E at 2,6 marks columns 3 to 5.
TEST_F(CommandTest, BlockBeginAndEndMarkTheCharactersBetween) {
    open_text({"first", "0123456789"});
    go(2, 3);
    run(BLOCK_B);
    go(2, 6);
    run(BLOCK_E);
    EXPECT_EQ(engine().values.block_begin, (Position{2, 3}));
    EXPECT_EQ(engine().values.block_end, (Position{2, 5}));
    EXPECT_TRUE(block_marked(2));
}

TEST_F(CommandTest, BlockEndAtColumnOneEndsThePreviousLine) {
    open_text(numbered_lines(6));
    go(5, 1);
    run(BLOCK_E);
    EXPECT_EQ(engine().values.block_end, (Position{4, -1}));
}

// The end is one line past the six lines, at column -1.
TEST_F(CommandTest, BlockAllCoversTheWholeText) {
    open_text(numbered_lines(6));
    run(BLOCK_ALL);
    EXPECT_EQ(engine().values.block_begin, (Position{1, 1}));
    EXPECT_EQ(engine().values.block_end, (Position{7, -1}));
    EXPECT_TRUE(block_marked(6));
    run(BLOCK_U);
    EXPECT_FALSE(block_marked(6));
}

TEST_F(CommandTest, FileEndShowsTheLastLineInTheLastRow) {
    open_text(numbered_lines(50));
    run(FEND);
    EXPECT_EQ(engine().values.top, 30);
    EXPECT_EQ(engine().values.row, 20);
    EXPECT_EQ(cursor_column(), 8); // behind "line 50"
}

TEST_F(CommandTest, PageBeginAndPageEnd) {
    open_text(numbered_lines(50));
    engine().values.top = 10;
    engine().values.row = 7;
    run(PEND);
    EXPECT_EQ(cursor_line(), 30);
    EXPECT_EQ(cursor_column(), 8);
    run(PBEGIN);
    EXPECT_EQ(cursor_line(), 11);
    EXPECT_EQ(cursor_column(), 1);
}

// With last column 5, the line's first five columns are "abc" and two blanks, so the line end is
// column 4; without a limit it is column 11, behind all ten characters.
TEST_F(CommandTest, LineEndStopsAtTheLastColumn) {
    open_text({"abc  defgh"});
    engine().options.last_column = 5;
    run(LEND);
    EXPECT_EQ(cursor_column(), 4);
    engine().options.last_column = 0;
    run(LEND);
    EXPECT_EQ(cursor_column(), 11);
}

// A space typed behind the line end only moves the cursor, and the line keeps "ab".
TEST_F(CommandTest, TypedSpaceBehindTheLineEndMovesRight) {
    open_text({"ab"});
    go(1, 3);
    run(0, ' ');
    EXPECT_EQ(cursor_column(), 4);
    EXPECT_EQ(line_text(1), "ab");
}

// The insert mode goes from 1 to 0, and child_of(1) counts one more shape change.
TEST_F(CommandTest, InsertReplaceTogglesAndTellsTheChild) {
    open_text({"x"});
    const int before = child_of(1)->shape_changes;
    run(INSREPL);
    EXPECT_EQ(engine().options.insert_mode, 0);
    EXPECT_EQ(child_of(1)->shape_changes, before + 1);
}

// The message after one run and after a second run of the same command.
struct ToggleCase {
    int code;
    const char* first;
    const char* second;
};

class ToggleTest : public CommandTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(ToggleTest, ShowsTheNewState) {
    const ToggleCase& c = GetParam();
    open_text({"x"});
    run(c.code);
    EXPECT_EQ(screen.message_line(), c.first);
    run(c.code);
    EXPECT_EQ(screen.message_line(), c.second);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ToggleTest,
    ::testing::Values(
        ToggleCase{FORMAT_I, "Indent is off", "Indent is on"},
        ToggleCase{FORMAT_U, "Unicode is on", "Unicode is off"},
        ToggleCase{FORMAT_C, "Find is case sensitive", "Find is case insensitive"},
        ToggleCase{FORMAT_D, "Find direction is backward", "Find direction is forward"},
        ToggleCase{FORMAT_W, "Find word", "Find string"},
        ToggleCase{BLOCK_W, "Blockwrap is off", "Blockwrap in on"},
        ToggleCase{BLOCK_T, "Block persistence is on", "Block persistence in off"},
        ToggleCase{PRINT_W, "Print wrap is off", "Print wrap is on"}, // on at start
        ToggleCase{SWITCH_WINDOW_L, "Ignoring leading spaces", "Considering leading spaces"},
        ToggleCase{SWITCH_WINDOW_I, "Ignoring trailing spaces", "Considering trailing spaces"},
        ToggleCase{SWITCH_WINDOW_G, "Ignoring spaces", "Considering spaces"},
        ToggleCase{SWITCH_WINDOW_E, "Ignoring empty lines", "Considering empty lines"}));

// Code 70 has no row in the dispatch table (see the last test).
TEST_F(CommandTest, UnknownCommand) {
    open_text({"x"});
    run(70);
    EXPECT_EQ(screen.message_line(), "Unknown command !");
}

// A command the program does not carry out yet leaves the text, the cursor, the block and the
// windows alone, and says so on the message line with a beep.
TEST_F(CommandTest, RowsWithoutHandlerSayTheyAreUnavailable) {
    open_text({"abc", "def"});
    show_position(2, 2, false);
    run(BLOCK_L);
    // Rows with code 0 and rows with a handler are skipped. A block is marked first so that its
    // survival can be checked.
    for (const CommandRow& row : command_rows()) {
        if (row.code == 0 || row.handler) continue;
        EXPECT_FALSE(command_available(row.code)) << row.code;
        screen.set_message_line("before");
        const int repaints = child_of(1)->repaints;
        const int beeps = host.beeps;
        run(row.code);
        EXPECT_EQ(line_text(1), "abc") << row.code;
        EXPECT_EQ(line_text(2), "def") << row.code;
        EXPECT_EQ(cursor_line(), 2) << row.code;
        EXPECT_EQ(cursor_column(), 2) << row.code;
        EXPECT_TRUE(block_marked(2)) << row.code;
        // A row with an empty name gets the generic message.
        const std::string expected =
            *row.name ? std::string(row.name) + " is not available in this version"
                      : "This command is not available in this version";
        EXPECT_EQ(screen.message_line(), expected) << row.code;
        EXPECT_EQ(host.beeps, beeps + 1) << row.code;
        // Nothing is repainted.
        EXPECT_EQ(child_of(1)->repaints, repaints) << row.code;
        EXPECT_EQ(used_windows(), 1) << row.code;
    }
}

// With no text open, DOWN does nothing and FORMAT_I still runs.
TEST_F(CommandTest, MovementWithoutAListDoesNothing) {
    run(DOWN);
    run(FORMAT_I); // works without a list
    EXPECT_EQ(screen.message_line(), "Indent is off");
}

// Closing the only window sets quit and leaves no window.
TEST_F(CommandTest, QuitOnTheOnlyWindowSetsTheQuitFlag) {
    open_text({"x"});
    run(FILE_Q);
    EXPECT_TRUE(quit);
    EXPECT_EQ(used_windows(), 0);
}

TEST_F(CommandTest, QuitWithAnotherWindowLeftDoesNotQuit) {
    open_text({"a"}, "a");
    open_text({"b"}, "b");
    run(FILE_Q);
    EXPECT_FALSE(quit);
    EXPECT_EQ(engine().current_name, "a");
}

// Answers the close question with no.
bool refuse_close() {
    return false;
}

TEST_F(CommandTest, QuitRefusedByTheCloseQuestionKeepsTheWindow) {
    open_text({"a"}, "a");
    // The refused close keeps the window and leaves quit false.
    engine().hooks.confirm_close = refuse_close;
    run(FILE_Q);
    EXPECT_FALSE(quit);
    EXPECT_EQ(used_windows(), 1);
}

TEST_F(CommandTest, WindowPreviousAndNew) {
    open_text({"a"}, "a");
    open_text({"b"}, "b");
    run(WINDOW_P);
    EXPECT_EQ(engine().current_name, "a");
    // The new window asks for its file; with no answer it closes again and the run goes on.
    run(WINDOW_N);
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0].prompt, "New file");
    EXPECT_EQ(used_windows(), 2);
    EXPECT_EQ(engine().current_name, "a");
    EXPECT_FALSE(quit);
}

TEST_F(CommandTest, WindowNewWithoutWindowsKeepsTheProgramWhenCancelled) {
    run(WINDOW_N);
    EXPECT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(used_windows(), 0);
    EXPECT_FALSE(quit);
}

// previous holds the code of the last run, RIGHT, not DOWN.
TEST_F(CommandTest, PreviousCommandIsPassedBack) {
    open_text({"a"});
    run(DOWN);
    run(RIGHT);
    EXPECT_EQ(previous, RIGHT);
}

TEST_F(CommandTest, ScrollCommandsMoveOnlyTheView) {
    open_text(numbered_lines(100));
    run(VIEW_LINE_DOWN);
    EXPECT_EQ(engine().values.top, 1);
    // Two lines up from top 1 stop at 0.
    run(VIEW_LINE_UP);
    run(VIEW_LINE_UP);
    EXPECT_EQ(engine().values.top, 0);
    run(VIEW_COL_RIGHT);
    EXPECT_EQ(engine().values.left, 1);
    run(VIEW_WIDTH_LEFT);
    EXPECT_EQ(engine().values.left, 0);
    run(VIEW_WIDTH_RIGHT);
    // longest line "line 100" (8) − 81 + 2 is negative: no limit.
    EXPECT_EQ(engine().values.left, 81);
}

// Unlike NPAGE, SCROLL_PAGE_DOWN moves the view 20 lines and leaves the block marked.
TEST_F(CommandTest, ScrollPageCommandsDoNotCancel) {
    open_text(numbered_lines(100));
    run(BLOCK_L);
    run(SCROLL_PAGE_DOWN);
    EXPECT_EQ(engine().values.top, 20);
    EXPECT_TRUE(block_marked(100));
}

// The leading underscore in "_WINDOW_E" names SWITCH_WINDOW_E; an unknown name gives -1000, and
// FILE_Q's row runs without a list.
TEST(DispatchTable, NamesMapToCodes) {
    EXPECT_EQ(command_code("DOWN"), DOWN);
    EXPECT_EQ(command_code("BLOCK_ALL"), BLOCK_ALL);
    EXPECT_EQ(command_code("_WINDOW_E"), SWITCH_WINDOW_E);
    EXPECT_EQ(command_code("NOPE"), -1000);
    ASSERT_NE(find_command(FILE_Q), nullptr);
    EXPECT_TRUE(find_command(FILE_Q)->without_list);
    EXPECT_EQ(find_command(70), nullptr);
}

} // namespace
} // namespace ko::engine::testing
