#pragma once
// Handlers of the learn commands (cmd_learn.cpp) and of the key assignments
// (cmd_key_assignments.cpp).

#include "engine/core/dispatch_table.hpp"

namespace ko::engine {

void cmd_learn_begin(CommandContext& context);         // LEARN_B
void cmd_learn_end(CommandContext& context);           // LEARN_E
void cmd_learn_execute(CommandContext& context);       // LEARN_X
void cmd_learn_execute_block(CommandContext& context); // 84
void cmd_learn_execute_file(CommandContext& context);  // 85
void cmd_learn_write(CommandContext& context);         // LEARN_W
void cmd_learn_read(CommandContext& context);          // LEARN_R

// A key assignment (codes −1 … −n), and kContinueAssignment after its learn file was played.
void cmd_key_assignment(CommandContext& context);
// SHELL and HELP (shell_command.cpp).
void cmd_shell(CommandContext& context);
void cmd_help(CommandContext& context);

} // namespace ko::engine
