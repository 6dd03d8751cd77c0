#pragma once
// The marked block of the current window: the test whether one is marked, and its marks.

#include "storage/position.hpp"

namespace ko::engine {

// Whether the block of the current window is marked in a text of `line_count` lines.
bool block_marked(int line_count);
// The same test for given marks (a window that is not the current one).
bool block_marked_at(const storage::Position& begin, const storage::Position& end, int kind,
                     int last_column, int line_count);
// Unless the block is persistent, unmarks a marked block and repaints the list.
void cancel_block();
// Unmarks the block (both records cleared).
void unmark_block();
// Block begin at (line, column).
void set_block_begin(int line, int column);
// Block end for the cursor at (line, column): one column left of it (inclusive end); at
// column 1 the end of the previous line.
void set_block_end(int line, int column);

} // namespace ko::engine
