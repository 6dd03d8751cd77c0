#pragma once
// Where the cursor stands in the window and what part of a row the block covers.

#include "storage/position.hpp"

namespace ko::engine {

using storage::Position;

// Makes (line, column) the cursor and scrolls the view so that it is visible: a line outside
// the window comes to row 2 (row 1 in a one-row window), a column right of the window to the
// last cell but one. Repaints the list when the view moved or `force` is set, then refreshes
// the status line. Returns whether it repainted. Nothing happens in a window without size.
bool show_position(int line, int column, bool force);
// The same placement without repaint or status; returns whether the view moved.
bool place_view(int line, int column);

// The gutter of line numbers left of the text: as wide as the largest number needs (three
// digits at least) and a blank; 0 while line numbers are off.
int gutter_width(int line_count);
// The columns of the current window's text area, counted as the window's `columns` are (its
// cells + 1): the window's columns less its gutter.
int text_columns();
// The screen column just left of the current window's text area (origin_column + gutter): a
// cell of the text area is this + its 1-based cell.
int text_origin_column();
// The screen column of the caret for screen_goto.
int caret_screen_column();

// Cells of one row of the current window before, inside and after the block, counted from the
// window's first cell; they add up to columns − 1.
struct BlockSpans {
    int before = 0;
    int inside = 0;
    int after = 0;
};
BlockSpans block_spans(bool no_block, int line);

// The view and marks block_spans works on, for a window that is not the current one.
struct SpanView {
    int columns = 0;
    int left = 0;
    Position block_begin;
    Position block_end;
    int block_kind = 0;  // 0 stream, 1 column
    int last_column = 0; // 0 = none
};
BlockSpans block_spans_in(const SpanView& view, bool no_block, int line);

} // namespace ko::engine
