/*
 * Tests the engine's window table: opening windows, the cap on how many can be open, the order of
 * records by last use, closing without leaving gaps, each window's view kept across switches,
 * titles built from the read-only and change flags, and repaints limited to the current list.
 * Several tests make a second record share the list of record 1 to check that names and change
 * flags reach every record showing that list, then set that record's list back to null. The
 * parameterised load_view cases check how a stored view is brought inside a 30-line text.
 */
#include "engine/core/window_table.hpp"

#include "engine/engine_fixture.hpp"
#include "engine/screen/view.hpp"

namespace ko::engine::testing {
namespace {

class WindowTableTest : public EngineTest {};

TEST_F(WindowTableTest, OpenWindowMakesItCurrentWithOneEmptyLine) {
    ASSERT_EQ(open_window(storage::kFanOut, "one.txt", true, false), 1);
    const Engine& e = engine();
    EXPECT_EQ(e.current_window, 1);
    EXPECT_EQ(e.current_name, "one.txt");
    EXPECT_EQ(e.values.line_count, 1);
    EXPECT_EQ(cursor_line(), 1);
    EXPECT_EQ(cursor_column(), 1);
    EXPECT_EQ(e.values.rows, 20);
    EXPECT_EQ(e.values.columns, 81);
    ASSERT_NE(child_of(1), nullptr);
    EXPECT_EQ(child_of(1)->title, "one.txt");
    EXPECT_TRUE(e.loop.anchor_reset);
}

TEST_F(WindowTableTest, TwentyThirdWindowIsRefusedWithMessage) {
    // The loop fills the table to kMaxWindows, which the next check expects to be 22; after the
    // refusal, f21, the last one opened, is still current.
    for (int i = 0; i < kMaxWindows; ++i) {
        // Appended rather than "f" + …: GCC 12 warns falsely (-Wrestrict) on the insert.
        std::string name = "f";
        name += std::to_string(i);
        ASSERT_EQ(open_window(storage::kFanOut, name.c_str(), true, false), 1);
    }
    EXPECT_EQ(used_windows(), 22);
    EXPECT_EQ(open_window(storage::kFanOut, "too-many", true, false), 0);
    EXPECT_EQ(screen.message_line(), "Only 22 windows can be opened at the same time");
    EXPECT_EQ(used_windows(), 22);
    EXPECT_EQ(engine().current_name, "f21");
}

// Each new window takes record 1 and pushes the older ones down one place.
TEST_F(WindowTableTest, WindowsAreKeptInOrderOfLastUse) {
    open_text({"a"}, "a");
    open_text({"b"}, "b");
    open_text({"c"}, "c");
    const Engine& e = engine();
    EXPECT_EQ(e.windows[1].name, "c");
    EXPECT_EQ(e.windows[2].name, "b");
    EXPECT_EQ(e.windows[3].name, "a");
    // Switching to record 3 moves it to the front and shifts records 1 and 2 down by one.
    switch_window(3);
    EXPECT_EQ(e.windows[1].name, "a");
    EXPECT_EQ(e.windows[2].name, "c");
    EXPECT_EQ(e.windows[3].name, "b");
    EXPECT_EQ(e.current_name, "a");
}

TEST_F(WindowTableTest, ClosingCurrentOfThreeLeavesNoGap) {
    open_text({"a"}, "a");
    open_text({"b"}, "b");
    open_text({"c"}, "c");
    // Closing the current window removes record 1 and moves the others up, so record 3 ends with a
    // null list and b becomes current.
    close_window();
    const Engine& e = engine();
    EXPECT_EQ(used_windows(), 2);
    EXPECT_EQ(e.current_window, 1);
    EXPECT_EQ(e.windows[1].name, "b");
    EXPECT_EQ(e.windows[2].name, "a");
    EXPECT_EQ(e.windows[3].list, nullptr);
    EXPECT_EQ(e.current_name, "b");
    EXPECT_EQ(testing::line_text(1), "b");
}

TEST_F(WindowTableTest, ClosingTheLastWindowLeavesNoCurrentList) {
    open_text({"a"}, "a");
    close_window();
    EXPECT_EQ(used_windows(), 0);
    EXPECT_EQ(engine().current_window, 0);
    // With no window left, current_window is 0 and values.list is null.
    EXPECT_EQ(engine().values.list, nullptr);
}

TEST_F(WindowTableTest, SwitchingKeepsEachWindowsView) {
    open_text(numbered_lines(100), "a");
    show_position(60, 7, false);
    open_text(numbered_lines(5), "b");
    show_position(3, 2, false);
    // The first switch puts a in record 1 and b in record 2, so the second switch_window(2) goes
    // back to b with its own cursor.
    switch_window(2);
    EXPECT_EQ(engine().current_name, "a");
    EXPECT_EQ(cursor_line(), 60);
    EXPECT_EQ(cursor_column(), 7);
    switch_window(2);
    EXPECT_EQ(cursor_line(), 3);
    EXPECT_EQ(cursor_column(), 2);
}

TEST_F(WindowTableTest, SwitchKeepsTheSignOfTheWindowNumber) {
    open_text({"a"}, "a");
    open_text({"b"}, "b");
    // A negative window number keeps its sign: -1 stays -1 while the text of record 2 becomes
    // current.
    engine().current_window = -1;
    switch_window(2);
    EXPECT_EQ(engine().current_window, -1);
    EXPECT_EQ(engine().current_name, "a");
}

TEST_F(WindowTableTest, TitleShowsReadOnlyAndChanged) {
    open_text({"a"}, "a.txt");
    engine().windows[1].read_only = 1;
    // The title is the name, then " (Read-Only)" when read_only is set, then " *" while change
    // flags are set.
    set_change_flags(engine().values.change_flags, kChangedAll);
    EXPECT_EQ(child_of(1)->title, "a.txt (Read-Only) *");
    set_change_flags(engine().values.change_flags, 0);
    EXPECT_EQ(child_of(1)->title, "a.txt (Read-Only)");
}

TEST_F(WindowTableTest, ChangeFlagsGoToEveryRecordOfTheList) {
    open_text({"a"}, "a.txt");
    open_text({"b"}, "b.txt");
    // Record 3 shows the list of record 1.
    WindowRecord& twin = engine().windows[3];
    twin.list = engine().windows[1].list;
    twin.name = "b.txt";
    // The flags are set through record 1 but also reach record 3, which shows the same list;
    // record 2 holds another list and stays at 0.
    set_change_flags(&engine().windows[1].change_flags, kChangedAll);
    EXPECT_EQ(engine().windows[3].change_flags, kChangedAll);
    EXPECT_EQ(engine().windows[2].change_flags, 0);
    // The twin is unlinked again so that only record 1 holds the list when the test ends.
    twin.list = nullptr;
}

TEST_F(WindowTableTest, SetWindowGivesANewNameToEveryRecordOfTheList) {
    open_text({"a"}, "old.txt");
    WindowRecord& twin = engine().windows[2];
    twin.list = engine().windows[1].list;
    twin.name = "old.txt";
    // Renaming through set_window also renames record 2, which shares the list, and updates the
    // child's title.
    set_window(1, 0, 1, 81, 20, engine().windows[1].list, "new.txt");
    EXPECT_EQ(engine().windows[2].name, "new.txt");
    EXPECT_EQ(child_of(1)->title, "new.txt");
    twin.list = nullptr;
}

TEST_F(WindowTableTest, RepaintListReachesOnlyWindowsOfTheCurrentList) {
    open_text({"a"}, "a");
    open_text({"b"}, "b");
    HeadlessChild* current = child_of(1);
    HeadlessChild* other = child_of(2);
    const int current_before = current->repaints;
    const int other_before = other->repaints;
    // repaint_list repaints only the child whose record holds the current list; repaint_all also
    // reaches the other window.
    repaint_list();
    EXPECT_EQ(current->repaints, current_before + 1);
    EXPECT_EQ(other->repaints, other_before);
    repaint_all();
    EXPECT_EQ(other->repaints, other_before + 1);
}

TEST_F(WindowTableTest, SaveViewDoesNothingWithoutRowAndColumn) {
    open_text(numbered_lines(10), "a");
    engine().windows[1].cursor = {4, 4};
    save_view(1, 0, 0, 0, 0);
    EXPECT_EQ(engine().windows[1].cursor, (Position{4, 4}));
    save_view(1, 2, 3, 0, 5);
    EXPECT_EQ(engine().windows[1].cursor, (Position{5, 5}));
}

// Stored top, left, cursor, marker 1 and block go in; the want_ fields are what load_view should
// give, with {} standing for a cleared marker or block.
struct LoadCase {
    const char* what;
    int top, left;
    Position cursor, marker, block_begin, block_end;
    int want_top, want_row, want_col;
    Position want_marker, want_begin, want_end;
};

class LoadViewTest : public EngineTest, public ::testing::WithParamInterface<LoadCase> {};

// The stored view of a 30-line text in a 20-row window.
TEST_P(LoadViewTest, BringsStoredViewInsideTheText) {
    const LoadCase& c = GetParam();
    open_text(numbered_lines(30), "a");
    WindowRecord& rec = engine().windows[1];
    rec.top = c.top;
    rec.left = c.left;
    rec.cursor = c.cursor;
    rec.markers[1] = c.marker;
    rec.block_begin = c.block_begin;
    rec.block_end = c.block_end;
    load_view(1);
    const EngineValues& v = engine().values;
    EXPECT_EQ(v.top, c.want_top) << c.what;
    EXPECT_EQ(v.row, c.want_row) << c.what;
    EXPECT_EQ(v.col, c.want_col) << c.what;
    // Whatever was stored, the row must end inside the window, from 1 to rows.
    EXPECT_GE(v.row, 1) << c.what;
    EXPECT_LE(v.row, v.rows) << c.what;
    EXPECT_EQ(v.markers[1], c.want_marker) << c.what;
    EXPECT_EQ(v.block_begin, c.want_begin) << c.what;
    EXPECT_EQ(v.block_end, c.want_end) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadViewTest,
    ::testing::Values(
        LoadCase{"a valid view is kept",
                 5,
                 0,
                 {12, 4},
                 {3, 1},
                 {2, 1},
                 {4, 2},
                 5,
                 7,
                 4,
                 {3, 1},
                 {2, 1},
                 {4, 2}},
        LoadCase{"no saved position", 0, 0, {0, 0}, {}, {}, {}, 0, 1, 1, {}, {}, {}},
        LoadCase{"cursor past the end", 0, 0, {90, 6}, {}, {}, {}, 28, 2, 1, {}, {}, {}},
        LoadCase{"top past the end", 80, 0, {90, 6}, {}, {}, {}, 29, 1, 1, {}, {}, {}},
        LoadCase{"negative top and left", -7, -3, {3, 2}, {}, {}, {}, 0, 3, 2, {}, {}, {}},
        LoadCase{"negative cursor line", 0, 0, {-5, 2}, {}, {}, {}, 0, 1, 1, {}, {}, {}},
        LoadCase{"marker past the end cleared", 0, 0, {1, 1}, {31, 1}, {}, {}, 0, 1, 1, {}, {}, {}},
        LoadCase{"marker with negative line cleared",
                 0,
                 0,
                 {1, 1},
                 {-2, 1},
                 {},
                 {},
                 0,
                 1,
                 1,
                 {},
                 {},
                 {}},
        LoadCase{"block end past the end moved",
                 0,
                 0,
                 {1, 1},
                 {},
                 {2, 1},
                 {70, 3},
                 0,
                 1,
                 1,
                 {},
                 {2, 1},
                 {30, 3}},
        LoadCase{
            "reversed block unmarked", 0, 0, {1, 1}, {}, {25, 4}, {12, 3}, 0, 1, 1, {}, {}, {}},
        LoadCase{"negative block begin unmarked",
                 0,
                 0,
                 {1, 1},
                 {},
                 {-4, 1},
                 {5, 3},
                 0,
                 1,
                 1,
                 {},
                 {},
                 {}}));

} // namespace
} // namespace ko::engine::testing
