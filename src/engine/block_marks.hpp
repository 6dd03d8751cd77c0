#pragma once
// The marked block of the current window: the test whether one is marked, and its marks.

namespace ko::engine {

// Whether the block of the current window is marked in a text of `line_count` lines.
bool block_marked(int line_count);
// Unless the block is persistent, unmarks a marked block and repaints the list.
void cancel_block();
// Unmarks the block (both records cleared).
void unmark_block();
// Block begin at (line, column).
void set_block_begin(int line, int column);
// Block end for the cursor at (line, column): one column left of it (inclusive end); at
// column 1 the end of the previous line.
void set_block_end(int line, int column);

}  // namespace ko::engine
