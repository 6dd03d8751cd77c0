#pragma once
// The changes the block commands make to the text, each recorded for undo before it is made
// and followed by the pinned positions. Many lines are inserted or deleted with one change of
// the item list, so a block command costs the same per line however big the block is.

#include <string>
#include <string_view>
#include <vector>

#include "engine/blocks/block_area.hpp"
#include "storage/position.hpp"

namespace ko::engine {

// Replaces `removed` bytes at the 0-based offset `start` of `line` by `inserted`; a start
// behind the end of the line pads it with spaces. Records the change first; the pinned
// positions are left to the caller.
void replace_in_line(int line, int start, int removed, std::string_view inserted, bool group);

// Inserts `lines` as lines at … at + n − 1 (recorded, pinned positions moved).
void insert_lines_recorded(int at, const std::vector<std::string_view>& lines, bool group);
// Deletes lines first … first + n − 1 (recorded, pinned positions moved); the text keeps one
// line, which is emptied instead.
void delete_lines_recorded(int first, int n, bool group);

// Inserts a stream block's text at (line, column), the rest of the line following its last
// piece. Returns the block that marks the inserted text (begin and inclusive end).
struct InsertedBlock {
    storage::Position begin;
    storage::Position end;
};
InsertedBlock insert_stream_text(int line, int column, const BlockText& text, bool group);
// Writes a column block's pieces over the text from (line, column) on, lengthening lines and
// adding missing ones; within a last column the pieces are cut there.
InsertedBlock write_column_text(int line, int column, const BlockText& text, bool group);

// Removes the block's text (a stream block joins its last line's rest to its first line; a
// column block pulls each line's rest left, or within a last column the line reaches, fills
// the gap with spaces).
void remove_block_text(const BlockArea& area, bool group);

} // namespace ko::engine
