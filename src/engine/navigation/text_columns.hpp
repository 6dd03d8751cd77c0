#pragma once
// Byte columns and display columns of the current window's lines. Positions in a text are
// byte columns (1-based byte offsets) that never split a character; the screen, the mouse,
// tab stops, the last column and column blocks count display columns. In an 8-bit text, and
// on a line of plain ASCII, the two are the same.

#include <string_view>

#include "storage/item_list.hpp"

namespace ko::engine {

// True when window record `number` holds a UTF-8 text.
bool record_utf8(int number);
// True when the current window holds a UTF-8 text.
bool utf8_text();

// Display column (1-based) of byte column `column` of `text`; behind the end one cell a byte.
int display_column_in(std::string_view text, int column);
// Byte column of the character covering display column `display` of `text` (the start of a
// wide character for its second cell); behind the end one byte a cell.
int byte_column_in(std::string_view text, int display);

// The same for line `line` of the current window (the identity in an 8-bit text).
int display_column(int line, int column);
int byte_column(int line, int display);
// The column of the next and of the previous character of `line` (a cluster in a UTF-8 text;
// one byte behind the end and in an 8-bit text).
int next_char_column(int line, int column);
int previous_char_column(int line, int column);
// The start of the character covering `column`: a column inside a character moves back.
int char_start_column(int line, int column);

// The cursor's cell in the window, 1-based (the window-relative column the caret is drawn at).
int caret_window_column();
// The window's display column (left + 1 …) of the cursor.
int cursor_display_column();

} // namespace ko::engine
