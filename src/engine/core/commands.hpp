#pragma once
// Handlers of the commands the command loop carries out itself: cursor movement, paging,
// scrolling, the toggles, the block marks and the window commands.

#include "engine/core/dispatch_table.hpp"

namespace ko::engine {

// Cursor movement and paging (cmd_cursor.cpp).
void cmd_next_page(CommandContext& context);     // NPAGE, SNPAGE, 212
void cmd_previous_page(CommandContext& context); // PPAGE, SPPAGE, 213
void cmd_down(CommandContext& context);          // DOWN, SDOWN
void cmd_up(CommandContext& context);            // UP, SUP
void cmd_right(CommandContext& context);         // RIGHT, SRIGHT
void cmd_left(CommandContext& context);          // LEFT, SLEFT
void cmd_line_begin(CommandContext& context);    // LBEGIN, SLBEGIN
void cmd_line_end(CommandContext& context);      // LEND, SLEND
void cmd_page_begin(CommandContext& context);    // PBEGIN, SPBEGIN
void cmd_page_end(CommandContext& context);      // PEND, SPEND
void cmd_file_begin(CommandContext& context);    // FBEGIN, SFBEGIN
void cmd_file_end(CommandContext& context);      // FEND, SFEND
// Column behind the last character of `line`, within a set last column.
int line_end_column(int line);

// View scrolling from the child window (cmd_scroll.cpp): codes 201 … 206.
void cmd_view_scroll(CommandContext& context);

// Toggles (cmd_toggles.cpp).
void cmd_insert_replace(CommandContext& context);           // INSREPL
void cmd_toggle_indent(CommandContext& context);            // FORMAT_I
void cmd_toggle_line_numbers(CommandContext& context);      // LINE_NUMBERS
void cmd_toggle_unicode(CommandContext& context);           // FORMAT_U
void cmd_convert_utf8(CommandContext& context);             // FORMAT_8
void cmd_toggle_case(CommandContext& context);              // FORMAT_C
void cmd_toggle_direction(CommandContext& context);         // FORMAT_D
void cmd_toggle_word(CommandContext& context);              // FORMAT_W
void cmd_toggle_block_kind(CommandContext& context);        // BLOCK_W
void cmd_toggle_block_persistence(CommandContext& context); // BLOCK_T
void cmd_toggle_print_wrap(CommandContext& context);        // PRINT_W
// SWITCH_WINDOW_L, SWITCH_WINDOW_I, SWITCH_WINDOW_G, SWITCH_WINDOW_E
void cmd_toggle_compare(CommandContext& context);
// The states the toggles' check marks show: true while the switch is on.
bool print_wraps();
bool blocks_wrap(); // stream blocks (off: column blocks)
bool blocks_persist();
bool indents();
bool shows_line_numbers();
bool finds_case_sensitive();
bool unicode_text(); // the window's text is read and written as UTF-16
bool compare_ignores_leading_spaces();
bool compare_ignores_trailing_spaces();
bool compare_ignores_spaces();
bool compare_ignores_empty_lines();

// Block marks (cmd_block_marks.cpp).
void cmd_block_begin(CommandContext& context);  // BLOCK_B
void cmd_block_end(CommandContext& context);    // BLOCK_E
void cmd_block_all(CommandContext& context);    // BLOCK_ALL
void cmd_block_line(CommandContext& context);   // BLOCK_L
void cmd_block_unmark(CommandContext& context); // BLOCK_U

// Windows (cmd_window.cpp).
void cmd_file_quit(CommandContext& context);       // FILE_Q
void cmd_window_previous(CommandContext& context); // WINDOW_P
void cmd_window_new(CommandContext& context);      // WINDOW_N
void cmd_quit_all(CommandContext& context);        // QUIT_ALL
void cmd_suspend(CommandContext& context);         // SUSPEND

} // namespace ko::engine

namespace ko::engine {

// A scroll-bar or wheel action of the current child window (codes 201 … 206, 212, 213,
// FBEGIN, FEND): the caret is hidden, the command executed, the cursor row moved by the
// amount the view scrolled so that the cursor stays on its text line, the caret placed again,
// the status line redrawn and the caret shown.
void scroll_from_child(int code);

} // namespace ko::engine
