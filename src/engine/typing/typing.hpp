#pragma once
// Text entry and the editing commands on characters and lines, the tab and word moves, and
// the undo commands. Each change records undo, changes the line through the item list, moves
// the pinned positions, sets the change flags of every window of the list, sets the last
// change and shows the cursor.

#include <string>

#include "engine/core/dispatch_table.hpp"

namespace ko::engine {

// Types `character` (1 … 255 a Windows-1252 byte, 256 for the byte 0, or a Unicode
// character as platform::kUnicodeCharacter + its code point) at the cursor: in a UTF-8 text
// as its UTF-8 bytes, in an 8-bit text as its byte. Returns whether the command continues as
// RIGHT (false when the typing was refused, e.g. a character an 8-bit text has no byte for).
bool type_character(int character);

// "U+03B1 has no byte in this Windows-1252 text: …": why a character was refused.
std::string no_byte_message(char32_t ch);

// Typing (typing.cpp).
void cmd_type(CommandContext& context); // code 0: the typed character
void cmd_code(CommandContext& context); // CODE: a character by its code

// Line editing (cmd_edit.cpp).
void cmd_backspace(CommandContext& context); // BACKSPACE
void cmd_delchar(CommandContext& context);   // DELCHAR
void cmd_delline(CommandContext& context);   // DELLINE
void cmd_enter(CommandContext& context);     // ENTER

// Tabs, word moves and their settings (cmd_tabs.cpp).
void cmd_tab(CommandContext& context);                // TAB
void cmd_back_tab(CommandContext& context);           // BTAB
void cmd_tab_char(CommandContext& context);           // TABCHAR
void cmd_word_left(CommandContext& context);          // WLEFT, SWLEFT
void cmd_word_right(CommandContext& context);         // WRIGHT, SWRIGHT
void cmd_format_tab(CommandContext& context);         // FORMAT_T: the tab spacing
void cmd_format_last_column(CommandContext& context); // FORMAT_L

// Undo and redo (cmd_undo.cpp).
void cmd_undo(CommandContext& context);      // MISC_U
void cmd_redo(CommandContext& context);      // MISC_R
void cmd_undo_line(CommandContext& context); // MISC_D
void cmd_redo_line(CommandContext& context); // MISC_E

} // namespace ko::engine
