#pragma once
// The two commands that work across the current and the other window (the one that was
// current before it): the line-by-line compare and the transfer of the other window's block.

#include "engine/core/dispatch_table.hpp"

namespace ko::engine {

// Compares both texts from their cursors on and stops at the first difference, which both
// windows then show; a compare right behind another goes on one column behind it.
void compare_windows(int previous);
// Copies the block of the other window to the cursor of the current one (one undo step).
void transfer_block(int line, int column);

void cmd_window_compare(CommandContext& context);  // WINDOW_C
void cmd_window_transfer(CommandContext& context); // WINDOW_T

} // namespace ko::engine
