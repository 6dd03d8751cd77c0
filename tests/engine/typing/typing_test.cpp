// Typing and the line editing commands, through the command loop.

#include "engine/typing/typing.hpp"

#include "engine/blocks/block_marks.hpp"
#include "engine/navigation/text_columns.hpp"
#include "engine/typing/line_edit.hpp"
#include "engine/typing_fixture.hpp"
#include "engine/undo/undo.hpp"

namespace ko::engine::testing {
namespace {

// code 0 means a typed character given in character; any other code is a command run with
// character left 0.
struct Step {
    int code;
    int character = 0;
};

// start and cursor are 1-based line and column; setup adjusts options before the text is loaded;
// beeps defaults to 0, so a case that beeps without saying so fails.
struct EditCase {
    const char* name;
    std::vector<std::string> before;
    Position start;
    void (*setup)(Options&);
    std::vector<Step> steps;
    std::vector<std::string> after;
    Position cursor;
    int beeps = 0;
};

// Leaves every option at the fixture's values.
void defaults(Options&) {}
void replace_mode(Options& o) {
    // 0 turns insert mode off, so typed characters overwrite.
    o.insert_mode = 0;
}
void last_column_10(Options& o) {
    // Typing is then limited to 10 columns.
    o.last_column = 10;
}
void last_column_5(Options& o) {
    o.last_column = 5;
}
void no_indent(Options& o) {
    // With auto indent off, ENTER starts the new line at column 1 and BACKSPACE removes one blank.
    o.auto_indent = 0;
}
void escapes(Options& o) {
    // Control characters are then stored as an ESC pair, such as character 1 as ESC "A".
    o.escape_display = 1;
}
void no_trim(Options& o) {
    // Trailing blanks then stay when the text behind them goes.
    o.trim_trailing = 0;
}
void tabs_expanded(Options& o) {
    // TABCHAR then puts blanks instead of TAB bytes.
    o.keep_tabs = 0;
}
void last_column_6_tabs_uninterpreted(Options& o) {
    // Together these make TABCHAR put one TAB byte, which still pushes text toward column 6.
    o.last_column = 6;
    o.interpret_tabs = 0;
}

// The cast through unsigned char keeps bytes of 0x80 and above as 128 to 255 rather than negative
// values.
Step ch(char c) {
    return {0, static_cast<unsigned char>(c)};
}

// Worked case "InsertKeepsTextBehindTheLastColumn": inserting "x" at column 3 of "abcdefghijKL"
// with last column 10 pushes "j" past column 10, so it is lost with one beep, while "KL", already
// behind the last column, stays. Character 256 stores a zero byte, and typing a blank behind the
// end only moves the cursor.
const EditCase kEditCases[] = {
    {"TypeBehindTheEndPads", {"abc"}, {1, 10}, defaults, {ch('x')}, {"abc      x"}, {1, 11}},
    {"TypeBehindTheEndPadsInReplaceMode",
     {"abc"},
     {1, 10},
     replace_mode,
     {ch('x')},
     {"abc      x"},
     {1, 11}},
    {"InsertInTheMiddle", {"abcd"}, {1, 3}, defaults, {ch('X')}, {"abXcd"}, {1, 4}},
    {"ReplaceInTheMiddle", {"abcd"}, {1, 2}, replace_mode, {ch('X')}, {"aXcd"}, {1, 3}},
    {"InsertAtTheLastColumnLosesTheLastCharacter",
     {"abcdefghiz"},
     {1, 1},
     last_column_10,
     {ch('x')},
     {"xabcdefghi"},
     {1, 2},
     1},
    {"InsertKeepsTextBehindTheLastColumn",
     {"abcdefghijKL"},
     {1, 3},
     last_column_10,
     {ch('x')},
     {"abxcdefghiKL"},
     {1, 4},
     1},
    {"TypingPastTheLastColumnIsRefused",
     {"abc"},
     {1, 6},
     last_column_5,
     {ch('x')},
     {"abc"},
     {1, 6},
     1},
    {"ReplacingTheLastCharacterByABlankTrims",
     {"ab c"},
     {1, 4},
     replace_mode,
     {ch(' ')},
     {"ab"},
     {1, 5}},
    {"ControlCharacterBecomesAnEscapePair",
     {"ab"},
     {1, 2},
     escapes,
     {{0, 1}},
     {"a\x1b"
      "Ab"},
     {1, 4}},
    {"CharacterZeroIsStoredAsZero",
     {"ab"},
     {1, 2},
     defaults,
     {{0, 256}},
     {std::string("a\0b", 3)},
     {1, 3}},
    {"SpaceBehindTheEndOnlyMoves", {"ab"}, {1, 3}, defaults, {ch(' ')}, {"ab"}, {1, 4}},
    {"BackspaceAtTheStartOfTheTextDoesNothing",
     {"ab"},
     {1, 1},
     defaults,
     {{BACKSPACE}},
     {"ab"},
     {1, 1}},
    {"BackspaceDeletesLeft", {"abcd"}, {1, 3}, defaults, {{BACKSPACE}}, {"acd"}, {1, 2}},
    {"BackspaceJoinsLines",
     {"ab", "cd", "ef"},
     {2, 1},
     defaults,
     {{BACKSPACE}},
     {"abcd", "ef"},
     {1, 3}},
    {"BackspaceUnindents",
     {"    x", "        y"},
     {2, 9},
     defaults,
     {{BACKSPACE}},
     {"    x", "    y"},
     {2, 5}},
    {"BackspaceWithoutIndentDeletesOneBlank",
     {"    x", "        y"},
     {2, 9},
     no_indent,
     {{BACKSPACE}},
     {"    x", "       y"},
     {2, 8}},
    {"BackspaceJoinPastTheLastColumnOnlyBeeps",
     {"abc", "defghij"},
     {2, 1},
     last_column_5,
     {{BACKSPACE}},
     {"abc", "defghij"},
     {2, 1},
     1},
    {"BackspaceJoinOverwritesBlanksAtTheLastColumn",
     {"ab   XY", "cd"},
     {2, 1},
     last_column_5,
     {{BACKSPACE}},
     {"abcd XY"},
     {1, 3}},
    {"DelcharBehindTheEndDoesNothing",
     {"ab", "cd"},
     {1, 5},
     defaults,
     {{DELCHAR}},
     {"ab", "cd"},
     {1, 5}},
    {"DelcharDeletesUnderTheCursor", {"abcd"}, {1, 2}, defaults, {{DELCHAR}}, {"acd"}, {1, 2}},
    {"DelcharFillsAtTheLastColumn",
     {"abcdefgXY"},
     {1, 2},
     last_column_5,
     {{DELCHAR}},
     {"acde fgXY"},
     {1, 2}},
    {"DelcharRemovesAWholeEscapePair",
     {"a\x1b"
      "Ab"},
     {1, 3},
     escapes,
     {{DELCHAR}},
     {"ab"},
     {1, 2}},
    {"DelcharKeepsTrailingBlanksWithoutTrimming",
     {"ab  c"},
     {1, 5},
     no_trim,
     {{DELCHAR}},
     {"ab  "},
     {1, 5}},
    {"DellineOnTheOnlyLineEmptiesIt", {"abc"}, {1, 2}, defaults, {{DELLINE}}, {""}, {1, 1}},
    {"DellineOnTheLastLineGoesUp",
     {"a", "b", "c"},
     {3, 1},
     defaults,
     {{DELLINE}},
     {"a", "b"},
     {2, 1}},
    {"DellineInTheMiddle", {"a", "b", "c"}, {2, 1}, defaults, {{DELLINE}}, {"a", "c"}, {2, 1}},
    {"EnterWithAutoIndentSplitsAndIndents",
     {"    abc def"},
     {1, 9},
     defaults,
     {{ENTER}},
     {"    abc", "    def"},
     {2, 5}},
    {"EnterBeforeTheIndentMovesTheSplit",
     {"    abc"},
     {1, 2},
     defaults,
     {{ENTER}},
     {"", "    abc"},
     {2, 5}},
    {"EnterBehindTheEndGoesToTheIndent",
     {"  ab"},
     {1, 5},
     defaults,
     {{ENTER}},
     {"  ab", ""},
     {2, 3}},
    {"EnterWithoutIndent", {"  ab cd"}, {1, 6}, no_indent, {{ENTER}}, {"  ab", "cd"}, {2, 1}},
    {"EnterTrimsTheOldLine", {"ab   cd"}, {1, 6}, no_indent, {{ENTER}}, {"ab", "cd"}, {2, 1}},
    {"TypeAndEnterMakeLines",
     {""},
     {1, 1},
     no_indent,
     {ch('a'), {ENTER}, ch('b')},
     {"a", "b"},
     {2, 2}},
    // TABCHAR puts a tab character (or the blanks of one) up to the next tab stop.
    {"TabCharInsertsTabsToTheNextStop",
     {"ab"},
     {1, 2},
     defaults,
     {{TABCHAR}},
     {"a\t\t\t\t\t\t\tb"},
     {1, 9}},
    {"TabCharFillsWithBlanksWhenTabsAreExpanded",
     {"ab"},
     {1, 2},
     tabs_expanded,
     {{TABCHAR}},
     {"a       b"},
     {1, 9}},
    {"TabCharOnAnEmptyLineIsTrimmedAway", {""}, {1, 1}, defaults, {{TABCHAR}}, {""}, {1, 9}},
    {"TabCharAtTheLastColumnBeepsWhenTextIsPushedOut",
     {"abcdefXY"},
     {1, 2},
     last_column_6_tabs_uninterpreted,
     {{TABCHAR}},
     {"a\tbcdeXY"},
     {1, 3},
     1},
    {"TabCharBehindTheLineDoesNothing", {"ab"}, {1, 5}, defaults, {{TABCHAR}}, {"ab"}, {1, 5}},
};

// Runs each EditCase through the typing fixture as a separate named test.
class EditCases : public TypingTest, public ::testing::WithParamInterface<EditCase> {};

// setup runs before start, so the options are already in place when the lines are loaded and when
// every step runs.
TEST_P(EditCases, GiveTheLinesAndCursor) {
    const EditCase& c = GetParam();
    c.setup(engine().options);
    start(c.before, c.start.line, c.start.column);
    for (const Step& s : c.steps)
        run(s.code, s.character);
    EXPECT_EQ(lines(), c.after);
    EXPECT_EQ(cursor(), c.cursor);
    // The beep count is compared in every case, so an unexpected refusal shows up even when the
    // lines are right.
    EXPECT_EQ(host.beeps, c.beeps);
}

// Each case's name becomes the test name, so names must stay unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Typing, EditCases, ::testing::ValuesIn(kEditCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Column 6 lies behind last column 5, so the keystroke is refused before anything is recorded: no
// undo entry, and window 1 keeps change flags 0.
TEST_F(TypingTest, RefusedTypingShowsTheLastColumnAndRecordsNothing) {
    engine().options.last_column = 5;
    start({"abc"}, 1, 6);
    run(0, 'x');
    EXPECT_TRUE(was_shown("You may can not make changes after column 5"));
    EXPECT_EQ(*engine().values.undo_list, nullptr);
    // The window keeps its change flags at 0, so nothing is marked for redrawing.
    EXPECT_EQ(engine().windows[1].change_flags, 0);
}

// The join would put "defghij" behind "abc", past column 5; MISC_U afterwards proves that the
// refusal left no undo record.
TEST_F(TypingTest, RefusedJoinLeavesNoUndoRecord) {
    engine().options.last_column = 5;
    start({"abc", "defghij"}, 2, 1);
    run(BACKSPACE);
    run(MISC_U);
    EXPECT_TRUE(was_shown("Nothing to undo!"));
    EXPECT_EQ(lines(), (std::vector<std::string>{"abc", "defghij"}));
}

// A cursor at column INT32_MAX would need a line longer than the store takes, so typing there
// beeps and records nothing.
TEST_F(TypingTest, ALineLongerThanTheStoreAcceptsIsRefused) {
    start({"abc"});
    engine().values.left = 0;
    engine().values.col = INT32_MAX; // a cursor far behind the end
    run(0, 'x');
    EXPECT_EQ(lines(), std::vector<std::string>{"abc"});
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(*engine().values.undo_list, nullptr);
}

TEST_F(TypingTest, TypingSetsChangeFlagsOfEveryWindowOfTheList) {
    start({"abc"});
    // The second window shows the same list, so one keystroke must mark both windows.
    open_twin();
    type("x");
    EXPECT_EQ(engine().windows[1].change_flags, kChangedAll);
    EXPECT_EQ(engine().windows[2].change_flags, kChangedAll);
    // last_change holds where the character went in.
    EXPECT_EQ(engine().values.last_change, (Position{1, 1, 0}));
}

// block_persistent is set so that typing keeps the marked block instead of deleting it.
TEST_F(TypingTest, InsertMovesPinnedPositionsButKeepsABlockBeginAtTheCursor) {
    start({"abcdef"}, 1, 3);
    engine().options.block_persistent = 1;
    engine().values.markers[0] = {1, 5, 0};
    engine().values.markers[1] = {1, 2, 0};
    set_block_begin(1, 3);
    set_block_end(1, 6);
    type("x");
    // The marker at column 5, behind the insert at column 3, moves to 6; the one at column 2
    // stays; and a block begin exactly at the cursor stays at 3 rather than moving behind "x".
    EXPECT_EQ(engine().values.markers[0], (Position{1, 6, 0}));
    EXPECT_EQ(engine().values.markers[1], (Position{1, 2, 0}));
    EXPECT_EQ(engine().values.block_begin, (Position{1, 3, 0}));
}

TEST_F(TypingTest, EnterMovesPositionsBehindTheSplitToTheNewLine) {
    start({"    abc def", "next"}, 1, 9);
    engine().values.markers[0] = {1, 10, 0};
    engine().values.markers[1] = {2, 2, 0};
    engine().values.markers[2] = {1, 2, 0};
    run(ENTER);
    EXPECT_EQ(engine().values.markers[0], (Position{2, 6, 0}));
    EXPECT_EQ(engine().values.markers[1], (Position{3, 2, 0}));
    EXPECT_EQ(engine().values.markers[2], (Position{1, 2, 0}));
}

TEST_F(TypingTest, JoinMovesPositionsOfTheJoinedLine) {
    start({"ab", "cd", "ef"}, 2, 1);
    engine().values.markers[0] = {2, 2, 0};
    engine().values.markers[1] = {3, 1, 0};
    run(BACKSPACE);
    EXPECT_EQ(engine().values.markers[0], (Position{1, 4, 0}));
    EXPECT_EQ(engine().values.markers[1], (Position{2, 1, 0}));
}

// The other window's cursor below the split moves down one line, and its marker above the split
// stays.
TEST_F(TypingTest, EnterMovesTheOtherWindowsCursorBelow) {
    start({"one", "two", "three"}, 1, 4);
    open_twin();
    engine().windows[2].cursor = {3, 2, 0};
    engine().windows[2].markers[4] = {1, 2, 0};
    run(ENTER);
    EXPECT_EQ(engine().windows[2].cursor, (Position{4, 2, 0}));
    EXPECT_EQ(engine().windows[2].markers[4], (Position{1, 2, 0}));
}

TEST_F(TypingTest, DellineMovesABlockEndOnTheLineToThePreviousLine) {
    engine().options.block_persistent = 1;
    start({"a", "bb", "c", "d"}, 3, 1);
    set_block_begin(1, 1);
    engine().values.block_end = {3, 1, 0};
    engine().values.markers[0] = {4, 1, 0};
    run(DELLINE);
    EXPECT_EQ(lines(), (std::vector<std::string>{"a", "bb", "d"}));
    EXPECT_EQ(engine().values.block_end, (Position{2, -1, 0}));
    EXPECT_EQ(engine().values.markers[0], (Position{3, 1, 0}));
}

// Counts calls, so the test can check that typing ran the block deletion exactly once.
int g_block_deletions = 0;
bool delete_first_two(bool /*group*/) {
    // Stands in for the block deletion: removes the first two characters of line 1.
    ++g_block_deletions;
    char* data = storage::get_item(engine().values.list, 1);
    record_line_change(1, 0, 0, false);
    std::int32_t length = storage::item_length(data);
    // The ranges overlap, so memmove is needed, and the line must hold at least two bytes; "abcd"
    // does.
    std::memmove(data, data + 2, static_cast<std::size_t>(length - 2));
    storage::set_item_length(engine().values.list, data, length - 2);
    // Moves the cursor to column 1, where the typed "X" then goes.
    show_position(1, 1, false);
    return true;
}

// "X" typed at column 3 of "abcd" first runs the block deletion, which leaves "cd", and then lands
// at column 1. One MISC_U restores "abcd", so the deletion and the typing undo as one step.
TEST_F(TypingTest, TypingOverAMarkedBlockUndoesWithIt) {
    start({"abcd"}, 1, 3);
    g_block_deletions = 0;
    edit_services().delete_block_unless_persistent = delete_first_two;
    type("X");
    EXPECT_EQ(g_block_deletions, 1);
    EXPECT_EQ(lines(), std::vector<std::string>{"Xcd"});
    run(MISC_U);
    EXPECT_EQ(lines(), std::vector<std::string>{"abcd"});
}

TEST_F(TypingTest, CodeTypesTheCharacterOfTheAnswer) {
    start({"ab"}, 1, 2);
    // The first answer is refused as an illegal value with one beep, so CODE asks again and takes
    // the hex answer.
    host.answers.push_back({ScriptedAnswer::Text, "\\400"});
    host.answers.push_back({ScriptedAnswer::Text, "\\x41"});
    run(CODE);
    EXPECT_EQ(lines(), std::vector<std::string>{"aAb"});
    EXPECT_EQ(cursor(), (Position{1, 3, 0}));
    ASSERT_EQ(host.asked.size(), 2u);
    EXPECT_EQ(host.asked[0].prompt,
              "Enter charcode (char, dec (\\ddd), hex (\\xhh), oct (\\0ooo), ^code)");
    EXPECT_TRUE(was_shown("Illegal value"));
    EXPECT_EQ(host.beeps, 1);
}

// Prompts answer in UTF-8: a CODE answer that is one character beyond ASCII types that
// character, as its byte in an 8-bit text (refused with a message when it has none) and as
// its UTF-8 bytes in a UTF-8 text.
TEST_F(TypingTest, CodeTakesACharacterAnsweredInUtf8) {
    // Each case gives the text's encoding, the UTF-8 answer, the line expected from "ab" and, when
    // refused, the message.
    const struct {
        const char* name;
        bool utf8;
        std::string answer;
        std::string line;
        const char* message;
    } cases[] = {
        {"AccentIntoAn8BitText", false, "\xC3\xA9",
         "a\xE9"
         "b",
         nullptr},
        {"EuroIntoAn8BitText", false, "\xE2\x82\xAC",
         "a\x80"
         "b",
         nullptr},
        {"AlphaRefusedByAn8BitText", false, "\xCE\xB1", "ab",
         "U+03B1 has no byte in this Windows-1252 text: F5 8 turns it to UTF-8"},
        {"AlphaIntoAUtf8Text", true, "\xCE\xB1",
         "a\xCE\xB1"
         "b",
         nullptr},
        {"WindowsByteIntoAUtf8Text", true, "\xE9",
         "a\xC3\xA9"
         "b",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // default_utf8 must be set before start, because the loaded text takes its encoding from
        // it, as the ASSERT confirms.
        engine().options.default_utf8 = c.utf8 ? 1 : 0;
        start({"ab"}, 1, 2);
        ASSERT_EQ(utf8_text(), c.utf8);
        host.answers.push_back({ScriptedAnswer::Text, c.answer});
        run(CODE);
        EXPECT_EQ(lines(), std::vector<std::string>{c.line});
        if (c.message) {
            EXPECT_TRUE(was_shown(c.message));
        }
    }
}

// No answer is scripted, so the prompt ends cancelled: the line is unchanged and no undo record is
// made.
TEST_F(TypingTest, CodeCancelledDoesNothing) {
    start({"ab"}, 1, 2);
    run(CODE);
    EXPECT_EQ(lines(), std::vector<std::string>{"ab"});
    EXPECT_EQ(*engine().values.undo_list, nullptr);
}

// "x" is no number and "4294967301" is too large to be taken, which gives two beeps; the third
// answer, 0, is accepted.
TEST_F(TypingTest, FormatTAsksAgainUntilANumber) {
    start({""});
    host.answers.push_back({ScriptedAnswer::Text, "x"});
    host.answers.push_back({ScriptedAnswer::Text, "4294967301"});
    host.answers.push_back({ScriptedAnswer::Text, "0"});
    run(FORMAT_T);
    EXPECT_EQ(engine().options.tab_spacing, 0);
    EXPECT_EQ(host.beeps, 2);
    EXPECT_EQ(host.asked.front().prompt, "Enter new tab value (now 8)");
    EXPECT_TRUE(was_shown("Illegal tab value"));
    // With spacing 0 and no stops, TAB does not move.
    run(TAB);
    EXPECT_EQ(cursor(), (Position{1, 1, 0}));
}

// -3 is refused with a message and 70 is taken; the second FORMAT_L finds no answer left, so it is
// cancelled and 70 stays.
TEST_F(TypingTest, FormatLSetsTheLastColumnAndCancelKeepsIt) {
    start({""});
    host.answers.push_back({ScriptedAnswer::Text, "-3"});
    host.answers.push_back({ScriptedAnswer::Text, "70"});
    run(FORMAT_L);
    EXPECT_EQ(engine().options.last_column, 70);
    EXPECT_EQ(host.asked.front().prompt, "Enter last column (now 0) (0=no last column)");
    EXPECT_TRUE(was_shown("Illegal value"));
    run(FORMAT_L); // cancelled
    EXPECT_EQ(engine().options.last_column, 70);
}

TEST_F(TypingTest, WordMovesThroughTheCommandLoop) {
    // WRIGHT stops at the comma (column 3), then at "c" (column 6), passing the two blanks; WLEFT
    // returns to the comma.
    start({"ab,  cd"}, 1, 1);
    run(WRIGHT);
    EXPECT_EQ(cursor_column(), 3);
    run(WRIGHT);
    EXPECT_EQ(cursor_column(), 6);
    run(WLEFT);
    EXPECT_EQ(cursor_column(), 3);
}

TEST_F(TypingTest, ShiftedWordMoveSelects) {
    start({"ab cd"}, 1, 1);
    // The shifted move marks a block from the start column to where the move ends.
    run(SWRIGHT);
    EXPECT_TRUE(block_marked(1));
    EXPECT_EQ(engine().values.block_begin, (Position{1, 1, 0}));
    EXPECT_EQ(engine().values.block_end, (Position{1, 3, 0}));
}

// With edit_allowed 0, typing, DELCHAR, ENTER and DELLINE each leave the lines as they were.
TEST_F(TypingTest, ViewOnlyModeChangesNothing) {
    engine().options.edit_allowed = 0;
    start({"ab"}, 1, 2);
    type("x");
    run(DELCHAR);
    run(ENTER);
    run(DELLINE);
    EXPECT_EQ(lines(), std::vector<std::string>{"ab"});
}

} // namespace
} // namespace ko::engine::testing
