// Undo and redo: whole changes and by line, groups, the redo records, windows sharing a text,
// and a random walk of edits that must undo and redo exactly.

#include "engine/undo/undo.hpp"

#include <random>

#include "engine/typing_fixture.hpp"

namespace ko::engine::testing {
namespace {

using Lines = std::vector<std::string>;

// Adds nothing to TypingTest; it only gives the TEST_F cases below their suite name.
class UndoTest : public TypingTest {};

// Typing "ab" at column 2 of "xy" makes one record per character, so one undo takes back only 'b'
// and leaves the cursor at column 3, where 'b' went in; redo puts 'b' back and the cursor after it
// at column 4.
TEST_F(UndoTest, EachTypedCharacterHasItsOwnRecord) {
    start({"xy"}, 1, 2);
    type("ab");
    EXPECT_EQ(lines(), Lines{"xaby"});
    run(MISC_U);
    EXPECT_EQ(lines(), Lines{"xay"});
    EXPECT_EQ(cursor(), (Position{1, 3, 0}));
    run(MISC_R);
    EXPECT_EQ(lines(), Lines{"xaby"});
    EXPECT_EQ(cursor(), (Position{1, 4, 0}));
}

TEST_F(UndoTest, UndoLineRestoresTheLineBeforeTheFirstChange) {
    start({"xy", "other"}, 1, 2);
    type("ab");
    run(MISC_D);
    EXPECT_EQ(lines(), (Lines{"xy", "other"}));
    EXPECT_EQ(cursor(), (Position{1, 2, 0}));
    run(MISC_E);
    EXPECT_EQ(lines(), (Lines{"xaby", "other"}));
    run(MISC_U);
    EXPECT_EQ(lines(), (Lines{"xay", "other"}));
}

// Typing 'c' after undoing 'b' discards the record of 'b', so redo has nothing left and the text
// is "ac", not "abc".
TEST_F(UndoTest, ANewChangeDropsTheRedoRecords) {
    start({""});
    type("ab");
    run(MISC_U);
    type("c");
    run(MISC_R);
    EXPECT_TRUE(was_shown("Nothing to redo!"));
    EXPECT_EQ(lines(), Lines{"ac"});
}

// On a window with no changes, both undo commands report nothing to undo and both redo commands
// report nothing to redo, leaving the text as it was.
TEST_F(UndoTest, NothingToUndoOnAFreshWindow) {
    start({"abc"});
    run(MISC_U);
    EXPECT_TRUE(was_shown("Nothing to undo!"));
    run(MISC_D);
    run(MISC_R);
    run(MISC_E);
    EXPECT_TRUE(was_shown("Nothing to redo!"));
    EXPECT_EQ(lines(), Lines{"abc"});
}

TEST_F(UndoTest, UndoOfEnterRemovesTheNewLineInOneStep) {
    start({"    abc def"}, 1, 9);
    run(ENTER);
    ASSERT_EQ(lines(), (Lines{"    abc", "    def"}));
    run(MISC_U);
    EXPECT_EQ(lines(), Lines{"    abc def"});
    EXPECT_EQ(cursor(), (Position{1, 9, 0}));
    run(MISC_R);
    EXPECT_EQ(lines(), (Lines{"    abc", "    def"}));
    EXPECT_EQ(cursor(), (Position{2, 5, 0}));
}

TEST_F(UndoTest, EnterOnTheLastLineUndoesWithoutTouchingAMissingLine) {
    start({"abc"}, 1, 4);
    run(ENTER);
    type("x");
    EXPECT_EQ(lines(), (Lines{"abc", "x"}));
    run(MISC_U);
    run(MISC_U);
    EXPECT_EQ(lines(), Lines{"abc"});
    run(MISC_R);
    run(MISC_R);
    EXPECT_EQ(lines(), (Lines{"abc", "x"}));
}

TEST_F(UndoTest, UndoOfDellineReinsertsAndRedoDeletesAgain) {
    start({"a", "b", "c"}, 2, 1);
    run(DELLINE);
    run(MISC_U);
    EXPECT_EQ(lines(), (Lines{"a", "b", "c"}));
    run(MISC_R);
    EXPECT_EQ(lines(), (Lines{"a", "c"}));
}

TEST_F(UndoTest, UndoOfAJoinRestoresBothLines) {
    start({"ab", "cd"}, 2, 1);
    run(BACKSPACE);
    ASSERT_EQ(lines(), Lines{"abcd"});
    run(MISC_U);
    EXPECT_EQ(lines(), (Lines{"ab", "cd"}));
    EXPECT_EQ(cursor(), (Position{2, 1, 0}));
}

// After three undos nothing older is left, so a fourth reports nothing to undo, and the next redo
// replays the oldest change ('a'), not the newest.
TEST_F(UndoTest, RedoAfterUndoingEverythingStartsWithTheOldest) {
    start({""});
    type("abc");
    run(MISC_U);
    run(MISC_U);
    run(MISC_U);
    EXPECT_EQ(lines(), Lines{""});
    run(MISC_U);
    EXPECT_TRUE(was_shown("Nothing to undo!"));
    run(MISC_R);
    EXPECT_EQ(lines(), Lines{"a"});
}

TEST_F(UndoTest, RedoLineRedoesTheWholeRunOfTheLine) {
    start({"", "z"});
    type("abc");
    run(MISC_D);
    EXPECT_EQ(lines(), (Lines{"", "z"}));
    run(MISC_E);
    EXPECT_EQ(lines(), (Lines{"abc", "z"}));
    EXPECT_EQ(cursor(), (Position{1, 4, 0}));
    run(MISC_R);
    EXPECT_TRUE(was_shown("Nothing to redo!"));
}

TEST_F(UndoTest, UndoSetsTheChangeFlags) {
    start({""});
    type("a");
    // Cleared by hand so that the value checked afterwards can only have been set by the undo.
    engine().windows[1].change_flags = 0;
    run(MISC_U);
    EXPECT_EQ(engine().windows[1].change_flags, kChangedAll);
}

TEST_F(UndoTest, AChangeThroughAnotherWindowMakesUndoUnusable) {
    start({"one", "two"}, 2, 1);
    type("x");
    open_twin();
    switch_window(2); // the twin, on the same text
    go(1, 1);
    run(ENTER);
    switch_window(2); // back to the first window
    run(MISC_U);
    EXPECT_TRUE(was_shown("Nothing to undo!"));
    EXPECT_EQ(lines(), (Lines{"", "one", "xtwo"}));
    switch_window(2);
    run(MISC_U);
    EXPECT_EQ(lines(), (Lines{"one", "xtwo"}));
}

// Typing in the middle of a 100000-byte line must not copy the whole line into each record: the
// newest record, for 'z', holds no bytes of the old text and starts at offset 50001.
TEST_F(UndoTest, TypingInALongLineKeepsOnlyTheTouchedSpan) {
    start({std::string(100000, 'a')}, 1, 50000);
    type("xyz");
    const UndoRecord* newest = *engine().values.undo_list;
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->length0, 0);
    EXPECT_EQ(newest->start, 50001);
    run(MISC_U);
    run(MISC_U);
    // After 'z' and 'y' are undone, the record left on top (for 'x') spans at most one byte of the
    // line.
    EXPECT_LE((*engine().values.undo_list)->length1, 1);
    run(MISC_U);
    EXPECT_EQ(lines(), Lines{std::string(100000, 'a')});
}

// Counts the calls made through timed_backup, so the test can see when a backup would be taken.
int g_backups = 0;
void count_backup() {
    ++g_backups;
}

// With change_interval 3, the third typed character triggers a backup and resets the counter, and
// the fourth and fifth leave it at 2. The undo counts as the third change since then: a second
// backup, and the counter returns to 0.
TEST_F(UndoTest, EveryNChangesMakeABackup) {
    g_backups = 0;
    edit_services().change_interval = 3;
    edit_services().timed_backup = count_backup;
    start({""});
    type("abcde");
    EXPECT_EQ(g_backups, 1);
    EXPECT_EQ(engine().windows[1].change_counter, 2);
    run(MISC_U);
    EXPECT_EQ(g_backups, 2);
    EXPECT_EQ(engine().windows[1].change_counter, 0);
}

TEST_F(UndoTest, FreeUndoEmptiesTheList) {
    start({""});
    type("ab");
    WindowRecord& rec = engine().windows[1];
    ASSERT_NE(rec.undo_list, nullptr);
    // free_undo takes both pointers by reference and leaves them null, after which undo has
    // nothing to work on.
    free_undo(rec.undo_list, rec.undo_position);
    EXPECT_EQ(rec.undo_list, nullptr);
    EXPECT_EQ(rec.undo_position, nullptr);
    run(MISC_U);
    EXPECT_TRUE(was_shown("Nothing to undo!"));
}

TEST_F(UndoTest, GroupedChangesOfOneLineShareOneRecord) {
    start({"hello world"}, 1, 1);
    undo_record_span(1, 1, 1, false, true, 6, 0);
    storage::set_item_length(engine().values.list, storage::get_item(engine().values.list, 1), 6);
    undo_record_span(1, 1, 1, true, true, 0, 5);
    char* data = storage::get_item(engine().values.list, 1);
    data[0] = 'J';
    const UndoRecord* newest = *engine().values.undo_list;
    EXPECT_EQ(newest->older, nullptr);
    run(MISC_U);
    EXPECT_EQ(lines(), Lines{"hello world"});
}

// Block commands record one line at a time; these stand in for them.
void delete_line_recorded(int line, bool group) {
    // The record is made before the line is removed, while its text can still be read; line_count
    // is kept in step by hand because storage::delete_item does not touch it.
    EngineValues& v = engine().values;
    undo_record(line, cursor_line(), cursor_column(), kUndoLineDeleted, group, true);
    storage::delete_item(v.list, line);
    --v.line_count;
}

void insert_line_recorded(int line, const std::string& text, bool group) {
    EngineValues& v = engine().values;
    // Recorded before the insert, then the empty item of the right size is added and filled, with
    // line_count raised to match.
    undo_record(line, cursor_line(), cursor_column(), kUndoLineInserted, group, true);
    storage::insert_item(v.list, line, text.size());
    ++v.line_count;
    set_line(v.list, line, text);
}

// Describes one group of line changes made through the helpers above: deletions or insertions, at
// the given lines of a ten-line text.
struct RunCase {
    const char* name;
    std::vector<int> lines; // the line of each recorded change, in order
    bool deletes;
};

const RunCase kRunCases[] = {
    {"DeletedFromTheEndBack", {7, 6, 5, 4, 3}, true}, {"DeletedOnOneLine", {3, 3, 3, 3, 3}, true},
    {"DeletedMixed", {3, 3, 8, 7, 2}, true},          {"InsertedAscending", {3, 4, 5, 6, 7}, false},
    {"InsertedOnOneLine", {3, 3, 3, 3}, false},       {"InsertedAtTheEnd", {11, 12, 13}, false},
    {"InsertedDescending", {6, 5, 4}, false},
};

class UndoRuns : public TypingTest, public ::testing::WithParamInterface<RunCase> {};

// Only the first change is ungrouped and every later one joins its group, so one undo must revert
// the whole run, one redo replay it, and after a second undo the list must be empty.
TEST_P(UndoRuns, OneUndoRevertsTheGroupAndRedoRepeatsIt) {
    const RunCase& c = GetParam();
    start(numbered_lines(10), 1, 1);
    const Lines before = lines();
    engine().values.markers[0] = {10, 2, 0};
    bool group = false;
    int n = 0;
    for (int line : c.lines) {
        if (c.deletes) {
            delete_line_recorded(line, group);
        } else {
            insert_line_recorded(line, "new " + std::to_string(++n), group);
        }
        group = true;
    }
    const Lines after = lines();
    run(MISC_U);
    EXPECT_EQ(lines(), before);
    run(MISC_R);
    EXPECT_EQ(lines(), after);
    run(MISC_U);
    EXPECT_EQ(lines(), before);
    run(MISC_U);
    EXPECT_TRUE(was_shown("Nothing to undo!"));
}

INSTANTIATE_TEST_SUITE_P(Runs, UndoRuns, ::testing::ValuesIn(kRunCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UndoTest, UndoOfALargeDeletionMovesPositionsOnce) {
    start(numbered_lines(20000), 1, 1);
    engine().values.markers[0] = {15000, 3, 0};
    bool group = false;
    for (int line = 12000; line >= 2; --line) {
        delete_line_recorded(line, group);
        group = true;
    }
    engine().values.markers[0].line -= 11999;
    run(MISC_U);
    EXPECT_EQ(engine().values.line_count, 20000);
    EXPECT_EQ(line_text(2), "line 2");
    EXPECT_EQ(line_text(12000), "line 12000");
    EXPECT_EQ(line_text(12001), "line 12001");
    EXPECT_EQ(engine().values.markers[0], (Position{15000, 3, 0}));
}

// A random walk of edits under changing options: undoing every change gives the text back
// as it was, and redoing them gives the edited text.
struct Walk {
    std::mt19937 random;
    // Returns a value in 0 to n - 1 from the seeded generator; n must be positive.
    int pick(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }
};

class UndoWalk : public TypingTest, public ::testing::WithParamInterface<unsigned> {};

// Each seed picks its own options, runs 120 random keys and characters, then undoes to the
// original and redoes to the edited text, first change by change and then line by line. Each loop
// stops at 1000 steps so that a wrong list cannot hang the test.
TEST_P(UndoWalk, UndoAndRedoEveryChangeExactly) {
    Walk walk{std::mt19937(GetParam())};
    Options& o = engine().options;
    o.insert_mode = static_cast<std::uint8_t>(walk.pick(2));
    o.auto_indent = static_cast<std::uint8_t>(walk.pick(2));
    o.trim_trailing = static_cast<std::uint8_t>(walk.pick(2));
    // Escape display 1 is picked one time in three, otherwise 2; last column 12 likewise one time
    // in three, otherwise 0.
    o.escape_display = walk.pick(3) == 0 ? 1 : 2;
    o.last_column = walk.pick(3) == 0 ? 12 : 0;
    o.interpret_tabs = static_cast<std::uint8_t>(walk.pick(2));
    // The literal is split after "\x1b" so that the following 'A' is not read as one more hex
    // digit of the escape.
    const Lines original{"  alpha beta", "", "    gamma  ",
                         "delta\x1b"
                         "Aepsilon zeta eta",
                         "theta"};
    start(original, 1, 1);
    // Zero means typing a character from typed; it fills 6 of the 18 slots, so about a third of
    // the steps insert text.
    const int codes[] = {0,       0,     0,    0,  0,    BACKSPACE, DELCHAR, ENTER, DELLINE,
                         TABCHAR, RIGHT, LEFT, UP, DOWN, WRIGHT,    LEND,    0,     BACKSPACE};
    const char typed[] = {'x', ' ', 'Q', '\x01', '\t', '-'};
    int changes = 0;
    for (int i = 0; i < 120; ++i) {
        const int code = codes[walk.pick(static_cast<int>(std::size(codes)))];
        if (code == 0) {
            run(0, static_cast<unsigned char>(typed[walk.pick(static_cast<int>(sizeof typed))]));
        } else {
            run(code);
        }
        (void)changes;
    }
    const Lines edited = lines();
    // Undo goes on while the undo position still points at a record.
    for (int i = 0; i < 1000 && *engine().values.undo_position; ++i)
        run(MISC_U);
    EXPECT_EQ(lines(), original);
    for (int i = 0; i < 1000; ++i) {
        const UndoRecord* position = *engine().values.undo_position;
        // Redo stops once the position is on a record with nothing newer, that is, once the newest
        // change has been replayed; a null position means everything is undone and redo must go
        // on.
        if (position && !position->newer) break;
        run(MISC_R);
    }
    EXPECT_EQ(lines(), edited);
    // By line: undo_line and redo_line keep the text consistent too.
    for (int i = 0; i < 1000 && *engine().values.undo_position; ++i)
        run(MISC_D);
    EXPECT_EQ(lines(), original);
    for (int i = 0; i < 1000; ++i) {
        const UndoRecord* position = *engine().values.undo_position;
        if (position && !position->newer) break;
        run(MISC_E);
    }
    EXPECT_EQ(lines(), edited);
}

// Seeds 1 to 40; the end of the range is excluded.
INSTANTIATE_TEST_SUITE_P(Seeds, UndoWalk, ::testing::Range(1u, 41u));

} // namespace
} // namespace ko::engine::testing
