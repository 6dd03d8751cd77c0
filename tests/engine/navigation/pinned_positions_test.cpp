/*
 * Checks that move_positions_lines and move_positions_chars shift the positions the engine keeps
 * when lines or characters are inserted (n > 0) or deleted (n < 0) from a given line and column.
 * The positions covered are markers, block marks, other window records on the same list, and
 * pointers added with register_pinned. These functions only adjust positions: the deleting test
 * removes the lines with delete_items first and then moves the positions.
 */
#include "engine/navigation/pinned_positions.hpp"

#include "engine/engine_fixture.hpp"

namespace ko::engine::testing {
namespace {

class PinnedTest : public EngineTest {};

// line and column are where the change starts, n is the count of lines inserted or deleted, and
// marker is the position before the change.
struct LineMoveCase {
    const char* what;
    int line, column, n;
    Position marker;
    Position want;
};

class PinnedLinesTest : public PinnedTest, public ::testing::WithParamInterface<LineMoveCase> {};

TEST_P(PinnedLinesTest, MovesMarker) {
    const LineMoveCase& c = GetParam();
    open_text(numbered_lines(40));
    engine().values.markers[3] = c.marker;
    move_positions_lines(c.line, c.column, c.n);
    EXPECT_EQ(engine().values.markers[3], c.want) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PinnedLinesTest,
    ::testing::Values(
        LineMoveCase{"deleting 10-14 moves line 12 to 10", 10, 1, -5, {12, 4}, {10, 4}},
        LineMoveCase{"deleting 10-14 moves line 20 to 15", 10, 1, -5, {20, 4}, {15, 4}},
        LineMoveCase{"deleting below leaves it", 30, 1, -5, {20, 4}, {20, 4}},
        LineMoveCase{"inserting above moves it down", 10, 1, 1, {30, 2}, {31, 2}},
        LineMoveCase{"inserting below leaves it", 31, 1, 1, {30, 2}, {30, 2}},
        LineMoveCase{"same line behind the column moves", 30, 2, 1, {30, 5}, {31, 5}},
        LineMoveCase{"same line left of the column stays", 30, 6, 1, {30, 5}, {30, 5}},
        LineMoveCase{"whole-line column counts as behind", 30, 6, 1, {30, -1}, {31, -1}},
        LineMoveCase{"unset marker never moves", 1, 1, 3, {0, 0}, {0, 0}}));

TEST_F(PinnedTest, OtherWindowOnTheSameListFollowsAnInsertion) {
    open_text(numbered_lines(40), "same.txt");
    storage::ItemList* list = engine().values.list;
    // A second record showing the same list, with its own saved marks.
    WindowRecord& other = engine().windows[2];
    other.list = list;
    other.name = "same.txt";
    other.cursor = {20, 3};
    other.markers[0] = {25, 1};
    other.block_begin = {22, 1};
    other.block_end = {23, -1};
    other.last_change = {5, 2};
    // A third record on a different list must not move.
    WindowRecord& unrelated = engine().windows[3];
    // The record's own address gives a list pointer that is not null and differs from the edited
    // list.
    unrelated.list = reinterpret_cast<storage::ItemList*>(&unrelated);
    unrelated.markers[0] = {25, 1};

    move_positions_lines(10, 1, 1);

    EXPECT_EQ(other.cursor, (Position{21, 3}));
    EXPECT_EQ(other.markers[0], (Position{26, 1}));
    EXPECT_EQ(other.block_begin, (Position{23, 1}));
    EXPECT_EQ(other.block_end, (Position{24, -1}));
    EXPECT_EQ(other.last_change, (Position{5, 2}));
    EXPECT_EQ(unrelated.markers[0], (Position{25, 1}));
    unrelated.list = nullptr;
    other.list = nullptr;
}

struct CharMoveCase {
    const char* what;
    int column, n;
    Position marker;    // a marker on line 5
    Position block_end; // the block end on line 5
    Position want_marker;
    Position want_block_end;
};

class PinnedCharsTest : public PinnedTest, public ::testing::WithParamInterface<CharMoveCase> {};

TEST_P(PinnedCharsTest, MovesColumns) {
    const CharMoveCase& c = GetParam();
    open_text(numbered_lines(10));
    EngineValues& v = engine().values;
    v.markers[0] = c.marker;
    v.block_begin = {1, 1};
    v.block_end = c.block_end;
    move_positions_chars(5, c.column, c.n);
    EXPECT_EQ(v.markers[0], c.want_marker) << c.what;
    EXPECT_EQ(v.block_end, c.want_block_end) << c.what;
}

// Example: deleting 3 characters at column 5 removes columns 5-7, so a marker at 6 goes to 5,
// while a block end at 6 goes to 4, before the deleted span.
INSTANTIATE_TEST_SUITE_P(
    Cases, PinnedCharsTest,
    ::testing::Values(
        CharMoveCase{"insert at the column moves it", 5, 2, {5, 5}, {5, 7}, {5, 7}, {5, 9}},
        CharMoveCase{"insert behind it leaves it", 6, 2, {5, 5}, {5, 5}, {5, 5}, {5, 5}},
        CharMoveCase{"delete inside stops at the column", 5, -3, {5, 6}, {5, 6}, {5, 5}, {5, 4}},
        CharMoveCase{"delete before it pulls it left", 2, -2, {5, 8}, {5, 9}, {5, 6}, {5, 7}},
        CharMoveCase{"whole-line end never moves", 2, 3, {5, 8}, {5, -1}, {5, 11}, {5, -1}}));

TEST_F(PinnedTest, DeletingTheLastLinesKeepsPositionsInsideTheText) {
    open_text(numbered_lines(10));
    EngineValues& v = engine().values;
    v.markers[0] = {10, 3};
    v.block_begin = {2, 1};
    v.block_end = {11, -1}; // the whole text
    storage::delete_items(v.list, 9, 2);
    move_positions_lines(9, 1, -2);
    EXPECT_EQ(v.markers[0], (Position{8, 3}));
    EXPECT_EQ(v.block_end, (Position{9, -1}));
}

TEST_F(PinnedTest, RegisteredPositionsFollowAndCanBeRemoved) {
    open_text(numbered_lines(10));
    Position copy_begin{4, 2};
    // A registered position moves like the engine's own marks until it is unregistered, and then
    // it stays.
    register_pinned(&copy_begin);
    move_positions_lines(1, 1, 2);
    EXPECT_EQ(copy_begin, (Position{6, 2}));
    unregister_pinned(&copy_begin);
    move_positions_lines(1, 1, 2);
    EXPECT_EQ(copy_begin, (Position{6, 2}));
}

} // namespace
} // namespace ko::engine::testing
