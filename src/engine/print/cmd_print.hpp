#pragma once
// The printer commands: page setup, the printer font and the print run.

#include "engine/core/dispatch_table.hpp"
#include "engine/print/print_service.hpp"

namespace ko::engine {

// The current window's text, block, print settings and stored margins and font, ready to print
// (the lines are set by the caller).
PrintRequest current_print_request();

void cmd_print_setup(CommandContext& context); // PRINT_S
void cmd_print_font(CommandContext& context);  // PRINT_F
void cmd_print_text(CommandContext& context);  // PRINT_P

} // namespace ko::engine
