#pragma once
// The commands that work on the marked block: delete, copy, move, the case changes, fill,
// the horizontal shift and going to the block; and the deletion typing asks for.

#include "engine/core/dispatch_table.hpp"

namespace ko::engine {

// Deletes the marked block: the cursor goes to its begin (or, without `cursor_to_begin`,
// stays on its text); `group` groups the first undo record with the previous change.
// A stream block is unmarked afterwards, a column block stays marked. False when none is
// marked.
bool delete_block(bool cursor_to_begin, bool group);
// Typing, Delete, Backspace, Enter and a paste replace a marked block unless it is
// persistent: the block is deleted and the cursor put at its begin. Returns whether it was.
bool delete_block_unless_persistent(bool group);

void cmd_block_delete(CommandContext& context); // BLOCK_Y
void cmd_block_copy(CommandContext& context);   // BLOCK_C
void cmd_block_move(CommandContext& context);   // BLOCK_M
void cmd_block_case(CommandContext& context);   // BLOCK_F, BLOCK_P, BLOCK_O
void cmd_block_fill(CommandContext& context);   // BLOCK_I
void cmd_block_shift(CommandContext& context);  // BLOCK_H
void cmd_goto_block(CommandContext& context);   // code 155

} // namespace ko::engine
