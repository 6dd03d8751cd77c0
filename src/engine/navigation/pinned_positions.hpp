#pragma once
// Positions that follow every insertion and deletion of lines and characters: the marks of
// the current window and of every window record that shows the same list.

#include <vector>

#include "storage/position.hpp"

namespace ko::engine {

// Rebuilds the list: last change, block begin, block end and the markers of the engine, then
// cursor, last change, block begin, block end and markers of every record of the current list.
void rebuild_pinned();
// Adds a position for the duration of an operation (kept in front of the rebuilt part).
void register_pinned(storage::Position* position, bool block_end = false);
void unregister_pinned(storage::Position* position);

// Lines inserted (n > 0) or deleted (n < 0) at (line, column): positions behind move by n
// lines; a position inside deleted lines stops at `line`.
void move_positions_lines(int line, int column, int n);
// Characters inserted (n > 0) or deleted (n < 0) in `line` at `column`: positions on the line
// at or behind the column move by n; one inside deleted characters stops at `column` (a block
// end, being inclusive, at column − 1). A whole-line column (−1) never moves.
void move_positions_chars(int line, int column, int n);
// Whether a position of the list as last rebuilt stands on `line`: a run of changes that
// rebuilt it once and registers nothing meanwhile may pass the moves of a line without any.
bool pinned_on_line(int line);
// The lines on which positions of the list as last rebuilt stand, in order: such a run asks
// once rather than for every line it changes.
std::vector<int> pinned_lines();

} // namespace ko::engine
