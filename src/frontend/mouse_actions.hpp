#pragma once
// What a click, a drag or a double click in a text window does to the engine's current
// window: the cursor goes to the cell, a drag or a Shift+click marks the block from the
// anchor to the cursor, a double click marks the word under the cursor.

#include "frontend/input_events.hpp"

namespace ko::frontend {

// Applies a queued mouse event; positions are eighths of a cell from the top of the text.
void apply_mouse_event(const MouseEvent& event);

// The first and last column of the word at `column` of `text` (1-based), or false on a
// blank (and on a TAB byte when `tabs_are_blanks`) or past the end. A word is a run of
// word characters, or a run of other characters that are not blanks.
bool word_at(const char* text, int length, int column, bool tabs_are_blanks, int& first,
             int& last);

}  // namespace ko::frontend
