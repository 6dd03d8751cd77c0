/*
 * Tests whether the current window's block marks form a block, and sets and clears those marks in
 * the engine's values. block_marked reads the marks, block kind and last column from the engine
 * and hands them to block_marked_at; cancel_block relies on that test before it clears the marks
 * and repaints. A stream block's end at column 0 stands for the end of the previous line.
 */
#include "engine/blocks/block_marks.hpp"

#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"

namespace ko::engine {

namespace {

// Column −1 (to the end of the line) lies behind every real column.
long long column_order(int column) {
    // 1 << 40 is greater than any int column, so column −1 sorts after every real column.
    return column == -1 ? (1LL << 40) : column;
}

} // namespace

bool block_marked(int line_count) {
    const Engine& e = engine();
    return block_marked_at(e.values.block_begin, e.values.block_end, e.options.block_kind,
                           e.options.last_column, line_count);
}

bool block_marked_at(const Position& begin, const Position& block_end, int kind, int last_column,
                     int line_count) {
    Position end = block_end;
    const bool column_block = kind == 1;
    if (!column_block && end.column == 0) {
        end.line -= 1;
        end.column = -1;
    }
    if (begin.line <= 0 || begin.column <= 0 || end.line <= 0) return false;
    // The end may lie one line past the text, but no further.
    if (end.line > line_count + 1) return false;
    if (column_block && column_order(end.column) < column_order(begin.column)) return false;
    const bool before =
        begin.line < end.line ||
        (begin.line == end.line && column_order(end.column) >= column_order(begin.column));
    if (!before) return false;
    // A begin behind the last column leaves a column block, or a stream block on one line, with
    // nothing in it.
    if (last_column != 0 && begin.column > last_column &&
        (column_block || begin.line == end.line)) {
        return false;
    }
    return true;
}

void unmark_block() {
    EngineValues& v = engine().values;
    v.block_begin = {};
    v.block_end = {};
}

void cancel_block() {
    const Engine& e = engine();
    if (e.options.block_persistent) return;
    if (!block_marked(e.values.line_count)) return;
    unmark_block();
    repaint_list();
}

void set_block_begin(int line, int column) {
    engine().values.block_begin = {line, column, 0};
}

void set_block_end(int line, int column) {
    Position& end = engine().values.block_end;
    // The cursor at (3, 7) gives end {3, 6}; at (1, 1) the end would be {0, −1}, which is cleared,
    // so the block counts as unmarked.
    if (column <= 1) {
        end = {line - 1, -1, 0};
        if (end.line < 1) end = {};
    } else {
        end = {line, column - 1, 0};
    }
}

} // namespace ko::engine
