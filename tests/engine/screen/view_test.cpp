/*
 * Checks two screen helpers against the shared engine state. show_position moves the cursor and
 * the window's top and left edges so that a requested line and column can be seen. block_spans
 * splits one screen line into the cells before, inside and after the marked block. Each
 * parameterized case writes its inputs into engine().values or engine().options, calls the helper
 * and compares the fields it changed. reset_engine runs before every case, so no value carries
 * over from one case to the next.
 */
#include "engine/screen/view.hpp"

#include <gtest/gtest.h>

#include "engine/core/engine_state.hpp"

namespace ko::engine {
namespace {

struct PositionCase {
    const char* what;
    int line_count, rows, columns, top, left; // window before
    int line, column;                         // asked for
    // Expected result. top plus row is the line shown (498 + 2 = 500), and left plus col is the
    // column (2 + 79 = 81).
    int want_top, want_row, want_left, want_col;
    bool want_repaint;
};

class ShowPositionTest : public ::testing::TestWithParam<PositionCase> {
  protected:
    void SetUp() override { reset_engine(); }
    void TearDown() override { reset_engine(); }
};

TEST_P(ShowPositionTest, PlacesCursorAndView) {
    const PositionCase& c = GetParam();
    EngineValues& v = engine().values;
    v.line_count = c.line_count;
    v.rows = c.rows;
    v.columns = c.columns;
    v.top = c.top;
    v.left = c.left;
    v.row = 1;
    v.col = 1;
    const bool repainted = show_position(c.line, c.column, false);
    EXPECT_EQ(v.top, c.want_top) << c.what;
    EXPECT_EQ(v.row, c.want_row) << c.what;
    EXPECT_EQ(v.left, c.want_left) << c.what;
    EXPECT_EQ(v.col, c.want_col) << c.what;
    EXPECT_EQ(repainted, c.want_repaint) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShowPositionTest,
    ::testing::Values(
        PositionCase{"line 500 in 20 rows", 1000, 20, 80, 0, 0, 500, 1, 498, 2, 0, 1, true},
        PositionCase{"column 81 in 80 columns", 10, 20, 80, 0, 0, 1, 81, 0, 1, 2, 79, true},
        PositionCase{"inside the window nothing moves", 100, 20, 80, 10, 0, 25, 5, 10, 15, 0, 5,
                     false},
        PositionCase{"above the window", 100, 20, 80, 50, 0, 30, 1, 28, 2, 0, 1, true},
        PositionCase{"one-row window uses row 1", 100, 1, 80, 0, 0, 40, 1, 39, 1, 0, 1, true},
        PositionCase{"line 1 never gives a negative top", 100, 20, 80, 5, 0, 1, 1, 0, 1, 0, 1,
                     true},
        PositionCase{"line 0 becomes line 1", 100, 20, 80, 0, 0, 0, 1, 0, 1, 0, 1, false},
        PositionCase{"past the end goes to the last line", 30, 20, 80, 0, 0, 99, 1, 28, 2, 0, 1,
                     true},
        PositionCase{"column left of the view", 10, 20, 80, 0, 40, 1, 10, 0, 1, 9, 1, true},
        PositionCase{"column 0 becomes 1", 10, 20, 80, 0, 0, 1, 0, 0, 1, 0, 1, false}));

// Only line_count, row and col are set after reset_engine, so rows and columns keep their reset
// values; the cursor must stay where it was and no repaint is reported.
TEST(ShowPosition, WindowWithoutSizeDoesNothing) {
    reset_engine();
    EngineValues& v = engine().values;
    v.line_count = 100;
    v.row = 3;
    v.col = 4;
    EXPECT_FALSE(show_position(50, 10, true));
    EXPECT_EQ(v.row, 3);
    EXPECT_EQ(v.col, 4);
}

struct SpansCase {
    const char* what;
    int kind; // 0 stream, 1 column
    Position begin, end;
    // last_column 0 leaves the line end unlimited here; 10 makes column 10 the last one a block
    // can cover.
    int left, last_column;
    bool no_block;
    int line;
    BlockSpans want;
};

class BlockSpansTest : public ::testing::TestWithParam<SpansCase> {
  protected:
    void SetUp() override { reset_engine(); }
};

TEST_P(BlockSpansTest, CountsCells) {
    const SpansCase& c = GetParam();
    Engine& e = engine();
    e.values.columns = 81; // 80 cells
    e.values.rows = 20;
    e.values.left = c.left;
    e.values.block_begin = c.begin;
    e.values.block_end = c.end;
    e.options.block_kind = static_cast<std::uint8_t>(c.kind);
    e.options.last_column = c.last_column;
    const BlockSpans s = block_spans(c.no_block, c.line);
    EXPECT_EQ(s.before, c.want.before) << c.what;
    EXPECT_EQ(s.inside, c.want.inside) << c.what;
    EXPECT_EQ(s.after, c.want.after) << c.what;
    EXPECT_EQ(s.before + s.inside + s.after, 80) << c.what;
}

// Position is {line, column} with 1-based, inclusive columns, so {2,3} to {2,5} gives 2 cells
// before and 3 inside. An end column of -1 runs to the line end, or to last_column when one is
// set. With left 10 the window shows columns 11 to 90, so a block from column 3 to 20 gives 0, 10,
// 70. A column block covers the same columns on every line. A stream block runs to the line end on
// its first line and from column 1 on its last.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockSpansTest,
    ::testing::Values(
        SpansCase{"no block", 0, {2, 3}, {2, 5}, 0, 0, true, 2, {80, 0, 0}},
        SpansCase{"line before the block", 0, {2, 3}, {4, 5}, 0, 0, false, 1, {80, 0, 0}},
        SpansCase{"line after the block", 0, {2, 3}, {4, 5}, 0, 0, false, 5, {80, 0, 0}},
        SpansCase{"one line, columns 3 to 5", 0, {2, 3}, {2, 5}, 0, 0, false, 2, {2, 3, 75}},
        SpansCase{"first line of a stream block", 0, {2, 3}, {4, 5}, 0, 0, false, 2, {2, 78, 0}},
        SpansCase{"middle line of a stream block", 0, {2, 3}, {4, 5}, 0, 0, false, 3, {0, 80, 0}},
        SpansCase{"last line of a stream block", 0, {2, 3}, {4, 5}, 0, 0, false, 4, {0, 5, 75}},
        SpansCase{
            "last line ending at the line end", 0, {2, 3}, {4, -1}, 0, 0, false, 4, {0, 80, 0}},
        SpansCase{"column block on a middle line", 1, {2, 3}, {4, 5}, 0, 0, false, 3, {2, 3, 75}},
        SpansCase{"scrolled past the begin", 0, {2, 3}, {2, 20}, 10, 0, false, 2, {0, 10, 70}},
        SpansCase{"begin right of the window", 0, {2, 90}, {2, 95}, 0, 0, false, 2, {80, 0, 0}},
        SpansCase{"end scrolled off the left", 0, {2, 1}, {4, 5}, 10, 0, false, 4, {80, 0, 0}},
        SpansCase{
            "whole line with a last column", 0, {2, 1}, {2, -1}, 0, 10, false, 2, {0, 10, 70}},
        SpansCase{"end beyond the last column", 0, {2, 3}, {2, 40}, 0, 10, false, 2, {2, 8, 70}}));

} // namespace
} // namespace ko::engine
